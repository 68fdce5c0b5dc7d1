// zyth-live's input from a stream of unknown length, as a camera gives it: ffmpeg's lavfi
// sources stand in for the device. Each picture's red channel is its frame number (mod 256),
// so a test can tell which picture it got.
#include "InputFeed.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace zyth_live;
using Clock = std::chrono::steady_clock;

namespace {
const std::chrono::milliseconds kPatience{10000};

// 25 pictures a second, in real time, for as long as it is read.
std::vector<std::string> numberedStream(const std::string& extra = "") {
    return {"-f", "lavfi", "-i",
            "color=c=black:size=64x48:rate=25" + extra +
                ",format=rgba,geq=r='mod(N,256)':g=0:b=0:a=255,realtime"};
}

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The frame number the picture shows.
int number(const hostkit::Image& picture) {
    return picture.rgba.at(0);
}

// Waits up to `seconds` for a picture newer than the last taken.
bool takeWithin(InputFeed& feed, double seconds, hostkit::Image* picture) {
    const auto start = Clock::now();
    while (since(start) < seconds) {
        if (feed.Take(picture))
            return true;
        pause(0.005);
    }
    return false;
}
} // namespace

// The size is that of the first picture (nothing probes a stream that never ends), pictures are
// handed on as they come, and a reader slower than the stream gets the newest, not the next.
TEST(LiveStream, NewestPictureIsHandedOnAsItComes) {
    InputFeed feed;
    std::string error;
    const auto start = Clock::now();
    ASSERT_TRUE(feed.StartStream("stand-in", numberedStream(), kPatience, &error)) << error;
    EXPECT_LT(since(start), 5.0);
    EXPECT_EQ(feed.Size().width, 64);
    EXPECT_EQ(feed.Size().height, 48);
    hostkit::Image picture;
    ASSERT_TRUE(feed.Take(&picture));
    ASSERT_EQ(picture.width, 64);
    ASSERT_EQ(picture.height, 48);
    const int first = number(picture);
    ASSERT_TRUE(takeWithin(feed, 1.0, &picture));
    EXPECT_GE(number(picture), first + 1);

    // 0.6 s: 15 pictures at 25 a second; a queue would hand on the next one.
    const int before = number(picture);
    pause(0.6);
    ASSERT_TRUE(feed.Take(&picture));
    EXPECT_GE(number(picture), before + 10) << "an old picture was kept";
    EXPECT_TRUE(feed.Error().empty()) << feed.Error();
}

// Paused, the picture is held; playing again shows the stream as it is now, not where it was.
TEST(LiveStream, PauseHoldsThePictureAndPlayResumesAtNow) {
    InputFeed feed;
    std::string error;
    ASSERT_TRUE(feed.StartStream("stand-in", numberedStream(), kPatience, &error)) << error;
    hostkit::Image picture;
    ASSERT_TRUE(takeWithin(feed, 1.0, &picture));
    feed.SetPaused(true);
    pause(0.1);
    feed.Take(&picture); // one may have come before the pause
    const int held = number(picture);
    pause(0.5);
    EXPECT_FALSE(feed.Take(&picture));
    feed.SetPaused(false);
    ASSERT_TRUE(takeWithin(feed, 1.0, &picture));
    EXPECT_GE(number(picture), held + 10);
}

// A stream is not looped: when it ends, the feed says so.
TEST(LiveStream, TheEndOfTheStreamIsAnError) {
    InputFeed feed;
    std::string error;
    ASSERT_TRUE(feed.StartStream("stand-in", numberedStream(":duration=0.3"), kPatience, &error))
        << error;
    const auto start = Clock::now();
    while (feed.Error().empty() && since(start) < 5)
        pause(0.01);
    EXPECT_NE(feed.Error().find("\"stand-in\" stopped sending pictures"), std::string::npos)
        << feed.Error();
    hostkit::Image picture;
    feed.Take(&picture);
    pause(0.3);
    EXPECT_FALSE(feed.Take(&picture)) << "the stream was played again";
}

// A device that opens but never sends (a pipe nobody writes to) fails within the patience
// given, and the feed ends ffmpeg when it goes.
TEST(LiveStream, ASilentSourceFailsInTime) {
    const std::filesystem::path fifo =
        std::filesystem::temp_directory_path() / ("zyth-silent-" + std::to_string(getpid()));
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    auto start = Clock::now();
    {
        InputFeed feed;
        EXPECT_FALSE(feed.StartStream("silent",
                                      {"-f", "rawvideo", "-pix_fmt", "rgba", "-video_size", "2x2",
                                       "-i", "file:" + fifo.string()},
                                      std::chrono::milliseconds(500), &error));
        EXPECT_LT(since(start), 3.0);
        start = Clock::now();
    }
    EXPECT_LT(since(start), 3.0) << "the feed waited for ffmpeg";
    EXPECT_EQ(error, "\"silent\" sent no picture within 0.5 s");
    std::filesystem::remove(fifo);
}

// A clip plays from --ss and, looping, again from its start; played once, its last frame holds
// and nothing more comes. Each picture carries its time in the clip, which a recording keeps.
TEST(LiveClip, StartsAtSsLoopsFromItsStartOrHoldsItsLastFrame) {
    const std::filesystem::path clip = std::filesystem::temp_directory_path() /
                                       ("zyth_live_clip_" + std::to_string(getpid()) + ".mkv");
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x36:rate=10:duration=1 "
                             "-c:v ffv1 " +
                             clip.string();
    ASSERT_EQ(std::system(make.c_str()), 0);
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        InputFeed feed;
        std::string error;
        ASSERT_TRUE(feed.Start(clip.string(), {64, 36}, 0.5, loop, &error)) << error;
        hostkit::Image picture;
        double at = -1;
        std::vector<double> times;
        const auto start = Clock::now();
        while (since(start) < 2.0) {
            if (feed.Take(&picture, &at))
                times.push_back(at);
            pause(0.01);
        }
        // A busy machine may skip a picture here and there, never the order.
        ASSERT_GE(times.size(), 3u);
        EXPECT_GE(times.front(), 0.5 - 1e-6) << "the first picture is from --ss on";
        EXPECT_LE(times.front(), 0.6 + 1e-6);
        size_t wrap = 1;
        while (wrap < times.size() && times[wrap] > times[wrap - 1])
            ++wrap;
        EXPECT_NEAR(times[wrap - 1], 0.9, 1e-6) << "the clip plays to its last frame";
        if (loop) {
            ASSERT_LT(wrap, times.size()) << "the clip did not start over";
            EXPECT_LT(times[wrap], 0.5) << "the loop starts the clip over, not at --ss";
        } else {
            EXPECT_EQ(wrap, times.size()) << "a picture came after the last frame";
            EXPECT_FALSE(feed.Take(&picture));
        }
    }
    std::filesystem::remove(clip);
}
