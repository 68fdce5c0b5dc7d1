// zyth-live's pieces that need no window: the status line.
#include "StatusText.h"

#include <gtest/gtest.h>

using namespace zyth_live;

namespace {
// One unit a character, as a fixed-width font counts.
float characters(const std::string& text) {
    return static_cast<float>(text.size());
}
} // namespace

// Paused, the window draws no frames: the status says so instead of the loop's idle rate.
TEST(LiveStatus, PausedShowsThePauseNotARate) {
    ShowStatus status;
    status.gpuMs = 3.25;
    status.renderScale = "100% (Auto)";
    status.fps = 812;
    status.paused = true;
    EXPECT_EQ(StatusText(status), "GPU 3.2 ms | 100% (Auto) | paused");
    status.paused = false;
    status.recording = true;
    status.fps = 58.4;
    EXPECT_EQ(StatusText(status), "GPU 3.2 ms | 100% (Auto) | 58 fps | REC");
    status.fps = 0;
    status.gpuMs = -1;
    EXPECT_EQ(StatusText(status), "GPU - | 100% (Auto) | - fps | REC");
}

// A message too wide for the panel is cut between words, with a mark where it was cut.
TEST(LiveStatus, ALongMessageIsCutBetweenWords) {
    const struct {
        const char* text;
        float width;
        const char* shown;
    } cases[] = {
        {"recorded show.keys", 18, "recorded show.keys"},
        {"recorded performance.keys", 20, "recorded..."},
        {"OSC: cannot listen for OSC on UDP port 9000", 30, "OSC: cannot listen for OSC..."},
        {"a  b", 3, "..."},
        {"unbreakable", 8, "unbre..."},
        {"unbreakable", 2, "..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitWords(c.text, c.width, characters), c.shown) << c.text << " in " << c.width;
}
