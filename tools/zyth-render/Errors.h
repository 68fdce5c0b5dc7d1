#pragma once
// Exit statuses and the one-line error report.
#include <iostream>
#include <string>

namespace zyth_render {

enum ExitStatus {
    kExitOk = 0,
    kExitFailed = 1, // the module or the render failed
    kExitUsage = 2,  // bad arguments or input; nothing was written
    // Stopped by Ctrl-C (128 + SIGINT, as shells report it); what was written is complete.
    kExitInterrupted = 130,
};

inline int Fail(ExitStatus status, const std::string& message) {
    std::cerr << "zyth-render: " << message << "\n";
    return status;
}

} // namespace zyth_render
