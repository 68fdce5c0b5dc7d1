// zyth-render's pieces without GL: parameter assignments and keys, output patterns, sizes, image
// files, the contact sheet's frames, the synthetic dancer and the bench's reading of the
// module's pass times.
#include "Automation.h"
#include "BenchReport.h"
#include "ContactSheet.h"
#include "FrameSize.h"
#include "ImageIO.h"
#include "InfoTable.h"
#include "LookFile.h"
#include "OutputPattern.h"
#include "ParamAssignment.h"
#include "SyntheticDancer.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

using namespace zyth_media;
using namespace zyth_render;

namespace {

// The minimum stays at its default, which the error texts below expect to be 0. The name and the
// display name are separate, so that both spellings can be looked up.
hostkit::ParamInfo rangeParam(uint32_t index, const char* name, const char* display, float max) {
    hostkit::ParamInfo p;
    p.index = index;
    p.name = name;
    p.displayName = display;
    p.type = FF_TYPE_STANDARD;
    p.max = max;
    return p;
}

// The list must not be empty, because its size minus one becomes the maximum. The labels are moved
// away after their last use.
hostkit::ParamInfo optionParam(uint32_t index, const char* name, std::vector<std::string> options) {
    hostkit::ParamInfo p;
    p.index = index;
    p.name = name;
    p.displayName = name;
    p.type = FF_TYPE_OPTION;
    p.max = static_cast<float>(options.size() - 1);
    for (size_t e = 0; e < options.size(); ++e)
        p.elementValues.push_back(static_cast<float>(e));
    p.options = std::move(options);
    return p;
}

// Two entries differ in nothing but the case of their name and have different maxima, 1 and 2.
// This makes it visible which of them a lookup found. The labels with a percent sign look like
// numbers without being any.
const std::vector<hostkit::ParamInfo> kParams = {
    rangeParam(0, "Motion_Decay", "Motion Decay", 0.99f),
    optionParam(1, "Material", {"None", "Auto", "Fragment", "Solid", "Leaf Paper"}),
    optionParam(2, "Render_Scale", {"Auto", "Full", "75%", "50%"}),
    rangeParam(3, "gain", "gain", 1.f),
    rangeParam(4, "Gain", "Gain", 2.f),
};

// An exact name is tried before one that ignores case. "Gain" therefore finds index 4, while
// "GAIN" has no exact match and takes the first candidate in the list, index 3. Spaces around the
// equals sign are dropped. An option value may be a label in any case or a whole index, and "2.0"
// counts as whole.
TEST(ZythRenderAssignment, ResolvesNamesAndValuesAsAHostUserTypesThem) {
    struct Case {
        const char* text;
        uint32_t index;
        float value;
    };
    const Case cases[] = {
        {"Motion_Decay=0.5", 0, 0.5f},
        {"motion decay = 0.99", 0, 0.99f}, // display name, any case, spaces, top of range
        {"Motion Decay=0", 0, 0.f},
        {"MATERIAL=leaf paper", 1, 4.f},
        {"Material=4", 1, 4.f}, // an index
        {"Material=2.0", 1, 2.f},
        {"Render_Scale=75%", 2, 2.f},
        {"Gain=1.5", 4, 1.5f}, // the exact name wins over a case-insensitive one
        {"gain=0.5", 3, 0.5f},
        {"GAIN=0.25", 3, 0.25f},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<hostkit::ParamAssignment> got =
            hostkit::ResolveAssignment(c.text, kParams, &error);
        ASSERT_TRUE(got) << c.text << ": " << error;
        EXPECT_EQ(got->index, c.index) << c.text;
        EXPECT_FLOAT_EQ(got->value, c.value) << c.text;
    }
}

// The message has to name the valid choices: the limits for a range, the labels and the index
// limits for an option, the known parameters for an unknown name.
TEST(ZythRenderAssignment, ErrorsAreOneLineNamingWhatIsValid) {
    struct Case {
        const char* text;
        std::vector<const char*> mentions;
    };
    // "75" fails in both ways an option can be read: the label has a percent sign, and the index
    // is beyond 3. "0.5x" and "abc" pin that the whole text must be a number, and "nan" that it
    // must be an ordinary one.
    const Case cases[] = {
        {"Motion_Decay=1", {"Motion_Decay", "0 .. 0.99"}},
        {"Motion_Decay=-0.1", {"0 .. 0.99"}},
        {"Motion_Decay=abc", {"0 .. 0.99", "\"abc\""}},
        {"Motion_Decay=", {"0 .. 0.99"}},
        {"Motion_Decay=nan", {"0 .. 0.99"}},
        {"Motion_Decay=0.5x", {"0 .. 0.99"}},
        {"Material=Leafpaper", {"\"Leaf Paper\"", "\"None\"", "0 .. 4"}},
        {"Material=1.5", {"\"Solid\"", "0 .. 4"}},
        {"Material=5", {"0 .. 4"}},
        {"Material=-1", {"0 .. 4"}},
        {"Render_Scale=75", {"\"75%\"", "\"50%\""}},
        {"Glo=0.5", {"unknown parameter \"Glo\"", "Motion_Decay", "Render_Scale"}},
        {"Motion_Decay", {"NAME=VALUE", "Material"}},
        {"=0.5", {"NAME=VALUE", "Material"}},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(hostkit::ResolveAssignment(c.text, kParams, &error)) << c.text;
        // The message is printed as a single line, so a line break from a long list would break
        // that form.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        for (const char* mention : c.mentions)
            EXPECT_NE(error.find(mention), std::string::npos) << c.text << " -> " << error;
    }
}

// Keys given out of order: a range moves linearly between them and holds beyond them; an
// option jumps at its key; of two keys at one time the later one given counts.
TEST(ZythRenderKeys, RangesMoveLinearlyOptionsStep) {
    std::string error;
    // The keys of Motion_Decay come in two spellings and out of time order, and must still end up
    // in one sorted track. Gain is set for the whole clip and has no key, so it does not conflict
    // and gets no track: six keys make three tracks.
    std::optional<std::vector<hostkit::KeyTrack>> tracks =
        hostkit::ResolveKeys({"2.5:Motion Decay=0.9", "0.5:motion_decay=0.1", "1:Material=Solid",
                              "0:Material=None", "1:Material=Leaf Paper", "3:Render_Scale=50%"},
                             {"Gain=1"}, kParams, 3.0, &error);
    ASSERT_TRUE(tracks) << error;
    ASSERT_EQ(tracks->size(), 3u);
    const hostkit::KeyTrack& decay = (*tracks)[0];
    const hostkit::KeyTrack& material = (*tracks)[1];
    EXPECT_EQ(decay.index, 0u);
    EXPECT_FALSE(decay.steps);
    EXPECT_EQ(material.index, 1u);
    EXPECT_TRUE(material.steps);
    struct Case {
        double t;
        float decay, material;
    };
    // The range climbs by 0.8 between 0.5 s and 2.5 s. At 1.0 s a quarter of the way is done, 0.1
    // + 0.2 = 0.3, and beyond 2.5 s it holds 0.9. At 1.0 s the option is 4 and not 3, because Leaf
    // Paper was given after Solid for the same time.
    const Case cases[] = {
        {0.0, 0.1f, 0.f},
        {0.5, 0.1f, 0.f},
        {1.0, 0.3f, 4.f},
        {1.5, 0.5f, 4.f},
        {2.0, 0.7f, 4.f},
        {3.0, 0.9f, 4.f},
        {1.0 - 1e-6, 0.3f, 0.f},  // the step comes at
                                  // the key, not before
        {1.0 - 1e-12, 0.3f, 4.f}, // a rounding error short of the key is at the key
    };
    for (const Case& c : cases) {
        // The range is compared with a tolerance because interpolation rounds. The option must be
        // one of its exact values, with nothing in between.
        EXPECT_NEAR(hostkit::ValueAt(decay, c.t), c.decay, 1e-5) << c.t;
        EXPECT_EQ(hostkit::ValueAt(material, c.t), c.material) << c.t;
    }
    EXPECT_EQ(hostkit::ValueAt((*tracks)[2], 0.0), 3.f) << "before its only key, a track holds it";
}

// A key's time has to be a plain number within the clip, here 0 to 3 s, so "1s", "nan" and a
// missing time are refused. A parameter given as both a set value and a key is refused too, and
// the message offers a key at 0 as the way to write a starting value.
TEST(ZythRenderKeys, ErrorsAreOneLineNamingTheProblem) {
    struct Case {
        std::vector<std::string> keys;
        std::vector<std::string> sets;
        std::vector<const char*> mentions;
    };
    const Case cases[] = {
        {{"4:Gain=1"}, {}, {"\"4:Gain=1\"", "outside the clip", "0 .. 3 s"}},
        {{"-0.5:Gain=1"}, {}, {"outside the clip"}},
        {{"Gain=1"}, {}, {"T:NAME=VALUE"}},
        {{"1s:Gain=1"}, {}, {"T:NAME=VALUE"}},
        {{"nan:Gain=1"}, {}, {"T:NAME=VALUE"}},
        {{"1:Glo=1"}, {}, {"unknown parameter \"Glo\""}},
        {{"1:Material=Paper"}, {}, {"\"Leaf Paper\""}},
        {{"1:Gain=3"}, {}, {"0 .. 2"}},
        {{"1:Gain=1"}, {"Gain=0.5"}, {"Gain", "--set and --key", "--key 0:Gain="}},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(hostkit::ResolveKeys(c.keys, c.sets, kParams, 3.0, &error)) << c.keys[0];
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        for (const char* mention : c.mentions)
            EXPECT_NE(error.find(mention), std::string::npos) << c.keys[0] << " -> " << error;
    }
}

// A recorded show's keys file: keys as before, the size, every frame's line; the tempo, tap and
// pause lines only extend its length. A keys file of the older kind reads as it did.
TEST(ZythRenderKeys, RecordedShowsReadFrameForFrame) {
    hostkit::Performance show;
    std::string error;
    // Keys appear in two forms, with "--key" in front and bare, and both end up in the same list
    // in file order. The last time is the latest one found in the file, here the frame at 1.6 s,
    // which is beyond the 1.5 s of the play line.
    ASSERT_TRUE(
        hostkit::ParsePerformance("# a show\n"
                                  "--size 320x180\n"
                                  "--key 0.000:Glow=0.2\n"
                                  "--frame 0.016 host=1.25 input=0.9 bpm=100 phase=0.5\n"
                                  "--tempo 0.020 bpm=100\n"
                                  "--tap 0.030\n"
                                  "--pause 0.040\n"
                                  "--play 1.5\n"
                                  "0.5:Palette=Fire\n"
                                  "--frame 1.6 host=2.5 input=0.033333 bpm=100 phase=0.75\n",
                                  &show, &error))
        << error;
    EXPECT_EQ(show.width, 320);
    EXPECT_EQ(show.height, 180);
    // The key texts are kept as written, "0.000" included. Parameter names are not looked up at
    // this stage: neither Glow nor Palette is in kParams.
    EXPECT_EQ(show.keys, (std::vector<std::string>{"0.000:Glow=0.2", "0.5:Palette=Fire"}));
    EXPECT_DOUBLE_EQ(show.lastSeconds, 1.6);
    // The tempo, tap and pause lines between the two frames must not be counted as frames.
    ASSERT_EQ(show.frames.size(), 2u);
    EXPECT_DOUBLE_EQ(show.frames[0].seconds, 0.016);
    EXPECT_DOUBLE_EQ(show.frames[0].hostSeconds, 1.25);
    EXPECT_DOUBLE_EQ(show.frames[0].inputSeconds, 0.9);
    EXPECT_FLOAT_EQ(show.frames[0].bpm, 100);
    EXPECT_FLOAT_EQ(show.frames[1].barPhase, 0.75f);

    // A size needs two numbers above zero. A frame line needs its time and exactly the four
    // fields, so one missing, one unreadable and one extra are each refused.
    const struct {
        const char* text;
        const char* mention;
    } bad[] = {
        {"--size 320\n", "--size WxH"},
        {"--size 0x180\n", "--size WxH"},
        {"--frame 0.5 host=1 input=0 bpm=120\n", "--frame T host=H"},
        {"--frame 0.5 host=1 input=x bpm=120 phase=0\n", "--frame T host=H"},
        {"--frame 0.5 host=1 input=0 bpm=120 phase=0 speed=2\n", "--frame T host=H"},
        {"--tap soon\n", "no time"},
        {"--key Glow=1\n", "T:NAME=VALUE"},
    };
    for (const auto& c : bad) {
        // A fresh object for each text, so nothing read for one case can carry over into the next.
        hostkit::Performance none;
        EXPECT_FALSE(hostkit::ParsePerformance(c.text, &none, &error)) << c.text;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
        EXPECT_NE(error.find(c.mention), std::string::npos) << c.text << " -> " << error;
    }
}

// Digits beyond the milliseconds are cut off, not rounded: a sixtieth is 0.01666, which shows as
// 0.016 and not 0.017. The double nearest to 0.3 lies slightly below it, and the cut must not turn
// that into 0.299. Trailing zeros are dropped.
TEST(ZythRenderInfo, SecondsShowTheMillisecondsWithin) {
    EXPECT_EQ(hostkit::FormatSeconds(1.0 / 60), "0.016");
    EXPECT_EQ(hostkit::FormatSeconds(0.3), "0.3");
    EXPECT_EQ(hostkit::FormatSeconds(2), "2");
    EXPECT_EQ(hostkit::FormatSeconds(0), "0");
    EXPECT_EQ(hostkit::FormatSeconds(12.5), "12.5");
}

// A sheet has at most 12 frames. With more to choose from, the steps divide the distance from
// first to last by 11: 100 frames give 99 / 11 = 9 between picks, 23 give 22 / 11 = 2. With 12 or
// fewer each frame appears once, so none is repeated to fill the sheet.
TEST(ZythRenderContactSheet, EvenlySpacedFramesFromFirstToLast) {
    EXPECT_EQ(SheetFrames(1), std::vector<int>{0});
    EXPECT_EQ(SheetFrames(3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SheetFrames(12).size(), 12u);
    EXPECT_EQ(SheetFrames(23), (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}));
    EXPECT_EQ(SheetFrames(100), (std::vector<int>{0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99}));
}

// One number may stand in the path, as %d with an optional zero flag and width, and a doubled
// percent sign means a single one. Padding is with zeros when the flag is there and with spaces
// when it is not, so %3d gives "f  0".
TEST(ZythRenderOutputPattern, ExpandsFrameNumbersWithoutPrintf) {
    struct Case {
        const char* text;
        bool sequence;
        const char* frame0;
        const char* frame12;
        ImageFormat format;
    };
    // In "%%d" the first two characters are used up as an escaped percent sign, so the d is
    // literal and the path is no sequence. The extension sets the format in any case, and the
    // number may also stand in a folder name.
    const Case cases[] = {
        {"out/still.png", false, "out/still.png", "out/still.png", ImageFormat::Png},
        {"f%d.png", true, "f0.png", "f12.png", ImageFormat::Png},
        {"f%04d.png", true, "f0000.png", "f0012.png", ImageFormat::Png},
        {"f%3d.jpg", true, "f  0.jpg", "f 12.jpg", ImageFormat::Jpeg},
        {"f%1d.png", true, "f0.png", "f12.png", ImageFormat::Png}, // a width never truncates
        {"f%0d.png", true, "f0.png", "f12.png", ImageFormat::Png},
        {"100%%_%d.JPEG", true, "100%_0.JPEG", "100%_12.JPEG", ImageFormat::Jpeg},
        {"50%%.png", false, "50%.png", "50%.png", ImageFormat::Png},
        {"%%d.png", false, "%d.png", "%d.png", ImageFormat::Png},
        {"f%d/x.png", true, "f0/x.png", "f12/x.png", ImageFormat::Png},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<OutputPattern> pattern = OutputPattern::Parse(c.text, &error);
        ASSERT_TRUE(pattern) << c.text << ": " << error;
        EXPECT_EQ(pattern->IsSequence(), c.sequence) << c.text;
        // A path without a number gives the same text for each frame, which is why the caller has
        // IsSequence to ask first.
        EXPECT_EQ(pattern->PathFor(0), c.frame0);
        EXPECT_EQ(pattern->PathFor(12), c.frame12);
        EXPECT_EQ(pattern->Format(), c.format) << c.text;
    }
}

// The accepted form is deliberately narrow: no other conversion, no second number, no minus flag,
// length, star or precision, and no width as large as 10. In "%%%.png" the first two signs form an
// escape and the third is left without a conversion.
TEST(ZythRenderOutputPattern, RejectsEveryOtherConversion) {
    for (const char* text :
         {"f%s.png", "f%n.png", "f%x.png", "f%.png", "f%", "f%d%d.png", "f%d_%04d.png", "f%-4d.png",
          "f%10d.png", "f%ld.png", "f%*d.png", "f%.3d.png", "%%%.png"}) {
        std::string error;
        EXPECT_FALSE(OutputPattern::Parse(text, &error)) << text;
        EXPECT_NE(error.find("%d"), std::string::npos) << error;
        EXPECT_NE(error.find("%%"), std::string::npos) << error;
    }
    // These have no faulty conversion and fail on the ending. "png" has no dot, and in "f.png.tmp"
    // it is the last extension that counts.
    for (const char* text : {"f.bmp", "f%d", "", "png", "f.png.tmp"}) {
        std::string error;
        EXPECT_FALSE(OutputPattern::Parse(text, &error)) << text;
        EXPECT_NE(error.find(".png, .jpg or .jpeg"), std::string::npos) << error;
    }
}

// Both letters x and X separate the numbers, and each side may be from 1 to 32768. Signs, spaces,
// exponents and a third number are refused instead of being read up to the first odd character.
// The eleven-digit width does not fit in 32 bits and must come out as an error, not as a wrapped
// number.
TEST(ZythRenderFrameSize, AcceptsOnlyWxHWithinTheLimit) {
    std::string error;
    std::optional<FrameSize> size = ParseFrameSize("640x360", &error);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 640);
    EXPECT_EQ(size->height, 360);
    size = ParseFrameSize("32768X1", &error);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 32768);
    EXPECT_EQ(size->height, 1);
    for (const char* text :
         {"0x360", "640x0", "32769x10", "640", "x360", "640x", "+640x360", "640x360x2", " 640x360",
          "-1x5", "6e2x360", "99999999999x1", "axb", "640 x 360", ""}) {
        EXPECT_FALSE(ParseFrameSize(text, &error)) << text;
        EXPECT_NE(error.find("WxH"), std::string::npos) << error;
        EXPECT_NE(error.find("1 .. 32768"), std::string::npos) << error;
    }
}

