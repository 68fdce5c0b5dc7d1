// zyth-live's pieces that need no window: the status line, the video file's queue.
#include "StatusText.h"
#include "VideoRecording.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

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
    status.videoDropped = 3;
    EXPECT_EQ(StatusText(status), "GPU - | 100% (Auto) | - fps | REC | video 3 dropped");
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

namespace {
// An encoder that holds its first frame until released, as a stalled ffmpeg does, and notes
// which picture (its first byte) each frame of the file is.
class StalledEncoder : public VideoRecording {
public:
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    void AwaitStall() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return stalled; });
    }
    std::vector<int> frames;

protected:
    bool Open(const std::string&, zyth_media::FrameSize, std::string*) override { return true; }
    bool WriteFrame(const hostkit::Image& picture, std::string*) override {
        std::unique_lock<std::mutex> lock(mutex);
        stalled = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        frames.push_back(picture.rgba.at(0));
        return true;
    }
    bool Close(std::string*) override { return true; }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool stalled = false, released = false;
};

hostkit::Image marked(int mark) {
    hostkit::Image picture;
    picture.width = picture.height = 1;
    picture.rgba = {static_cast<uint8_t>(mark), 0, 0, 255};
    return picture;
}
} // namespace

// While the encoder is stalled the show goes on handing frames over: once the queue is full
// they are dropped from the file and counted, never waited for. The file keeps the show's
// time: each of its frames is the last picture shown in its time, held until the next, the
// last until the end.
TEST(LiveVideo, AStalledEncoderDropsFramesFromTheFileAndCountsThem) {
    StalledEncoder video;
    std::string error;
    ASSERT_TRUE(video.Start("show.mp4", {16, 16}, &error)) << error;
    const int queued = static_cast<int>(VideoRecording::kQueued);
    const auto at = [](double tick) { return 10.0 + tick / VideoRecording::kRate; };
    ASSERT_TRUE(video.Push(marked(0), at(0)));
    ASSERT_TRUE(video.Push(marked(1), at(1)));
    video.AwaitStall();
    // Within the same frame of the file, the later picture replaces the earlier.
    ASSERT_TRUE(video.Push(marked(2), at(1.25)));
    int refused = 0;
    for (int n = 3; n <= queued + 7; ++n)
        refused += !video.Push(marked(n), at(n - 1));
    EXPECT_EQ(refused, 5);
    EXPECT_EQ(video.Dropped(), 5);
    video.Release();
    ASSERT_TRUE(video.Finish(at(queued + 9), &error)) << error;

    // 0, then 2 .. queued + 1 as queued, the last of them held over the five dropped, then the
    // last picture shown, held to the end.
    std::vector<int> expected = {0};
    for (int n = 2; n <= queued + 1; ++n)
        expected.push_back(n);
    expected.insert(expected.end(), 5, queued + 1);
    expected.insert(expected.end(), 4, queued + 7);
    EXPECT_EQ(video.frames, expected);
    EXPECT_EQ(video.Written(), static_cast<long>(expected.size()));
}
