/*
 * Builds a performance as text in memory: Start opens it with the size and a key per parameter,
 * calls during the show append to it, and Stop returns it. Control values go through Key, which
 * also remembers when each parameter last got a key. Frames, tempo, taps and pauses go through
 * Line, which drops them while nothing is being recorded.
 */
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
    if (width > 0 && height > 0)
        text += "--size " + std::to_string(width) + "x" + std::to_string(height) + "\n";
    // Sized before the loop because Key writes lastKey at param.index. Stop reads changed by
    // position, so a parameter's index has to equal its place in params.
    lastKey.assign(params.size(), 0);
    changed.assign(params.size(), false);
    for (size_t i = 0; i < params.size(); ++i)
        Key(0, params[i], values[i]);
}

void Recorder::Change(double now, const hostkit::ParamInfo& param, float before, float value) {
    if (!recording || param.index >= lastKey.size())
        return;
    const double t = now - start;
    // With the last key at 1 s, a change from 0.2 to 0.8 at 3 s writes 0.2 at 2.999 s and 0.8 at 3
    // s. A change 0.02 s after the last key writes just its own key.
    if (t - lastKey[param.index] > kHoldGap)
        Key(t - kHoldLead, param, before);
    Key(t, param, value);
    changed[param.index] = true;
}

void Recorder::SetOutputSize(int outputWidth, int outputHeight) {
    width = outputWidth;
    height = outputHeight;
}

void Recorder::Frame(double now, double hostSeconds, double inputSeconds, float bpm,
                     float barPhase) {
    char rest[160];
    // The host time as it was sent, to the last bit; the beat as the floats it was.
    std::snprintf(rest, sizeof rest, " host=%.17g input=%.6f bpm=%.9g phase=%.9g", hostSeconds,
                  inputSeconds, static_cast<double>(bpm), static_cast<double>(barPhase));
    Line("--frame", now, rest);
}

void Recorder::Tempo(double now, float bpm) {
    char rest[48];
    std::snprintf(rest, sizeof rest, " bpm=%.9g", static_cast<double>(bpm));
    Line("--tempo", now, rest);
}

void Recorder::Tap(double now) {
    Line("--tap", now, "");
}

void Recorder::Paused(double now, bool paused) {
    Line(paused ? "--pause" : "--play", now, "");
}

void Recorder::Line(const char* flag, double now, const std::string& rest) {
    if (!recording)
        return;
    char time[32];
    // To the microsecond, as the keys: a change and the frame after it never share a time.
    std::snprintf(time, sizeof time, "%.6f", now - start < 0 ? 0.0 : now - start);
    text += std::string(flag) + " " + time + rest + "\n";
}

std::string Recorder::Stop(double now, const std::vector<hostkit::ParamInfo>& params,
                           const std::vector<float>& values) {
    recording = false;
    // Key does not test the recording flag, so these closing keys are still written after it is
    // cleared.
    for (size_t i = 0; i < params.size() && i < changed.size(); ++i)
        if (changed[i])
            Key(now - start, params[i], values[i]);
    return text;
}

void Recorder::Key(double seconds, const hostkit::ParamInfo& param, float value) {
    char time[32];
    std::snprintf(time, sizeof time, "%.6f", seconds < 0 ? 0.0 : seconds);
    text += std::string("--key ") + time + ":" + param.name + "=" +
            hostkit::DescribeValue(param, value) + "\n";
    lastKey[param.index] = seconds;
}

} // namespace zyth_live