// The number is the shortest decimal that reads back as the same float. Printed with the digits of
// a double, 0.92f would show as 0.9200000166. A third needs eight digits to be told apart from its
// neighbours.
TEST(ZythRenderInfo, NumbersReadAsTheFloatTheModuleReports) {
    EXPECT_EQ(hostkit::FormatNumber(0.92f), "0.92");
    EXPECT_EQ(hostkit::FormatNumber(0.99f), "0.99");
    EXPECT_EQ(hostkit::FormatNumber(2.f), "2");
    EXPECT_EQ(hostkit::FormatNumber(1.f / 3), "0.33333334");
    EXPECT_EQ(hostkit::FormatNumber(0.1f), "0.1");
    // An option value shows its label, and one without a label falls back to the plain number, as
    // a range does.
    EXPECT_EQ(hostkit::DescribeValue(kParams[1], 4.f), "Leaf Paper");
    EXPECT_EQ(hostkit::DescribeValue(kParams[1], 9.f), "9"); // no such option
    EXPECT_EQ(hostkit::DescribeValue(kParams[0], 0.5f), "0.5");
}

// A line counts as pass times when it has the eight labels in this order, each with a finite
// number, and nothing after them. Any other line is passed on as ordinary output, so a changed
// format becomes visible and is not half read.
TEST(ZythRenderBench, KeepsTheLastCompletePassLineAndShowsEverythingElse) {
    const std::string first =
        "passes ms: stab 0.000 fields 1.500 hist 0.010 pre 0.020 state 0.030 main 2.250 blit "
        "0.125 debris 0.500\n";
    const std::string last =
        "passes ms: stab 1.000 fields 2.000 hist 3.000 pre 4.000 state 5.000 main 6.000 blit "
        "7.000 debris 8.000\n";
    // The order of the fields follows the order of the labels in the line.
    const PassTimes firstTimes = {0.0, 1.5, 0.01, 0.02, 0.03, 2.25, 0.125, 0.5};
    const PassTimes lastTimes = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        std::string captured;
        std::optional<PassTimes> passes;
        std::string other;
    };
    // In the second case the first pass line is superseded and appears in neither result, while
    // the warning between the two is kept. A fragment without a line break gets one when it is
    // shown. The later cases spoil a single thing each: a label missing, two swapped, a unit stuck
    // to a number, a NaN, a field too many.
    const Case cases[] = {
        {first, firstTimes, ""},
        {first + "warning: x\n" + last, lastTimes, "warning: x\n"},
        // Cut short: the last complete line counts, the fragment is shown.
        {first + "passes ms: stab 9.000 fields", firstTimes, "passes ms: stab 9.000 fields\n"},
        {"", std::nullopt, ""},
        {"passes ms: stab 1 fields 2 hist 3 pre 4 state 5 main 6 blit 7\n", std::nullopt,
         "passes ms: stab 1 fields 2 hist 3 pre 4 state 5 main 6 blit 7\n"},
        {"passes ms: fields 2 stab 1 hist 3 pre 4 state 5 main 6 blit 7 debris 8\n", std::nullopt,
         "passes ms: fields 2 stab 1 hist 3 pre 4 state 5 main 6 blit 7 debris 8\n"},
        {"passes ms: stab 1 fields 2x hist 3 pre 4 state 5 main 6 blit 7 debris 8\n", std::nullopt,
         "passes ms: stab 1 fields 2x hist 3 pre 4 state 5 main 6 blit 7 debris 8\n"},
        {"passes ms: stab 1 fields nan hist 3 pre 4 state 5 main 6 blit 7 debris 8\n", std::nullopt,
         "passes ms: stab 1 fields nan hist 3 pre 4 state 5 main 6 blit 7 debris 8\n"},
        {"passes ms: stab 1 fields 2 hist 3 pre 4 state 5 main 6 blit 7 debris 8 gpu 9\n",
         std::nullopt,
         "passes ms: stab 1 fields 2 hist 3 pre 4 state 5 main 6 blit 7 debris 8 gpu 9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captured);
        CapturedErrors split = SplitCapturedErrors(c.captured);
        // Exact comparison works because the decimal text and the literal both give the double
        // nearest to the same number.
        EXPECT_EQ(split.passes, c.passes);
        EXPECT_EQ(split.other, c.other);
    }
}

