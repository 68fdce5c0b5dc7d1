#pragma once
// The state a host expects back after every call into a plugin.
#include "CallObserver.h"

#include <string>
#include <vector>

namespace hostkit {

struct HostGLState {
    unsigned int framebuffer = 0; // bound for draw and read
    int viewport[4] = {0, 0, 0, 0};
    // The host's own GL error, left pending before the call; the plugin must leave it there.
    unsigned int pendingError = 0;
};

// Reads what the host has bound now, to compare against after the call.
HostGLState CaptureHostState();

// Every departure from the default state and from `expected`, one text each. Takes every
// pending GL error, the host's own included.
std::vector<std::string> CheckHostState(const HostGLState& expected);

// The check around every call: captures before, compares after.
class GLStateCheck : public CallObserver {
public:
    // The host has left `error` pending for the next call only.
    void ExpectPendingError(unsigned int error) { nextPendingError = error; }

    void Before(const CallRecord& call) override;
    void After(const CallRecord& call, std::vector<std::string>* problems) override;

private:
    HostGLState expected;
    unsigned int nextPendingError = 0;
};

} // namespace hostkit
