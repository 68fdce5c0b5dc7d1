// Golden pictures: the shipped module renders the synthetic dancer for 30 frames in four looks,
// and the last frame of each must match the reference kept in tests/data/golden. Changes that
// must not change pixels (restructuring, performance work) keep this green.
//
// ZYTH_GOLDEN_UPDATE=1 writes the references instead of comparing; do that only for a change
// that is meant to change the picture, and look at the new files before committing them.
#include "support/ShellQuote.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace {

using testing_support::ShellQuoted;

namespace fs = std::filesystem;

struct Look {
    const char* name;
    std::vector<std::string> settings;
};

const Look kLooks[] = {
    {"defaults", {}},
    {"fire_person_studio3d", {"Palette=Fire", "Scope=Person", "Studio 3D=0.6"}},
    {"motion_mode", {"Motion Mode=Motion", "Motion=1"}},
    {"render_scale_50_inertia_2", {"Render Scale=50%", "Inertia=2"}},
};

void PrintTo(const Look& look, std::ostream* os) {
    *os << look.name;
}

// Straight RGBA as stored in the file, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool ReadPng(const fs::path& path, Picture* picture) {
    int channels = 0;
    stbi_uc* pixels =
        stbi_load(path.string().c_str(), &picture->width, &picture->height, &channels, 4);
    if (!pixels)
        return false;
    picture->rgba.assign(pixels,
                         pixels + static_cast<size_t>(picture->width) * picture->height * 4);
    stbi_image_free(pixels);
    return true;
}

// The module draws premultiplied colour and the file holds it divided by alpha; compare what
// the module drew, so a faint pixel's rounding is not magnified by the division.
int Premultiplied(const uint8_t* pixel, int channel) {
    return channel == 3 ? pixel[3] : (pixel[channel] * pixel[3] + 127) / 255;
}

class GoldenLooks : public ::testing::TestWithParam<Look> {
protected:
    void SetUp() override {
        scratch = fs::temp_directory_path() / ("zyth_golden_" + std::string(GetParam().name) + "_" +
                                               std::to_string(std::random_device{}()));
        fs::create_directories(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }

    fs::path scratch;
};

TEST_P(GoldenLooks, LastFrameMatchesTheReference) {
    const Look& look = GetParam();
    const fs::path rendered = scratch / "frame.png";
    std::string command = ShellQuoted(ZYTH_RENDER_PATH) + " --in synthetic:dancer --size 160x90" +
                          " --frames 30 --out " + ShellQuoted(rendered.string());
    for (const std::string& setting : look.settings)
        command += " --set " + ShellQuoted(setting);
    command += " 2>" + ShellQuoted((scratch / "stderr").string());
    int status = std::system(command.c_str());
#if !defined(_WIN32)
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    ASSERT_EQ(status, 0) << command;

    const fs::path reference = fs::path(ZYTH_GOLDEN_DIR) / (std::string(look.name) + ".png");
    const char* update = std::getenv("ZYTH_GOLDEN_UPDATE");
    if (update && std::string(update) == "1") {
        fs::create_directories(reference.parent_path());
        fs::copy_file(rendered, reference, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "wrote " << reference;
    }

    Picture expected, actual;
    ASSERT_TRUE(ReadPng(reference, &expected)) << "missing reference " << reference;
    ASSERT_TRUE(ReadPng(rendered, &actual));
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    int mismatches = 0;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * actual.width + x) * 4;
            for (int c = 0; c < 4; ++c) {
                const int want = Premultiplied(&expected.rgba[at], c);
                const int got = Premultiplied(&actual.rgba[at], c);
                if (std::abs(got - want) > 1 && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": " << got
                                  << ", reference " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Looks, GoldenLooks, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
