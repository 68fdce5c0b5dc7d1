#pragma once
// MIDI control changes bound to parameters, with MIDI learn: arm a parameter, move a knob,
// and that knob's channel and controller drive the parameter from then on.
#include "Host.h"

#include <optional>
#include <string>
#include <vector>

namespace zyth_live {

struct MidiBinding {
    int channel = 0;    // 0 .. 15
    int controller = 0; // 0 .. 127
    std::string name;   // the parameter's name, so a mapping outlives index changes
};

// A controller value 0 .. 127 as the parameter's value: a range spans min .. max with 0 and
// 127 at its ends; an option's index splits the 128 steps evenly, so every option is reachable
// and each holds about the same travel of the knob.
float ControllerValue(const hostkit::ParamInfo& param, int value);

class MidiMap {
public:
    // The next control change binds to this parameter; replaces an earlier arming.
    void Arm(const std::string& name) { armed = name; }
    const std::string& Armed() const { return armed; }

    // A control change: learns it when armed (a controller drives one parameter, and a
    // parameter listens to one controller), then the value for its parameter, if bound.
    struct Change {
        uint32_t index = 0;
        float value = 0;
    };
    std::optional<Change> Control(int channel, int controller, int value,
                                  const std::vector<hostkit::ParamInfo>& params);

    const std::vector<MidiBinding>& Bindings() const { return bindings; }

    // One "CHANNEL CONTROLLER NAME" line per binding, channels counted from 1 as devices show
    // them.
    std::string Format() const;
    // Replaces the bindings; false with *error naming the first bad line, leaving them as they
    // were.
    bool Parse(const std::string& text, std::string* error);

private:
    std::vector<MidiBinding> bindings;
    std::string armed;
};

} // namespace zyth_live
