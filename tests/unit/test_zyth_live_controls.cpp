// zyth-live's pieces without a window: MIDI learn and controller values, OSC messages, looks
// by name, the recording and the tempo.
#include "Automation.h"
#include "LookFile.h"
#include "LookFolder.h"
#include "MidiMap.h"
#include "OscCommand.h"
#include "ParamAssignment.h"
#include "Recorder.h"
#include "Tempo.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zyth_live;

namespace {

// The index has to equal the entry's position in kParams, because the tests use both: a result is
// compared by index, and a value list is read by position.
hostkit::ParamInfo range(uint32_t index, const char* name, float min, float max, float value) {
    hostkit::ParamInfo p;
    p.index = index;
    p.name = name;
    p.displayName = name;
    p.type = FF_TYPE_STANDARD;
    p.min = min;
    p.max = max;
    p.defaultValue = value;
    return p;
}

// Needs at least one label, since the size minus one would wrap around for an empty list. Element
// values are the positions 0, 1, 2 and so on.
hostkit::ParamInfo option(uint32_t index, const char* name, std::vector<std::string> labels) {
    hostkit::ParamInfo p;
    p.index = index;
    p.name = name;
    p.displayName = name;
    p.type = FF_TYPE_OPTION;
    p.max = static_cast<float>(labels.size() - 1);
    for (size_t e = 0; e < labels.size(); ++e)
        p.elementValues.push_back(static_cast<float>(e));
    // Moved last: the maximum and the element values above are still taken from the labels.
    p.options = std::move(labels);
    return p;
}

// The option lists have 4 and 12 entries on purpose of coverage: 4 divides the 128 controller
// steps evenly and 12 does not. Inertia has a range other than 0 to 1, so scaling by the maximum
// shows.
const std::vector<hostkit::ParamInfo> kParams = {
    option(0, "Palette", {"Ice Blue", "Magenta", "Fire", "Mono"}),
    range(1, "Glow", 0, 1, 0.6f),
    range(2, "Motion_Decay", 0, 0.99f, 0.92f),
    range(3, "Inertia", 0, 2, 1),
    option(4, "Material",
           {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire",
            "Light", "Sparks", "Sand Dust", "Digital"}),
};

// On a range the controller is divided by 127, so that 127 reaches the maximum exactly. On an
// option the 128 steps are shared out and the result rounded down: of 12 options, 10 * 12 / 128 =
// 0.94 gives 0, 11 * 12 / 128 = 1.03 gives 1, and 127 gives 11. Input outside 0 to 127 is held at
// the nearer end.
TEST(ZythLiveMidi, ControllerValuesSpanRangesAndShareOptionsEvenly) {
    const struct {
        size_t param;
        int controller;
        float value;
    } cases[] = {
        {1, 0, 0.f},    {1, 127, 1.f}, {1, 64, 64.f / 127}, {2, 127, 0.99f},
        {3, 127, 2.f},  {3, 200, 2.f},               // beyond 127: the end
        {3, -3, 0.f},   {0, 0, 0.f},   {0, 31, 0.f}, // 32 steps per option of 4
        {0, 32, 1.f},   {0, 95, 2.f},  {0, 96, 3.f},        {0, 127, 3.f},
        {4, 127, 11.f}, {4, 10, 0.f},  {4, 11, 1.f}, // 128 / 12 = 10.7 steps per option
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ControllerValue(kParams[c.param], c.controller), c.value)
            << kParams[c.param].name << " at " << c.controller;
}

// Arm names a parameter, and the next controller message binds its channel and controller number
// to it. That same message already drives the parameter, and the map is no longer armed
// afterwards.
TEST(ZythLiveMidi, LearnBindsTheNextControllerAndOneControllerDrivesOneParameter) {
    MidiMap midi;
    EXPECT_FALSE(midi.Control(0, 7, 64, kParams)) << "nothing is bound yet";
    midi.Arm("Glow");
    std::optional<MidiMap::Change> change = midi.Control(2, 7, 127, kParams);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->index, 1u);
    EXPECT_FLOAT_EQ(change->value, 1.f);
    EXPECT_TRUE(midi.Armed().empty());
    // A binding is the pair of channel and controller, so a match on one of the two is not enough.
    EXPECT_FALSE(midi.Control(3, 7, 10, kParams)) << "another channel";
    EXPECT_FALSE(midi.Control(2, 8, 10, kParams)) << "another controller";

