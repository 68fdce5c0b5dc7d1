#pragma once
// Does the module's slow work on a thread of its own, so that a frame never waits on a disk
// that stalls (a full disk, a network folder) or a stream nobody reads: appending lines to
// files, log lines to the standard streams, and short jobs such as probing folders. The queue
// is bounded: when it is full the work is dropped rather than waited for. The thread starts
// with the first piece of work and ends by itself once it has been idle for kLinger; it holds
// a reference to the module while it runs (a linger longer than the performance log's 3 s
// marker scan keeps one thread over a show), so a host that unloads the module without a
// goodbye never leaves it running in unmapped code, and nobody ever has to join it.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace ffglex {

class LineWriter {
public:
    static constexpr std::size_t kQueueCapacity = 32;
    static constexpr std::chrono::milliseconds kLinger{4000};
    // Where queued file text goes: appended to the file at path, true when it was written.
    using Sink = std::function<bool(const std::string& path, const std::string& text)>;

    // Queues text for appending to the file at path. False, and the text is dropped, when the
    // queue is full or no thread can be had.
    static bool Post(std::string path, std::string text);
    // Queues one log line for the standard output, and for standard error where the system
    // has no debugger channel; a stream that cannot take it at once drops it.
    static bool PostOutput(std::string line, bool alsoToError);
    // Queues a job; false, and it never runs, as for Post.
    static bool PostJob(std::function<void()> job);
    // Waits until every queued piece of work is done, at most `timeout`; false on timeout.
    static bool Flush(std::chrono::milliseconds timeout);
    // Sends file text somewhere else than the files, for tests; an empty sink restores them.
    static void SetSink(Sink sink);
    // Whether the thread exists.
    static bool Running();
};

} // namespace ffglex
