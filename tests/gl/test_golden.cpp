// Golden pictures: the shipped module renders the synthetic dancer for 30 frames in four looks,
// and the last frame of each must match the reference kept in tests/data/golden. Changes that
// must not change pixels (restructuring, performance work) keep this green.
//
// The references are llvmpipe's. The same looks also run on a second GL implementation, Mesa's
// zink over the lavapipe Vulkan device: another compiler back end and another rasteriser, held
// to the references within the difference measured there.
//
// ZYTH_GOLDEN_UPDATE=1 writes the references instead of comparing; do that only for a change
// that is meant to change the picture, and look at the new files before committing them.
#include "support/GoldenLooks.h"
#include "support/ScopedEnvironment.h"
#include "support/ShellQuote.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using testing_support::ExitStatus;
using testing_support::Look;
using testing_support::ShellQuoted;

namespace fs = std::filesystem;

// A GL implementation the looks are drawn on, and how far its pictures may stray from the
// references, in steps of the premultiplied 8-bit values the module drew.
struct Driver {
    const char* name;
    std::vector<std::pair<const char*, const char*>> environment; // for zyth-render
    const char* renderer; // what GL_RENDERER must contain; null: the run's own
    bool drawsReferences;
    int maxDifference; // the largest difference of one value
    int maxOverOne;    // how many values may differ by more than 1
};

void PrintTo(const Driver& driver, std::ostream* os) {
    *os << driver.name;
}

const Driver kLlvmpipe = {"llvmpipe", {}, nullptr, true, 1, 0};
// Measured on zink over lavapipe (Mesa 22.3.6, LLVM 15): at most 3 steps, in one pixel of
// "defaults", whose 57600 values have 2 more than 1 step off; the other looks stay within 1.
// Allowed, with a small margin: 4 steps, and 6 values (0.01 %) more than 1 step off.
const Driver kZink = {
    "zink", {{"GALLIUM_DRIVER", "zink"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}}, "zink", false, 4, 6};

std::string Slurp(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class GoldenLooks : public ::testing::TestWithParam<std::tuple<Look, Driver>> {
protected:
    void SetUp() override {
        scratch =
            fs::temp_directory_path() / ("zyth_golden_" + std::string(driver.name) + "_" +
                                         look.name + "_" + std::to_string(std::random_device{}()));
        fs::create_directories(scratch);
        for (const auto& [name, value] : driver.environment)
            environment.push_back(std::make_unique<testing_support::ScopedVariable>(name, value));
    }
    void TearDown() override { fs::remove_all(scratch); }

    // The renderer zyth-render reports under this environment.
    std::string Renderer() {
        const fs::path info = scratch / "info";
        const std::string command =
            ShellQuoted(ZYTH_RENDER_PATH) + " --info >" + ShellQuoted(info.string()) + " 2>&1";
        const int status = ExitStatus(std::system(command.c_str()));
        const std::string text = Slurp(info);
        const std::string label = "GL renderer     ";
        const size_t at = text.find(label);
        if (status != 0 || at == std::string::npos)
            return "none (zyth-render --info: " + text + ")";
        return text.substr(at + label.size(), text.find('\n', at) - at - label.size());
    }

    const Look& look = std::get<0>(GetParam());
    const Driver& driver = std::get<1>(GetParam());
    fs::path scratch;
    std::vector<std::unique_ptr<testing_support::ScopedVariable>> environment;
};

TEST_P(GoldenLooks, LastFrameMatchesTheReference) {
    const char* update = std::getenv("ZYTH_GOLDEN_UPDATE");
    const bool updating = update && std::string(update) == "1";
    if (updating && !driver.drawsReferences)
        GTEST_SKIP() << "the references are llvmpipe's";
    if (driver.renderer) {
        const std::string renderer = Renderer();
        ASSERT_NE(renderer.find(driver.renderer), std::string::npos)
            << "the " << driver.name << " run draws on " << renderer;
    }
    const fs::path rendered = scratch / "frame.png";
    ASSERT_EQ(RenderLook(look, rendered, {}, scratch / "stderr"), 0) << Slurp(scratch / "stderr");

    const fs::path reference = testing_support::GoldenReference(look);
    if (updating) {
        fs::create_directories(reference.parent_path());
        fs::copy_file(rendered, reference, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "wrote " << reference;
    }

    testing_support::Picture expected, actual;
    ASSERT_TRUE(ReadPng(reference, &expected)) << "missing reference " << reference;
    ASSERT_TRUE(ReadPng(rendered, &actual));
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    const testing_support::GoldenComparison comparison =
        CompareWithReference(expected, actual, driver.maxDifference);
    for (const std::string& difference : comparison.beyondShown)
        ADD_FAILURE() << difference;
    std::cout << driver.name << ", " << look.name << ": largest difference " << comparison.largest
              << ", " << comparison.overOne << " of " << actual.rgba.size()
              << " values more than 1 off\n";
    EXPECT_EQ(comparison.beyond, 0);
    EXPECT_LE(comparison.overOne, driver.maxOverOne);
}

std::string LookName(const ::testing::TestParamInfo<std::tuple<Look, Driver>>& info) {
    return std::get<0>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Looks, GoldenLooks,
                         ::testing::Combine(::testing::ValuesIn(testing_support::kGoldenLooks),
                                            ::testing::Values(kLlvmpipe)),
                         LookName);
INSTANTIATE_TEST_SUITE_P(Zink, GoldenLooks,
                         ::testing::Combine(::testing::ValuesIn(testing_support::kGoldenLooks),
                                            ::testing::Values(kZink)),
                         LookName);

} // namespace
