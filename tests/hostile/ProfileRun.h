#pragma once
// The module under one host profile's calling habits (see HostProfile.h), with a user moving
// sliders at random: the same checks as the randomised run, after every call and frame.
#include "HostProfile.h"

#include <cstdint>
#include <string>

namespace hostile {

// Runs frames until about `calls` calls are made; on a failure prints it with the last calls
// and returns false.
bool RunProfile(const std::string& modulePath, const hostkit::HostProfile& profile, uint64_t seed,
                int calls);

} // namespace hostile
