#include "Recorder.h"

#include "InfoTable.h"

#include <cstdio>

namespace zyth_live {

namespace {
// Shorter gaps are one movement of a control: keep its keys linear between them.
const double kHoldGap = 0.05;
const double kHoldLead = 0.001;
} // namespace

void Recorder::Start(double now, const std::vector<hostkit::ParamInfo>& params,
                     const std::vector<float>& values) {
    recording = true;
    start = now;
    text = "# Zyth Negalume performance: zyth-render --keys FILE renders it\n";
    lastKey.assign(params.size(), 0);
    changed.assign(params.size(), false);
    for (size_t i = 0; i < params.size(); ++i)
        Key(0, params[i], values[i]);
}

void Recorder::Change(double now, const hostkit::ParamInfo& param, float before, float value) {
    if (!recording || param.index >= lastKey.size())
        return;
    const double t = now - start;
    if (t - lastKey[param.index] > kHoldGap)
        Key(t - kHoldLead, param, before);
    Key(t, param, value);
    changed[param.index] = true;
}

std::string Recorder::Stop(double now, const std::vector<hostkit::ParamInfo>& params,
                           const std::vector<float>& values) {
    recording = false;
    for (size_t i = 0; i < params.size() && i < changed.size(); ++i)
        if (changed[i])
            Key(now - start, params[i], values[i]);
    return text;
}

void Recorder::Key(double seconds, const hostkit::ParamInfo& param, float value) {
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", seconds < 0 ? 0.0 : seconds);
    text += std::string("--key ") + time + ":" + param.name + "=" +
            hostkit::DescribeValue(param, value) + "\n";
    lastKey[param.index] = seconds;
}

} // namespace zyth_live
