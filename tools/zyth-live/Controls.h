#pragma once
// The host's value of every parameter, however it was changed (panel, MIDI, OSC, a look), with
// the recording of those changes. The session sends what differs from what the module holds.
#include "Host.h"
#include "Recorder.h"

#include <string>
#include <vector>

namespace zyth_live {

class Controls {
public:
    explicit Controls(std::vector<hostkit::ParamInfo> params);

    const std::vector<hostkit::ParamInfo>& Params() const { return params; }
    const std::vector<float>& Values() const { return values; }
    float Value(uint32_t index) const { return values[index]; }
    // Records the change at `now` when recording; false for an index out of range.
    bool Set(uint32_t index, float value, double now);
    void SetDefault(uint32_t index, double now) { Set(index, params[index].defaultValue, now); }
    // Resolves and sets NAME=VALUE lines (a look); on the first bad line nothing is set.
    bool Apply(const std::vector<std::string>& lines, double now, std::string* error);

    Recorder& Recording() { return recorder; }

private:
    std::vector<hostkit::ParamInfo> params;
    std::vector<float> values;
    Recorder recorder;
};

} // namespace zyth_live
