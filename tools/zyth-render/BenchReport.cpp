/*
 * Reads the module's report lines out of captured text and lays out the benchmark table.
 * SplitCapturedErrors offers each complete line to two strict parsers and keeps what neither
 * accepts, so that ordinary messages are not lost. FormatBench prints the medians, and adds the
 * render scale and the GPU times when such lines were found.
 */
#include "BenchReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace zyth_render {

namespace {
// Accepts "passes ms:" followed by a name and a number for each entry of kPassGroups, in that
// order. Anything else gives nullopt, and the line is then treated as an ordinary message.
std::optional<PassTimes> passLine(const std::string& line) {
    std::istringstream words(line);
    std::string passes, ms;
    if (!(words >> passes >> ms) || passes != "passes" || ms != "ms:")
        return std::nullopt;
    PassTimes times{};
    for (size_t i = 0; i < kPassGroups.size(); ++i) {
        std::string name, number;
        if (!(words >> name >> number) || name != kPassGroups[i])
            return std::nullopt;
        char* end = nullptr;
        times[i] = std::strtod(number.c_str(), &end);
        // The whole word must be a number, and strtod also reads "nan" and "inf", which would
        // spoil the sum and the shares.
        if (*end != '\0' || !std::isfinite(times[i]))
            return std::nullopt;
    }
    // A word after the last group means that the line has another format, so it is not taken in
    // part.
    std::string extra;
    if (words >> extra)
        return std::nullopt;
    return times;
}

// Accepts a line such as "render scale 0.5 internal 640x360" and nothing after it.
std::optional<DrawnScale> drawnScaleLine(const std::string& line) {
    std::istringstream words(line);
    std::string render, scaleWord, internalWord, size, extra;
    DrawnScale drawn;
    // The words are read first and compared afterwards; the probe for an extra word comes after
    // the five expected ones have been taken.
    if (!(words >> render >> scaleWord >> drawn.scale >> internalWord >> size) ||
        render != "render" || scaleWord != "scale" || internalWord != "internal" ||
        (words >> extra) || !std::isfinite(drawn.scale))
        return std::nullopt;
    // The parser's message is dropped, because a bad size here just means that the line is not a
    // report.
    std::string ignored;
    std::optional<zyth_media::FrameSize> internal = zyth_media::ParseFrameSize(size, &ignored);
    if (!internal)
        return std::nullopt;
    drawn.internal = *internal;
    return drawn;
}

// The `*` takes the number of decimals from the argument list, so times get 3 and the ratio 1
// while the values stay right-aligned in 10 columns.
std::string row(const char* label, double value, int decimals, const char* unit) {
    char text[96];
    std::snprintf(text, sizeof text, "  %-14s%10.*f%s\n", label, decimals, value, unit);
    return text;
}
} // namespace

CapturedErrors SplitCapturedErrors(const std::string& text) {
    CapturedErrors split;
    size_t start = 0;
    while (start < text.size()) {
        size_t newline = text.find('\n', start);
        if (newline == std::string::npos) {
            // A line cut short is never a pass-time line; the user still sees it.
            split.other += text.substr(start) + "\n";
            break;
        }
        std::string line = text.substr(start, newline - start);
        // A later report replaces an earlier one, so the last one wins. RunBench relies on this:
        // its frame count makes the last report free of warm-up frames.
        if (std::optional<PassTimes> times = passLine(line))
            split.passes = times;
        else if (std::optional<DrawnScale> drawn = drawnScaleLine(line))
            split.drawn = drawn;
        else
            split.other += line + "\n";
        start = newline + 1;
    }
    return split;
}

// Takes a copy, so sorting leaves the caller's times in order. An empty list gives NaN.
double Median(std::vector<double> values) {
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    // For 1, 2, 3, 4 half is 2 and the result is (2 + 3) / 2 = 2.5; for 1, 3, 5 half is 1 and the
    // result is 3.
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

std::string FormatBench(const BenchResult& r) {
    std::string text = "zyth-render --bench\n";
    auto field = [&text](const char* label, const std::string& value) {
        char head[32];
        std::snprintf(head, sizeof head, "  %-14s", label);
        text += head + value + "\n";
    };
    field("module", r.modulePath);
    field("GL renderer", r.renderer);
    field("size", zyth_media::FormatFrameSize(r.size));
    field("input", r.input);
    field("frames", std::to_string(r.frames) + " timed, after " + std::to_string(r.warmUpFrames) +
                        " warm-up");
    if (r.drawn) {
        char scale[64];
        std::snprintf(scale, sizeof scale, "%.3g (internal %s)",
                      static_cast<double>(r.drawn->scale),
                      zyth_media::FormatFrameSize(r.drawn->internal).c_str());
        field("render scale", scale);
    }
    for (const std::string& setting : r.settings)
        field("set", setting);

    text += "\nMedian per frame, CPU wall clock around the call and glFinish:\n";
    text += row("plugin", r.pluginMs, 3, " ms");
    text += row("copy pass", r.copyMs, 3, " ms");
    // A plugin median of 2.4 ms over a copy median of 0.3 ms prints as 8.0.
    text += row("plugin/copy", r.pluginMs / r.copyMs, 1, "");

    // Without a report the text ends here, which also guards the dereferences of r.passes below.
    if (!r.passes) {
        text += "\nGPU time per pass group: not reported (the module wrote no \"passes ms:\" "
                "line)\n";
        return text;
    }
    // Summed before any row is printed, because each row shows its share of it.
    double sum = 0;
    for (double ms : *r.passes)
        sum += ms;
    text += "\nGPU time per pass group from the module's timer queries, mean of " +
            std::to_string(r.passFrames) + " frames after the warm-up:\n";
    auto group = [&text, sum](const char* name, double ms) {
        char line[96];
        // 1.5 ms of a 2 ms sum prints as 75.0%. A sum of 0 prints 0.0% and avoids dividing by
        // zero.
        std::snprintf(line, sizeof line, "  %-14s%10.3f ms %6.1f%%\n", name, ms,
                      sum > 0 ? 100 * ms / sum : 0.0);
        text += line;
    };
    for (size_t i = 0; i < kPassGroups.size(); ++i)
        group(kPassGroups[i], (*r.passes)[i]);
    group("all", sum);
    return text;
}

} // namespace zyth_render
