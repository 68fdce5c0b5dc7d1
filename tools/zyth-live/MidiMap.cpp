/*
 * Maps MIDI controllers to parameters and keeps that mapping as text. Control first completes a
 * pending learn, then looks up the binding and scales the value with ControllerValue. Bindings
 * hold parameter names, resolved against the given list on each change. Format and Parse are
 * counterparts: channels are 0-based in memory and 1-based in the text.
 */
#include "MidiMap.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace zyth_live {

namespace {
const int kSteps = 128;
} // namespace

float ControllerValue(const hostkit::ParamInfo& param, int value) {
    value = std::clamp(value, 0, kSteps - 1);
    if (param.type == FF_TYPE_OPTION && !param.elementValues.empty()) {
        const size_t count = param.elementValues.size();
        // Integer division makes the even split: with 3 options, 42 * 3 / 128 = 0, 43 * 3 / 128 =
        // 1 and 127 * 3 / 128 = 2.
        const size_t option = std::min(count - 1, static_cast<size_t>(value) * count / kSteps);
        return param.elementValues[option];
    }
    // Divides by 127, not 128, so that the top value gives exactly t = 1 and reaches max.
    const float t = static_cast<float>(value) / (kSteps - 1);
    return param.min + t * (param.max - param.min);
}

std::optional<MidiMap::Change> MidiMap::Control(int channel, int controller, int value,
                                                const std::vector<hostkit::ParamInfo>& params) {
    if (!armed.empty()) {
        // Drops the parameter's old controller and the controller's old parameter, so the new
        // binding conflicts with neither.
        bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                      [&](const MidiBinding& b) {
                                          return b.name == armed || (b.channel == channel &&
                                                                     b.controller == controller);
                                      }),
                       bindings.end());
        bindings.push_back({channel, controller, armed});
        // Disarmed before the lookup below, so the change that taught the binding also sets the
        // parameter.
        armed.clear();
    }
    for (const MidiBinding& binding : bindings) {
        if (binding.channel != channel || binding.controller != controller)
            continue;
        // A binding whose name is not in params is passed over but kept, and the search goes on.
        for (const hostkit::ParamInfo& param : params)
            if (param.name == binding.name)
                return Change{param.index, ControllerValue(param, value)};
    }
    return std::nullopt;
}

std::string MidiMap::Format() const {
    std::string text = "# MIDI mapping: CHANNEL (1-16) CONTROLLER (0-127) PARAMETER\n";
    for (const MidiBinding& b : bindings)
        text += std::to_string(b.channel + 1) + " " + std::to_string(b.controller) + " " + b.name +
                "\n";
    return text;
}

bool MidiMap::Parse(const std::string& text, std::string* error) {
    // Filled aside and moved in only after the last line passes, so an error leaves the current
    // bindings alone.
    std::vector<MidiBinding> parsed;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        std::string first;
        if (!(fields >> first) || first[0] == '#')
            continue;
        MidiBinding binding;
        std::istringstream channelField(first);
        std::string rest;
        // The eof test refuses a channel with trailing characters, such as "3x"; reading into rest
        // refuses a fourth field.
        if (!(channelField >> binding.channel) || !channelField.eof() ||
            !(fields >> binding.controller >> binding.name) || (fields >> rest) ||
            binding.channel < 1 || binding.channel > 16 || binding.controller < 0 ||
            binding.controller >= kSteps) {
            *error = "line " + std::to_string(number) + " \"" + line +
                     "\" is not CHANNEL (1-16) CONTROLLER (0-127) PARAMETER";
            return false;
        }
        --binding.channel;
        parsed.push_back(binding);
    }
    bindings = std::move(parsed);
    return true;
}

} // namespace zyth_live
