#pragma once
// A performance as keys: every change of a control with its time since the recording started,
// written as the T:NAME=VALUE lines zyth-render --keys plays back; and, so that the render
// repeats the show frame for frame, the output size, every frame's clock, beat and place in
// the input, and when the tempo was set or tapped and the show paused.
#include "Host.h"

#include <string>
#include <vector>

namespace zyth_live {

class Recorder {
public:
    bool Recording() const { return recording; }
    // The module's output size, written at the next Start.
    void SetOutputSize(int width, int height);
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
    // A frame the module made: host time, the picture's time in the input, the beat it got.
    void Frame(double now, double hostSeconds, double inputSeconds, float bpm, float barPhase);
    void Tempo(double now, float bpm);
    void Tap(double now);
    void Paused(double now, bool paused);
    std::string Stop(double now, const std::vector<hostkit::ParamInfo>& params,
                     const std::vector<float>& values);

private:
    void Key(double seconds, const hostkit::ParamInfo& param, float value);
    // "--flag T" and the rest of the line.
    void Line(const char* flag, double now, const std::string& rest);

    bool recording = false;
    double start = 0;
    int width = 0, height = 0;
    std::vector<double> lastKey; // per parameter, seconds since the start
    std::vector<bool> changed;
    std::string text;
};

} // namespace zyth_live
