#pragma once
// The panel's status line, in words: what the show is doing, and the last event, cut to the
// panel's width between words.
#include <functional>
#include <string>

namespace zyth_live {

// What the status line tells.
struct ShowStatus {
    double gpuMs = -1; // the module's GPU time per frame; below 0 unknown
    std::string renderScale;
    double fps = 0; // frames a second while playing; 0 before the first measure
    bool recording = false;
    bool paused = false;
    long videoDropped = -1; // frames left out of --record-video's file; below 0 no video
};

// "GPU 3.2 ms | 100% (Auto) | 58 fps | REC | video 0 dropped"; paused, the window draws no new
// frames, so "paused" stands where the rate would be.
std::string StatusText(const ShowStatus& status);

// `text` as wide as `width` lets it be, as `measure` counts width: cut after the last whole
// word that fits, "..." marking the cut; a first word alone too wide is cut inside.
std::string FitWords(const std::string& text, float width,
                     const std::function<float(const std::string&)>& measure);

} // namespace zyth_live
