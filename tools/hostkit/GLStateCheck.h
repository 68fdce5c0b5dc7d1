#pragma once
// The state a host expects back after every call into a plugin: all of it, exactly as it was.
#include "CallObserver.h"

#include <string>
#include <vector>

namespace hostkit {

// One piece of GL state, named as reports name it.
struct StateValue {
    std::string what;
    std::vector<double> value;
};

struct HostGLState {
    // Bindings, capabilities and settings a plugin could change, in a fixed order.
    std::vector<StateValue> values;
    // The host's own GL error, left pending before the call; the plugin must leave it there.
    unsigned int pendingError = 0;
};

// Reads the host's state now, to compare against after the call. Raises no GL error and
// leaves the state as it was.
HostGLState CaptureHostState();

// Every piece of state that differs from `expected`, one text each ("<what> changed"), after
// the error check. Takes every pending GL error, the host's own included.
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
