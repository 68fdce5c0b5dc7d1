#pragma once
// Appends text to files on a thread of its own, so that a frame never waits on a disk that
// stalls (a full disk, a network folder). The queue is bounded: when it is full the line is
// dropped rather than waited for. The thread starts with the first line posted and is stopped
// and joined when its last user lets go, always from an ordinary call on the host's thread,
// never from a static destructor or while the module unloads.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace diagnostics {

class LineWriter {
public:
    static constexpr std::size_t kQueueCapacity = 32;
    // Where queued text goes: appended to the file at path, true when it was written.
    using Sink = std::function<bool(const std::string& path, const std::string& text)>;

    // A user may post lines from now on.
    static void Attach();
    // The last user to let go stops the thread once the queued lines are written, and joins
    // it.
    static void Detach();
    // Queues text for appending to the file at path. False, and the text is dropped, when the
    // queue is full or nobody is attached.
    static bool Post(std::string path, std::string text);
    // Waits until every queued line has gone to the sink, at most `timeout`; false on timeout.
    static bool Flush(std::chrono::milliseconds timeout);
    // Sends lines somewhere else than the files, for tests; an empty sink restores the files.
    static void SetSink(Sink sink);
    // Whether the thread exists.
    static bool Running();
};

} // namespace diagnostics
