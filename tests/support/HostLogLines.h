#pragma once
// Receives a module's log lines as a host does, through the callback it hands to
// SetLogCallback, for as long as it lives.
#include "Module.h"

#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

class HostLogLines {
public:
    explicit HostLogLines(hostkit::Module& module) : module(module) {
        module.setLogCallback(&Receive);
    }
    ~HostLogLines() {
        module.setLogCallback(nullptr);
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

private:
    static void FF_CALL Receive(char* line) {
        std::lock_guard<std::mutex> guard(lock);
        lines.emplace_back(line ? line : "(null)");
    }

    hostkit::Module& module;
    static inline std::mutex lock;
    static inline std::vector<std::string> lines;
};

} // namespace testing_support