    // The same knob learnt for another parameter leaves the first; a parameter learnt again
    // leaves its old knob.
    midi.Arm("Inertia");
    EXPECT_EQ(midi.Control(2, 7, 0, kParams)->index, 3u);
    midi.Arm("Inertia");
    // Moves Inertia from controller 7 to 9. Glow had already lost controller 7 to Inertia, so a
    // single binding is left and controller 7 drives nothing.
    midi.Control(2, 9, 0, kParams);
    ASSERT_EQ(midi.Bindings().size(), 1u);
    EXPECT_FALSE(midi.Control(2, 7, 64, kParams));
    EXPECT_FLOAT_EQ(midi.Control(2, 9, 127, kParams)->value, 2.f);

    // Saved and read back beside a look.
    midi.Arm("Palette");
    midi.Control(15, 0, 0, kParams);
    MidiMap read;
    std::string error;
    ASSERT_TRUE(read.Parse(midi.Format(), &error)) << error;
    // 127 * 4 / 128 = 3.97, rounded down to the last of the four options.
    EXPECT_EQ(read.Control(15, 0, 127, kParams)->value, 3.f);
    EXPECT_EQ(read.Control(2, 9, 0, kParams)->index, 3u);
    // The text counts channels from 1 while Control counts from 0, so channel 15 is written as 16.
    // The line breaks on both sides make this match a whole line.
    EXPECT_NE(midi.Format().find("\n16 0 Palette\n"), std::string::npos) << midi.Format();
}