// An even count takes the mean of the two middle values after sorting, (2 + 3) / 2 = 2.5.
TEST(ZythRenderBench, MedianOfOddAndEvenCounts) {
    EXPECT_EQ(Median({3, 1, 2}), 2);
    EXPECT_EQ(Median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(Median({7}), 7);
    // No samples give a NaN. It is unequal to itself, so an ordinary equality check could not
    // confirm it.
    EXPECT_TRUE(std::isnan(Median({})));
}

// Gives each test a folder of its own, made before the test body runs and removed with its
// contents afterwards, also when an assertion ended the test early.
class ZythRenderImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test processes that run at the same time out of each other's
        // files.
        dir = std::filesystem::temp_directory_path() /
              ("zyth_render_unit_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Returns a temporary string, so a pointer from c_str is good just until the end of the
    // statement that makes the call.
    std::string Path(const char* name) const { return (dir / name).string(); }

    std::filesystem::path dir;
};

// Premultiplied, bottom row first in; straight, top row first in the file.
TEST_F(ZythRenderImageFiles, WritesStraightColourTopRowFirst) {
    // The second bottom pixel has colour but an alpha of 0: it has to come out as four zeros,
    // without a division by zero. The second top pixel has 200 over an alpha of 100, which would
    // be 510 and is held at 255.
    hostkit::Image image{2,
                         2,
                         {
                             64, 32, 0, 128, 10, 20, 30, 0,      // bottom row
                             255, 255, 255, 255, 200, 0, 0, 100, // top; rgb above alpha clamps
                         }};
    std::string error;
    ASSERT_TRUE(WriteImageFile(image, Path("w.png"), ImageFormat::Png, &error)) << error;
    int w = 0, h = 0, n = 0;
    // Read with the image library directly, so that a mistake shared by the project's reader and
    // writer cannot cancel out. The last argument asks for four channels whatever the file holds.
    stbi_uc* file = stbi_load(Path("w.png").c_str(), &w, &h, &n, 4);
    // Fatal, because the 2 * 2 * 4 = 16 bytes are copied from this pointer next.
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> got(file, file + 16);
    stbi_image_free(file);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    const std::vector<uint8_t> want = {
        255, 255, 255, 255, 255, 0, 0, 100, // top row
        128, 64,  0,   128, 0,   0, 0, 0,   // bottom: 64 * 255 / 128 = 127.5 rounds up
    };
    EXPECT_EQ(got, want);
}

TEST_F(ZythRenderImageFiles, ReadsPremultipliedBottomRowFirstKeepingAlpha) {
    const uint8_t straight[] = {
        255, 0,  0,  128, 200, 100, 50, 100, // top row
        10,  20, 30, 255, 90,  90,  90, 0,   // bottom row
    };
    // Written by the library and not by WriteImageFile, to test reading on its own. The final 8 is
    // the length of a row in bytes, two pixels of four.
    ASSERT_TRUE(stbi_write_png(Path("r.png").c_str(), 2, 2, 4, straight, 8));
    std::string error;
    std::optional<hostkit::Image> image = ReadImageFile(Path("r.png"), &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    // Rounded to the nearest value: 100 * 100 / 255 = 39.2 gives 39, and 50 * 100 / 255 = 19.6
    // gives 20. With an alpha of 0 the colour is lost and reads as black.
    const std::vector<uint8_t> want = {
        10,  20, 30, 255, 0,  0,  0,  0,   // bottom row
        128, 0,  0,  128, 78, 39, 20, 100, // 200 * 100 / 255 = 78.4
    };
    EXPECT_EQ(image->rgba, want);
}

// Every premultiplied value (rgb up to alpha) comes back unchanged through a PNG.
TEST_F(ZythRenderImageFiles, PremultipliedPicturesSurviveAPngRoundTrip) {
    // The row is the alpha and the column the colour, so each pair of the two occurs at least
    // once.
    hostkit::Image image{256, 256, std::vector<uint8_t>(256 * 256 * 4)};
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            uint8_t* px = &image.rgba[(a * 256 + c) * 4];
            // Capping the colour at the alpha keeps the pixel premultiplied. A larger value would
            // be clamped on writing and could not come back.
            uint8_t v = static_cast<uint8_t>(std::min(c, a));
            px[0] = v;
            px[1] = static_cast<uint8_t>(a - v);
            px[2] = static_cast<uint8_t>(a / 2);
            px[3] = static_cast<uint8_t>(a);
        }
    std::string error;
    ASSERT_TRUE(WriteImageFile(image, Path("all.png"), ImageFormat::Png, &error)) << error;
    std::optional<hostkit::Image> back = ReadImageFile(Path("all.png"), &error);
    ASSERT_TRUE(back) << error;
    // Exact equality is possible because writing rounds by at most a half, and reading scales that
    // error by alpha / 255. For colour 1 at alpha 2, 127.5 is written as 128, and 128 * 2 / 255 =
    // 1.004 reads back as 1.
    EXPECT_EQ(back->rgba, image.rgba);
}

TEST_F(ZythRenderImageFiles, JpegDropsAlphaAndReadsBackOpaque) {
    // The buffer starts out as zeros, so the pixels the loops do not touch are transparent black.
    hostkit::Image image{16, 8, std::vector<uint8_t>(16 * 8 * 4, 0)};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) // left half opaque grey, right half transparent
            for (int c = 0; c < 4; ++c)
                image.rgba[(y * 16 + x) * 4 + c] = c == 3 ? 255 : 128;
    std::string error;
    ASSERT_TRUE(WriteImageFile(image, Path("j.jpg"), ImageFormat::Jpeg, &error)) << error;
    std::optional<hostkit::Image> back = ReadImageFile(Path("j.jpg"), &error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->width, 16);
    ASSERT_EQ(back->height, 8);
    // The file has no alpha channel, so the reader has to fill in 255 for the right half as well.
    for (size_t i = 0; i < back->rgba.size(); i += 4)
        EXPECT_EQ(back->rgba[i + 3], 255) << i / 4;
    // JPEG is lossy, hence the tolerance of 6. Columns 2 and 13 lie well away from the border at
    // column 8, where ringing would be strongest.
    EXPECT_NEAR(back->rgba[(4 * 16 + 2) * 4], 128, 6); // inside the grey half
    EXPECT_NEAR(back->rgba[(4 * 16 + 13) * 4], 0, 6);  // transparent became black
}

