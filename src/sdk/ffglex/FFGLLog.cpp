/*
 * Turns a message into a single line, puts it through a throttle shared by all threads, and sends
 * what is admitted to the host's callback or to the module's own output. The callback is atomic,
 * so it can be swapped while other threads log.
 */
#include "sdk/ffglex/FFGLLog.h"

#include "platform/Platform.h"
#include "sdk/ffglex/LineWriter.h"
#include "sdk/ffglex/LogThrottle.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ffglex {

namespace {

std::atomic<FFLogCallback> s_hostCallback{nullptr};
std::mutex s_throttleLock;
LogThrottle s_throttle;

} // namespace

void FFGLLog(const char* message) {
    std::string line(message ? message : "");
    // Trailing breaks go first so that they do not become spaces: "a\nb\n" ends as "a b".
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::optional<std::string> admitted;
    {
        // Held for the throttle's decision alone: a host callback that logs again would otherwise
        // deadlock here.
        std::lock_guard<std::mutex> guard(s_throttleLock);
        admitted =
            s_throttle.Admit(line, static_cast<double>(platform::monotonicNanoseconds()) / 1e9);
    }
    if (!admitted)
        return;
    std::string text = std::move(*admitted);
    if (FFLogCallback host = s_hostCallback.load()) {
        // The host's function takes a writable text.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        host(buffer.data());
        return;
    }
    const bool debugger = platform::debuggerOutput(text.c_str());
    LineWriter::PostOutput(std::move(text), !debugger);
}

void SetHostLogCallback(FFLogCallback callback) {
    s_hostCallback.store(callback);
}

} // namespace ffglex
