#pragma once
// Parameters that change over the clip: "--key T:NAME=VALUE" keyframes.
#include "Host.h"

#include <optional>
#include <string>
#include <vector>

namespace hostkit {

struct Keyframe {
    double seconds = 0;
    float value = 0;
};

// One parameter's keys in time order; of keys at the same time the one given last counts.
struct KeyTrack {
    uint32_t index = 0;
    std::string name;
    bool steps = false; // option and boolean parameters jump at a key
    std::vector<Keyframe> keys;
};

// Resolves every "T:NAME=VALUE" against the module's parameters: T is seconds from 0 to
// `clipSeconds`, NAME and VALUE as for --set. A parameter given by --set too is an error, as
// the two would contradict. One track per keyed parameter, in the order first keyed.
std::optional<std::vector<KeyTrack>> ResolveKeys(const std::vector<std::string>& texts,
                                                 const std::vector<std::string>& setTexts,
                                                 const std::vector<ParamInfo>& params,
                                                 double clipSeconds, std::string* error);

// The value at `seconds`: the first key's before it, the last key's after it; in between
// linear for ranges, the latest key's for options.
float ValueAt(const KeyTrack& track, double seconds);

} // namespace hostkit
