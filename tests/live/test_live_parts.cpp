// zyth-live's pieces that need no window: the status line, the video file's queue, tempo
// from a MIDI clock.
#include "MidiClock.h"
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

namespace {
// A MIDI input as it was received: each message's bytes with its time of arrival.
struct Received {
    double seconds;
    std::vector<unsigned char> bytes;
};

// `count` clock pulses at `bpm` from `from` on, each a millisecond early or late in turn, as
// a clock sent over USB arrives; with a control change and active sensing among them.
std::vector<Received> pulses(double bpm, double from, int count) {
    std::vector<Received> stream;
    const double interval = 60.0 / bpm / MidiClock::kPulsesPerBeat;
    for (int n = 0; n < count; ++n) {
        stream.push_back({from + n * interval + (n % 2 ? 0.001 : -0.001), {0xF8}});
        if (n % 10 == 5)
            stream.push_back({from + n * interval, {0xB0, 7, 64}});
        if (n % 10 == 7)
            stream.push_back({from + n * interval, {0xFE}});
    }
    return stream;
}

// Plays `stream` through the MIDI layer into `tempo`, each message at its arrival; the times
// of the pulses that began a bar, and of the messages that changed the tempo.
struct Played {
    std::vector<double> bars;
    std::vector<double> changes;
};
Played play(const std::vector<Received>& stream, MidiClock& clock, Tempo& tempo) {
    Played played;
    for (const Received& received : stream) {
        std::optional<MidiMessage> message = ReadMidiMessage(received.bytes, received.seconds);
        if (!message)
            continue;
        if (clock.Apply(*message, received.seconds, tempo))
            played.changes.push_back(received.seconds);
        if (message->kind == MidiMessage::Kind::Clock && tempo.BarPhase(received.seconds) == 0)
            played.bars.push_back(received.seconds);
    }
    return played;
}
} // namespace

// A clock at 128 BPM, started, sets the tempo to 128 (its jitter changing nothing), and its
// first pulse and every 96th after begin a bar. Stopped, it still gives the tempo but its
// position holds; continued, it counts on from there. A new start at 100 BPM begins a bar at
// once and the tempo follows.
TEST(LiveMidiClock, TheTempoAndTheBarsFollowTheClock) {
    MidiClock clock;
    Tempo tempo;
    tempo.SetBpm(90, 0);
    const double beat = 60.0 / 128;
    const double pulse = beat / MidiClock::kPulsesPerBeat;

    std::vector<Received> stream = {{0.5, {0x90, 60, 100}}, {1.0, {0xFA}}};
    const std::vector<Received> running = pulses(128, 1.0, 101);
    stream.insert(stream.end(), running.begin(), running.end());
    Played played = play(stream, clock, tempo);
    EXPECT_NEAR(tempo.Bpm(), 128, 0.05);
    // Once a beat of pulses is in, the jitter moves the tempo no more.
    ASSERT_FALSE(played.changes.empty());
    EXPECT_LT(played.changes.back(), 1.0 + beat + pulse);
    ASSERT_EQ(played.bars.size(), 2u);
    EXPECT_NEAR(played.bars[0], 1.0 - 0.001, 1e-9);
    EXPECT_NEAR(played.bars[1], 1.0 + 96 * pulse - 0.001, 1e-9);
    EXPECT_NEAR(tempo.BarPhase(1.0 + 96 * pulse + beat), 0.25, 0.01);

    // Stopped after 101 pulses: 30 more give no bar; continued, the 192nd running pulse does.
    stream = {{1.0 + 101 * pulse, {0xFC}}};
    const std::vector<Received> stopped = pulses(128, 1.0 + 101 * pulse, 30);
    stream.insert(stream.end(), stopped.begin(), stopped.end());
    const double resumed = 1.0 + 131 * pulse;
    stream.push_back({resumed, {0xFB}});
    const std::vector<Received> continued = pulses(128, resumed, 92);
    stream.insert(stream.end(), continued.begin(), continued.end());
    played = play(stream, clock, tempo);
    ASSERT_EQ(played.bars.size(), 1u);
    EXPECT_NEAR(played.bars[0], resumed + 91 * pulse + 0.001, 1e-9);
    EXPECT_NEAR(tempo.Bpm(), 128, 0.05);

    // After a pause, a start at 100 BPM.
    const double restart = resumed + 10;
    stream = {{restart, {0xFA}}};
    const std::vector<Received> slower = pulses(100, restart, 48);
    stream.insert(stream.end(), slower.begin(), slower.end());
    played = play(stream, clock, tempo);
    ASSERT_FALSE(played.bars.empty());
    EXPECT_NEAR(played.bars[0], restart - 0.001, 1e-9);
    EXPECT_NEAR(tempo.Bpm(), 100, 0.05);
}

// The bytes of one message become a control change or a clock message; anything else, or a
// message cut short, is nothing.
TEST(LiveMidi, MessagesAreReadFromTheirBytes) {
    using Kind = MidiMessage::Kind;
    const struct {
        std::vector<unsigned char> bytes;
        std::optional<Kind> kind;
        ControlChange change;
    } cases[] = {
        {{0xB3, 7, 100}, Kind::Control, {3, 7, 100}},
        {{0xBF, 127, 0}, Kind::Control, {15, 127, 0}},
        {{0xF8}, Kind::Clock, {}},
        {{0xFA}, Kind::Start, {}},
        {{0xFB}, Kind::Continue, {}},
        {{0xFC}, Kind::Stop, {}},
        {{0xB0, 7}, std::nullopt, {}},
        {{0x90, 60, 100}, std::nullopt, {}},
        {{0xFE}, std::nullopt, {}},
        {{0xF0, 0x7E, 0xF7}, std::nullopt, {}},
        {{}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.empty() ? -1 : c.bytes[0]);
        const std::optional<MidiMessage> message = ReadMidiMessage(c.bytes, 2.5);
        ASSERT_EQ(message.has_value(), c.kind.has_value());
        if (!message)
            continue;
        EXPECT_EQ(message->kind, *c.kind);
        EXPECT_EQ(message->seconds, 2.5);
        EXPECT_EQ(message->change.channel, c.change.channel);
        EXPECT_EQ(message->change.controller, c.change.controller);
        EXPECT_EQ(message->change.value, c.change.value);
    }
}
