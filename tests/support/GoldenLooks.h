#pragma once
// The golden looks: the shipped module renders the synthetic dancer through zyth-render for
// 30 frames at 160x90 in four looks, and the last frame of each is kept in tests/data/golden.
// What a golden comparison needs: the looks, the render, and the comparison of two pictures.
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct Look {
    const char* name;
    std::vector<std::string> settings; // --set NAME=VALUE
};

extern const std::vector<Look> kGoldenLooks;

// The look's reference picture.
std::filesystem::path GoldenReference(const Look& look);

// Renders the look's 30 frames with zyth-render and `extraArgs` into `output` (a file, or a
// frame-number pattern); standard error goes to `errors`. Returns zyth-render's exit status.
int RenderLook(const Look& look, const std::filesystem::path& output,
               const std::vector<std::string>& extraArgs, const std::filesystem::path& errors);

// Straight RGBA as stored in the file, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool ReadPng(const std::filesystem::path& path, Picture* picture);

// Every channel that differs from the reference by more than 1/255 of premultiplied colour,
// as "pixel (x, y) channel c: got, reference want"; a size mismatch is one difference.
std::vector<std::string> GoldenDifferences(const Picture& expected, const Picture& actual);

} // namespace testing_support
