#pragma once
// zyth-live's window and its loop: input, remote controls, the module's frame, the picture and
// the panel, the keys.
#include "FrameSize.h"

#include <optional>
#include <string>

namespace zyth_live {

struct LiveOptions {
    std::string modulePath;
    std::string input = "synthetic:dancer";
    std::optional<zyth_render::FrameSize> size; // the module's output; default the input's
    zyth_render::FrameSize window{960, 540};
    float bpm = 120;
    std::string look;        // loaded at the start, when given
    std::string looksDir;    // where looks are found by name; default the look's folder, or "."
    int oscPort = 0;         // 0: no OSC
    std::string record;      // record from the start into this keys file
    bool paused = false;     // start paused
    int screenshotAfter = 0; // with screenshotPath: frames of output before the screenshot
    std::string screenshotPath;
};

// The exit status: 0, or 1 with a line on standard error when the window, the input or the
// module fails.
int RunLive(const LiveOptions& options);

} // namespace zyth_live
