#pragma once
// zyth-live's window and its loop: input, remote controls, the module's frame, the picture and
// the panel, the keys.
#include "FrameSize.h"
#include "Screen.h"

#include <optional>
#include <string>
#include <vector>

namespace zyth_live {

// zyth-live's exit statuses, as zyth-render has them.
enum ExitStatus {
    kExitOk = 0,
    kExitFailed = 1, // the window, the input or the module failed
    kExitUsage = 2,  // bad arguments or input
};

struct LiveOptions {
    std::string modulePath;
    std::string input = "synthetic:dancer";
    double startSeconds = 0;                   // where a clip starts
    bool loop = true;                          // a clip plays again from its start after its end
    std::optional<zyth_media::FrameSize> size; // the module's output; default the input's
    zyth_media::FrameSize window{960, 540};
    bool output = false;     // the module's picture in a window of its own
    int outputMonitor = -1;  // with output: fullscreen on this monitor (0 the first)
    Colour outputBackground; // behind transparent pixels of the output
    float bpm = 120;
    std::string look;     // loaded at the start, when given
    std::string looksDir; // where looks are found by name; default the look's folder, or "."
    int oscPort = 0;      // 0: no OSC
    // Where every value is sent as it changes; empty: the OSC controller that last spoke.
    std::string feedbackHost, feedbackPort;
    std::string record;      // record from the start into this keys file
    std::string recordVideo; // the output as it is played, into this video file
    bool paused = false;     // start paused
    // Screenshots, each once this many frames are shown (after the module's first) or this
    // many seconds have passed since then; the program ends after the last. With an output
    // window open, it is the window photographed.
    struct Screenshot {
        int frames = 0;
        double seconds = 0;
        std::string path;
    };
    std::vector<Screenshot> screenshots;
};

// kExitOk; kExitUsage for an input that cannot be read, kExitFailed for anything else that
// fails, with a line on standard error.
int RunLive(const LiveOptions& options);

} // namespace zyth_live
