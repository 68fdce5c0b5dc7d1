// The golden looks rendered under other hosts' calling habits (zyth-render --host-profile):
// the module must draw what the same inputs give under the default calls. zyth-render fails a
// render on any breach of the host's GL state contract after any call, on a host's pending GL
// error not left for the host, and on a second window showing another picture than the first.
#include "support/GoldenLooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::Look;
using testing_support::Picture;

struct ProfileLook {
    const char* profile;
    Look look;
};

void PrintTo(const ProfileLook& c, std::ostream* os) {
    *os << c.profile << " " << c.look.name;
}

std::string slurp(const fs::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ProfileLooks : public ::testing::TestWithParam<ProfileLook> {
protected:
    void SetUp() override {
        scratch = fs::temp_directory_path() /
                  ("zyth_profile_" + std::string(GetParam().profile) + "_" + GetParam().look.name +
                   "_" + std::to_string(std::random_device{}()));
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }

    // Renders the look under the profile into scratch/f00.png .. f29.png.
    void Render() {
        const fs::path errors = scratch / "stderr";
        ASSERT_EQ(RenderLook(GetParam().look, scratch / "f%02d.png",
                             {"--host-profile", GetParam().profile, "--start-number", "0"}, errors),
                  0)
            << slurp(errors);
    }
    Picture Frame(int i) {
        Picture picture;
        const fs::path path =
            scratch / ("f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".png");
        EXPECT_TRUE(testing_support::ReadPng(path, &picture)) << path;
        return picture;
    }
    // Within 1/255 of premultiplied colour, as the golden test holds llvmpipe.
    void ExpectLastFrameMatchesTheReference() {
        Picture expected;
        ASSERT_TRUE(testing_support::ReadPng(GoldenReference(GetParam().look), &expected));
        const Picture last = Frame(29);
        ASSERT_EQ(last.width, expected.width);
        ASSERT_EQ(last.height, expected.height);
        const testing_support::GoldenComparison comparison =
            CompareWithReference(expected, last, 1);
        for (const std::string& difference : comparison.beyondShown)
            ADD_FAILURE() << difference;
        EXPECT_EQ(comparison.beyond, 0);
    }

    fs::path scratch;
};

std::vector<ProfileLook> withProfile(const char* profile, const std::vector<Look>& looks) {
    std::vector<ProfileLook> cases;
    for (const Look& look : looks)
        cases.push_back({profile, look});
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<ProfileLook>& info) {
    std::string name = std::string(info.param.profile) + "_" + info.param.look.name;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

// Time and beat as the default sends them, so every look matches its reference: reading
// display names and groups each second, or drawing in a second window on a second thread,
// changes nothing in what the first window shows.
class TimedHostLooks : public ProfileLooks {};

TEST_P(TimedHostLooks, LastFrameMatchesTheReference) {
    Render();
    ExpectLastFrameMatchesTheReference();
}

INSTANTIATE_TEST_SUITE_P(TimedLibrary, TimedHostLooks,
                         ::testing::ValuesIn(withProfile("timed-library",
                                                         testing_support::kGoldenLooks)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(TwoWindows, TimedHostLooks,
                         ::testing::ValuesIn(withProfile("two-windows",
                                                         testing_support::kGoldenLooks)),
                         caseName);

// per-instance-init never sends a time. With FX_DEMO_CLOCK (which zyth-render sets) the
// module's `time` then stays 0, and its frame step, taken from a host time that stands still,
// is 1/60 s: the step zyth-render's own host time of 1/60 s per frame gives as well. Every
// look whose frame reads the frame step but not `time` therefore draws its reference, with
// every parameter re-sent each frame, initialise and resize on the instance and the host's GL
// error pending at every frame. The Studio 3D look is not among them: its relief noise drifts
// with `time` (measured: 76 pixels differ, by up to 30/255). The dancer moves all the same.
class UntimedHostLooks : public ProfileLooks {};

TEST_P(UntimedHostLooks, LastFrameMatchesTheReferenceAndThePictureMoves) {
    Render();
    ExpectLastFrameMatchesTheReference();
    const Picture last = Frame(29), before = Frame(28);
    ASSERT_EQ(last.rgba.size(), before.rgba.size());
    size_t changed = 0;
    for (size_t i = 0; i < last.rgba.size(); ++i)
        changed += std::abs(last.rgba[i] - before.rgba[i]) > 1;
    // About 3000 channels change between the last two frames (measured); a frozen picture
    // changes none.
    EXPECT_GT(changed, 1000u);
}

std::vector<Look> looksWithoutTime() {
    std::vector<Look> looks;
    for (const Look& look : testing_support::kGoldenLooks)
        if (std::string(look.name) != "fire_person_studio3d")
            looks.push_back(look);
    return looks;
}

INSTANTIATE_TEST_SUITE_P(PerInstanceInit, UntimedHostLooks,
                         ::testing::ValuesIn(withProfile("per-instance-init", looksWithoutTime())),
                         caseName);

} // namespace
