#pragma once
// Receives a module's log lines as a host does, through the callback it hands to
// SetLogCallback, for as long as it lives. The lines arrive on the calling thread, unlike the
// module's own standard output, which its writer thread fills later.
#include "Module.h"

#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

class HostLogLines {
public:
    explicit HostLogLines(hostkit::Module& module) : HostLogLines(module.setLogCallback) {}
    // For code linked into the test itself: ffglex::SetHostLogCallback.
    explicit HostLogLines(FFSetLogCallbackFn setLogCallback) : setLogCallback(setLogCallback) {
        setLogCallback(&Receive);
    }
    ~HostLogLines() {
        setLogCallback(nullptr);
        Take();
    }
    HostLogLines(const HostLogLines&) = delete;
    HostLogLines& operator=(const HostLogLines&) = delete;

    // The lines received since the last call, in order.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }

    // The same, as text: each line ends in a line break.
    std::string TakeText() {
        std::string text;
        for (const std::string& line : Take())
            text += line + "\n";
        return text;
    }

private:
    static void FF_CALL Receive(char* line) {
        std::lock_guard<std::mutex> guard(lock);
        lines.emplace_back(line ? line : "(null)");
    }

    FFSetLogCallbackFn setLogCallback;
    static inline std::mutex lock;
    static inline std::vector<std::string> lines;
};

} // namespace testing_support
