#pragma once
// A performance as keys: every change of a control with its time since the recording started,
// written as the T:NAME=VALUE lines zyth-render --keys plays back.
#include "Host.h"

#include <string>
#include <vector>

namespace zyth_live {

class Recorder {
public:
    bool Recording() const { return recording; }
    // Starts at `now` with every parameter's value, so playback begins where the performance
    // began.
    void Start(double now, const std::vector<hostkit::ParamInfo>& params,
               const std::vector<float>& values);
    // A change of one parameter from `before` to `value`. After a pause the old value is kept
    // up to just before the change, so playback jumps where the performance jumped instead of
    // gliding from the last key.
    void Change(double now, const hostkit::ParamInfo& param, float before, float value);
    // Ends with the final value of every parameter that changed, so the render lasts as long
    // as the performance; the keys file's text.
    std::string Stop(double now, const std::vector<hostkit::ParamInfo>& params,
                     const std::vector<float>& values);

private:
    void Key(double seconds, const hostkit::ParamInfo& param, float value);

    bool recording = false;
    double start = 0;
    std::vector<double> lastKey; // per parameter, seconds since the start
    std::vector<bool> changed;
    std::string text;
};

} // namespace zyth_live
