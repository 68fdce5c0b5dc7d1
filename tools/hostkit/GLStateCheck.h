#pragma once
// The state a host expects back after every call into a plugin.
#include <string>
#include <vector>

namespace hostkit {

struct HostGLState {
    unsigned int framebuffer = 0; // bound for draw and read
    int viewport[4] = {0, 0, 0, 0};
};

// Reads what the host has bound now, to compare against after the call.
HostGLState CaptureHostState();

// Every departure from the default state and from `expected`, one text each.
std::vector<std::string> CheckHostState(const HostGLState& expected);

} // namespace hostkit