TEST_F(ZythRenderImageFiles, UnreadableInputsNameTheFileAndWhatIsAccepted) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read.
    std::ofstream(Path("text.png")) << "not an image";
    std::filesystem::create_directories(dir / "folder.png");
    // Three different causes, a file that does not exist, one that holds no picture and a folder,
    // must lead to the same kind of message, naming the path and the accepted inputs.
    for (const char* name : {"missing.png", "text.png", "folder.png"}) {
        std::string error;
        EXPECT_FALSE(ReadImageFile(Path(name), &error)) << name;
        EXPECT_NE(error.find(Path(name)), std::string::npos) << error;
        EXPECT_NE(error.find("PNG or JPEG"), std::string::npos) << error;
        EXPECT_NE(error.find("synthetic:dancer"), std::string::npos) << error;
    }
    std::string error;
    // The writer does not create missing folders but reports the path it could not write.
    EXPECT_FALSE(WriteImageFile(hostkit::Image{1, 1, {0, 0, 0, 0}}, Path("missing-folder/x.png"),
                                ImageFormat::Png, &error));
    EXPECT_NE(error.find("missing-folder/x.png"), std::string::npos) << error;
}

// Row 0 is the bottom of the picture. The coordinates are not checked, and the pointer is good as
// long as the image's buffer is. The cast widens the sum before the multiplication, so large
// pictures do not overflow an int.
const uint8_t* pixel(const hostkit::Image& image, int x, int y) {
    return &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
}

