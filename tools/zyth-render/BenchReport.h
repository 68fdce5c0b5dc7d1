#pragma once
// What zyth-render --bench measured, and the table it prints.
#include "FrameSize.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zyth_render {

// The module's pass groups, in the order of its "passes ms:" line on standard error.
constexpr std::array<const char*, 8> kPassGroups = {"stab",  "fields", "hist", "pre",
                                                    "state", "main",   "blit", "debris"};

// Milliseconds of GPU time per frame of each group, in kPassGroups order.
using PassTimes = std::array<double, kPassGroups.size()>;

// The size the module drew at, as its "render scale S internal WxH" line tells.
struct DrawnScale {
    float scale = 1.f;
    zyth_media::FrameSize internal;
};

// Standard error captured around the timed frames.
struct CapturedErrors {
    // From the last complete line "passes ms: stab V fields V ..." naming every group in order.
    std::optional<PassTimes> passes;
    // From the last complete "render scale" line.
    std::optional<DrawnScale> drawn;
    // Every other line, for the user to see.
    std::string other;
};

CapturedErrors SplitCapturedErrors(const std::string& text);

// Of an even count, the mean of the middle two; NaN when there is nothing.
double Median(std::vector<double> values);

struct BenchResult {
    std::string modulePath;
    std::string renderer;
    std::string input;
    zyth_media::FrameSize size;
    int frames = 0;
    int warmUpFrames = 0;
    std::vector<std::string> settings; // "name = value", as the module reads them back
    std::optional<DrawnScale> drawn;   // when the module told it
    double pluginMs = 0;
    double copyMs = 0;
    std::optional<PassTimes> passes;
    int passFrames = 0; // frames each pass time is the mean of
};

std::string FormatBench(const BenchResult& result);

} // namespace zyth_render