// A line is a channel from 1 to 16, a controller from 0 to 127 and one parameter name. Comments
// and blank lines are passed over.
TEST(ZythLiveMidi, AMappingWithABadLineIsRefusedWhole) {
    MidiMap midi;
    std::string error;
    ASSERT_TRUE(midi.Parse("# comment\n1 7 Glow\n\n", &error)) << error;
    for (const char* bad : {"0 7 Glow", "17 7 Glow", "1 128 Glow", "1 -1 Glow", "1 7", "one 7 Glow",
                            "1 7 Glow extra"}) {
        // A good line stands before the bad one, so a parser that applied lines as it read them
        // would leave Inertia bound. The check on channel 1, controller 8 after the loop would
        // notice.
        EXPECT_FALSE(midi.Parse(std::string("2 8 Inertia\n") + bad + "\n", &error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
    // Channel 0 here is the channel written as 1 in the mapping that was loaded first.
    EXPECT_EQ(midi.Control(0, 7, 127, kParams)->index, 1u) << "the old mapping stays";
    EXPECT_FALSE(midi.Control(1, 8, 127, kParams));
    // A binding to a parameter the module lacks drives nothing.
    ASSERT_TRUE(midi.Parse("1 7 Gone\n", &error));
    EXPECT_FALSE(midi.Control(0, 7, 127, kParams));
}

// An argument is a type tag, a number and a text, and the tag decides which of the two is read.
// Names and labels match in any case. An option takes a label or a whole index, so 0.5, 4 and -1
// are refused for the four palettes, and a range takes numbers alone. A tempo needs exactly one
// argument, a tap none.
TEST(ZythLiveOsc, MessagesBecomeCommandsOnlyWhenEveryPartIsValid) {
    // A NaN makes comparisons with both limits false, so a check written as "below the minimum or
    // above the maximum" would let it through.
    const double nan = std::nan("");
    const struct {
        const char* address;
        std::vector<OscArgument> arguments;
        bool valid;
        LiveCommand::Kind kind;
        uint32_t index;
        float value;
    } cases[] = {
        {"/zyth/Palette", {{'s', 0, "Fire"}}, true, LiveCommand::Kind::SetValue, 0, 2},
        {"/zyth/Palette", {{'s', 0, "fire"}}, true, LiveCommand::Kind::SetValue, 0, 2},
        {"/zyth/Palette", {{'i', 3, ""}}, true, LiveCommand::Kind::SetValue, 0, 3},
        {"/zyth/Palette", {{'f', 1, ""}}, true, LiveCommand::Kind::SetValue, 0, 1},
        {"/zyth/Glow", {{'f', 0.25, ""}}, true, LiveCommand::Kind::SetValue, 1, 0.25f},
        {"/zyth/glow", {{'d', 1, ""}}, true, LiveCommand::Kind::SetValue, 1, 1},
        {"/zyth/Inertia", {{'h', 2, ""}}, true, LiveCommand::Kind::SetValue, 3, 2},
        {"/zyth/bpm", {{'f', 128, ""}}, true, LiveCommand::Kind::Bpm, 0, 128},
        {"/zyth/tap", {}, true, LiveCommand::Kind::Tap, 0, 0},
        {"/zyth/Glow", {{'d', 1.0000001, ""}}, false, {}, 0, 0}, // rounds to 1 as a float
        {"/zyth/Motion_Decay", {{'f', 1, ""}}, false, {}, 0, 0},
        {"/zyth/Glow", {{'s', 0, "0.5"}}, false, {}, 0, 0},
        {"/zyth/Glow", {{'f', nan, ""}}, false, {}, 0, 0},
        {"/zyth/Glow", {{'T', 0, ""}}, false, {}, 0, 0},
        {"/zyth/Palette", {{'f', 4, ""}}, false, {}, 0, 0},
        {"/zyth/Palette", {{'f', -1, ""}}, false, {}, 0, 0},
        {"/zyth/Palette", {{'f', 0.5, ""}}, false, {}, 0, 0},
        {"/zyth/", {{'f', 0.5, ""}}, false, {}, 0, 0},
        {"/zyth", {{'f', 0.5, ""}}, false, {}, 0, 0},
        {"/zyth/bpm", {{'f', 19, ""}}, false, {}, 0, 0},
        {"/zyth/bpm", {{'f', 301, ""}}, false, {}, 0, 0},
        {"/zyth/bpm", {{'f', 120, ""}, {'f', 120, ""}}, false, {}, 0, 0},
        {"/zyth/tap", {{'i', 1, ""}}, false, {}, 0, 0},
    };
    for (const auto& c : cases) {
        std::string error;
        std::optional<LiveCommand> command =
            ReadOscMessage(c.address, c.arguments, kParams, &error);
        ASSERT_EQ(command.has_value(), c.valid) << c.address << " " << error;
        // For a refused message the kind, index and value in the table are fillers and are not
        // compared. What counts is an error of one line that names the address.
        if (!command) {
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
            EXPECT_NE(error.find(c.address), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(command->kind, c.kind) << c.address;
        EXPECT_EQ(command->index, c.index) << c.address;
        EXPECT_FLOAT_EQ(command->value, c.value) << c.address;
    }
}

TEST(ZythLiveLooks, OnlyAPlainNameReachesTheLooksFolder) {
    std::string error;
    EXPECT_EQ(LookPath("stage", "Set 2_b-1.v2", &error), "stage/Set 2_b-1.v2.look");
    EXPECT_EQ(LookPath("", "a", &error), "./a.look");
    // The explicit length of 3 keeps the zero byte in the name. Built from the literal alone the
    // string would end at "a", which is a valid name.
    for (const std::string& name :
         {std::string(""), std::string(".."), std::string("../a"), std::string("a/../b"),
          std::string("/etc/passwd"), std::string("a\\b"), std::string("C:a"), std::string(".a"),
          std::string("a..b"), std::string("a\nb"), std::string("a\0b", 3), std::string(65, 'a')}) {
        EXPECT_FALSE(LookPath("stage", name, &error)) << name;
        // The same check guards /zyth/look.
        EXPECT_FALSE(ReadOscMessage("/zyth/look", {{'s', 0, name}}, kParams, &error)) << name;
    }
    // The extension is replaced, or added when there is none. The dot in "stage.d" belongs to the
    // folder and must not be taken for one.
    EXPECT_EQ(MidiMapPathFor("stage/set.look"), "stage/set.midi");
    EXPECT_EQ(MidiMapPathFor("stage.d/set"), "stage.d/set.midi");
}

// The comparison further down is exact, not approximate: the text has to carry enough digits for
// each float to come back as the same value. Options are written by label and resolved to their
// index again.
TEST(ZythLiveLooks, ALookReadsBackAsTheValuesItWasMadeOf) {
    const std::vector<float> values = {2, 0.92f, 0.333333343f, 1.5f, 9};
    std::vector<std::string> lines;
    std::string error;
    ASSERT_TRUE(hostkit::ParseLook(hostkit::FormatLook(kParams, values), &lines, &error));
    ASSERT_EQ(lines.size(), kParams.size());
    EXPECT_EQ(lines[0], "Palette=Fire");
    for (size_t i = 0; i < lines.size(); ++i) {
        std::optional<hostkit::ParamAssignment> read =
            hostkit::ResolveAssignment(lines[i], kParams, &error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(read->value, values[i]) << lines[i];
    }
    // The second line has no equals sign, and the error has to point at that line and not at the
    // good one.
    EXPECT_FALSE(hostkit::ParseLook("Glow=1\nGlow 1\n", &lines, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos);
}

// Keys recorded from a jump, replayed as zyth-render plays them: the old value holds until the
// jump instead of gliding towards it, and a slow fader's keys stay a glide.
TEST(ZythLiveRecorder, PlaybackJumpsWhereThePerformanceJumped) {
    Recorder recorder;
    std::vector<float> values = {0, 0.6f, 0.92f, 1, 0};
    // Times passed to the recorder are on the caller's clock, and the recording starts at 10. A
    // change at 11 is therefore a key at 1 s, and stopping at 14 gives a length of 4 s.
    recorder.Start(10, kParams, values);
    recorder.Change(11, kParams[1], 0.6f, 0.2f); // a jump at 1 s
    recorder.Change(12, kParams[0], 0, 2);       // an option at 2 s
    recorder.Change(13, kParams[3], 1, 1.02f);   // a fader from 3 s ...
    // The change runs from 1 to 1.02 at 3 s and on to 1.04 at 3.02 s. Steps this small and close
    // together are played as a glide, so 3.01 s lies halfway, at 1.03.
    recorder.Change(13.02, kParams[3], 1.02f, 1.04f);
    values = {2, 0.2f, 0.92f, 1.04f, 0};
    const std::string text = recorder.Stop(14, kParams, values);

    std::vector<std::string> keys;
    double last = 0;
    std::string error;
    ASSERT_TRUE(hostkit::ParseKeys(text, &keys, &last, &error)) << error;
    EXPECT_DOUBLE_EQ(last, 4.0);
    std::optional<std::vector<hostkit::KeyTrack>> tracks =
        hostkit::ResolveKeys(keys, {}, kParams, last, &error);
    ASSERT_TRUE(tracks) << error;
    auto at = [&](const char* name, double t) {
        for (const hostkit::KeyTrack& track : *tracks)
            if (track.name == name)
                return hostkit::ValueAt(track, t);
        ADD_FAILURE() << name << " has no track";
        // Below the minimum of each parameter, so the comparison fails as well when a track is
        // missing.
        return -1.f;
    };
    EXPECT_FLOAT_EQ(at("Glow", 0.5), 0.6f);
    // A plain glide from 0.6 at 0 s to 0.2 at 1 s would already be at about 0.204 here. The value
    // still being 0.6 shows that the recording holds it up to the jump.
    EXPECT_FLOAT_EQ(at("Glow", 0.99), 0.6f);
    EXPECT_FLOAT_EQ(at("Glow", 1.0), 0.2f);
    EXPECT_FLOAT_EQ(at("Palette", 1.9), 0);
    EXPECT_FLOAT_EQ(at("Palette", 2.0), 2);
    EXPECT_FLOAT_EQ(at("Inertia", 3.01), 1.03f);
    EXPECT_FLOAT_EQ(at("Inertia", 4.0), 1.04f);
    // Not touched during the show, yet it has a track, so playback does not fall back on a
    // default.
    EXPECT_FLOAT_EQ(at("Motion_Decay", 4.0), 0.92f);
}

TEST(ZythLiveTempo, TapsSetTheTempoAndTheFirstTapStartsTheBar) {
    Tempo tempo;
    // Taps 0.5 s apart make 120 beats a minute, and a bar of four beats lasts 2 s. Counted from
    // the first tap, 11.5 is 1.5 / 2 = 0.75 of a bar, and at 12 the phase wraps to 0.
    for (double t : {10.0, 10.5, 11.0, 11.5})
        tempo.Tap(t);
    EXPECT_FLOAT_EQ(tempo.Bpm(), 120);
    EXPECT_FLOAT_EQ(tempo.BarPhase(10), 0);
    EXPECT_FLOAT_EQ(tempo.BarPhase(11.5), 0.75f);
    EXPECT_FLOAT_EQ(tempo.BarPhase(12), 0);
    // A new tempo keeps the phase where it is.
    tempo.SetBpm(60, 12.5);
    EXPECT_NEAR(tempo.BarPhase(12.5), 0.25f, 1e-5);
    EXPECT_NEAR(tempo.BarPhase(13.5), 0.5f, 1e-5);
    // After a gap, a new run: one tap moves the bar, not the tempo.
    tempo.Tap(20);
    EXPECT_FLOAT_EQ(tempo.Bpm(), 60);
    EXPECT_FLOAT_EQ(tempo.BarPhase(20), 0);
    // A tempo beyond the limit is held at the limit, not ignored.
    tempo.SetBpm(1000, 20);
    EXPECT_FLOAT_EQ(tempo.Bpm(), kMaxBpm);
}

} // namespace