// The frame depends on nothing but its size and time, so a run can be repeated exactly.
TEST(ZythRenderDancer, SameTimeSamePictureOtherTimeOtherPose) {
    hostkit::Image a = hostkit::DancerFrame(160, 90, 0.3);
    EXPECT_EQ(hostkit::DancerFrame(160, 90, 0.3).rgba, a.rgba);
    EXPECT_NE(hostkit::DancerFrame(160, 90, 0.55).rgba, a.rgba);
    // A full second later the picture still differs, so the whole movement does not simply repeat
    // each second.
    EXPECT_NE(hostkit::DancerFrame(160, 90, 1.3).rgba, a.rgba); // sway and arms are out of step
}

// Coverage ramps over a few pixels everywhere: no fully transparent pixel touches a fully
// opaque one, and the background is fully transparent.
TEST(ZythRenderDancer, SoftEdgesOverFullTransparency) {
    struct Case {
        int width, height;
        double t;
    };
    // Wide and tall frames, two sizes and four times are tried, because an edge can be soft in one
    // pose or scale and too steep in another.
    for (Case c :
         {Case{160, 90, 0.0}, Case{160, 90, 0.37}, Case{90, 160, 1.21}, Case{320, 180, 2.9}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.t));
        hostkit::Image image = hostkit::DancerFrame(c.width, c.height, c.t);
        ASSERT_EQ(image.rgba.size(), static_cast<size_t>(c.width) * c.height * 4);
        for (auto [x, y] :
             {std::pair{0, 0}, {c.width - 1, 0}, {0, c.height - 1}, {c.width - 1, c.height - 1}})
            EXPECT_EQ(pixel(image, x, y)[3], 0);
        EXPECT_EQ(pixel(image, c.width / 2, c.height / 2)[3], 255);
        int soft = 0, hard = 0, notPremultiplied = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* p = pixel(image, x, y);
                // The comparisons add 0 or 1 per pixel, which turns them into counters. Counting
                // and checking once at the end gives one message instead of thousands.
                soft += p[3] > 0 && p[3] < 255;
                notPremultiplied += p[0] > p[3] || p[1] > p[3] || p[2] > p[3];
                // Looking to the right and one row up is enough: each pair of neighbours is then
                // met once, from its left or lower pixel.
                for (auto [nx, ny] : {std::pair{x + 1, y}, {x, y + 1}})
                    if (nx < c.width && ny < c.height)
                        hard += std::abs(p[3] - pixel(image, nx, ny)[3]) == 255;
            }
        // Without this an empty picture or one without soft edges could pass the two checks below.
        EXPECT_GT(soft, 20);
        EXPECT_EQ(hard, 0);
        EXPECT_EQ(notPremultiplied, 0);
    }
}

// Bottom row first: the head is in the upper rows, skin-coloured, above darker clothes.
TEST(ZythRenderDancer, StandsUprightInColour) {
    hostkit::Image image = hostkit::DancerFrame(160, 90, 0.0);
    // The three weights add up to 1, so brightness stays on the scale from 0 to 255.
    auto luma = [](const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; };
    // Row 72 of 90 counts from the bottom. In a picture stored upside down this point would fall
    // near the feet.
    const uint8_t* head = pixel(image, 80, 72); // 0.8 of the figure's height up
    EXPECT_EQ(head[3], 255);
    EXPECT_GT(head[0], head[1]);
    EXPECT_GT(head[1], head[2]);
    double darkest = 255, brightest = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x)
            if (pixel(image, x, y)[3] == 255) {
                darkest = std::min(darkest, luma(pixel(image, x, y)));
                brightest = std::max(brightest, luma(pixel(image, x, y)));
            }
    // The difference in brightness is taken within the figure, so a silhouette in a single colour
    // fails.
    EXPECT_GT(brightest - darkest, 100);
}

} // namespace
