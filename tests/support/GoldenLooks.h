#pragma once
// The golden looks: the shipped module renders the synthetic dancer through zyth-render for
// 30 frames at 160x90 in four looks, and the last frame of each is kept in tests/data/golden.
// What every golden comparison needs: the looks, their render, and the comparison of what the
// module drew with a reference.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

struct Look {
    const char* name;
    std::vector<std::string> settings; // --set NAME=VALUE
};

inline void PrintTo(const Look& look, std::ostream* os) {
    *os << look.name;
}

extern const std::vector<Look> kGoldenLooks;

// The look's reference picture.
std::filesystem::path GoldenReference(const Look& look);

// zyth-render's exit status from what std::system returned.
int ExitStatus(int systemStatus);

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

// How far a picture of the reference's size strays from it, in steps of the premultiplied
// 8-bit values the module drew: the file holds them divided by alpha, and comparing what the
// module drew keeps a faint pixel's rounding from being magnified by the division.
struct GoldenComparison {
    int largest = 0; // the largest difference of one value
    int overOne = 0; // values more than 1 off
    // The first few values more than the tolerance off, as "pixel (x, y) channel c: got,
    // reference want", and how many there are.
    std::vector<std::string> beyondShown;
    int beyond = 0;
};

GoldenComparison CompareWithReference(const Picture& reference, const Picture& actual,
                                      int tolerance);

} // namespace testing_support
