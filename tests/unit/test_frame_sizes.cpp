/*
 * Checks the arithmetic that turns an output or picture size into the sizes of the working
 * textures, and two per-frame choices that go with it. The functions are called with plain numbers
 * and need no GL context. Most cases sit on a boundary: a floor, a cap, a rounding half or an
 * empty size. Where several rules meet, the expected value shows which one wins.
 */
#include "gpu/FrameSizes.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameSizes, FieldHeightFollowsTheAspectWithAFloorAndTheLargestTexture) {
    struct Case {
        int w, h, maxTexture, fieldHeight;
    };
    const int gl = 16384;
    // The height is 480 * h / w, rounded: 640 x 361 gives 270.75 and so 271. 3840 x 100 would give
    // 12.5 and is raised to 16, and an empty output counts as square. 16 x 547 would give 16410
    // and stops at the texture limit. With a height of 2000000000 the product no longer fits in 32
    // bits, so the rule must not be computed in int.
    for (Case c : {Case{0, 0, gl, 480}, Case{3840, 100, gl, 16}, Case{1920, 1080, gl, 270},
                   Case{1280, 720, gl, 270}, Case{1080, 1920, gl, 853}, Case{320, 40, gl, 60},
                   Case{960, 1, gl, 16}, Case{640, 361, gl, 271},
                   // The tallest outputs the rule serves keep it; beyond, the field stops at
                   // the largest texture.
                   Case{1, 34, gl, 16320}, Case{16, 546, gl, 16380}, Case{16, 547, gl, 16384},
                   Case{1, 35, gl, 16384}, Case{16, 8192, gl, 16384}, Case{16, 8192, 8192, 8192},
                   Case{1, 2000000000, gl, 16384}, Case{1, 2000000000, 2147483647, 2147483647}})
        EXPECT_EQ(fx::FieldHeight(c.w, c.h, c.maxTexture), c.fieldHeight)
            << c.w << "x" << c.h << " within " << c.maxTexture;
}

TEST(FrameSizes, RenderScaleOptionsAndTheAutomaticRule) {
    struct Case {
        int option;
        double w, h;
        float scale;
    };
    // Option 0 chooses by size: full scale up to 4096 x 2160, 0.75 at 5120 x 2880, 0.5 at 7680 x
    // 4320. Options 1 to 3 are fixed scales that ignore the size.
    const Case cases[] = {
        {0, 1920, 1080, 1.0f}, {0, 3840, 2160, 1.0f}, {0, 4096, 2160, 1.0f}, {0, 5120, 2880, 0.75f},
        {0, 7680, 4320, 0.5f}, {0, 1, 1, 1.0f},       {0, 0, 0, 1.0f},       {1, 7680, 4320, 1.0f},
        {2, 64, 36, 0.75f},    {3, 64, 36, 0.5f},     {4, 7680, 4320, 0.5f}, {-1, 1920, 1080, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(fx::RenderScale(c.option, c.w, c.h), c.scale, 1e-6)
            << c.option << " " << c.w << "x" << c.h;
}

TEST(FrameSizes, InternalRenderSizeRoundsWithAFloorOf16) {
    struct Case {
        int w, h;
        float s;
        fx::Size size;
    };
    // Each side is scaled, rounded and then raised to 16 on its own: 33 x 35 at 0.5 is 16.5 x 17.5
    // and becomes 17 x 18.
    const Case cases[] = {
        {1920, 1080, 0.75f, {1440, 810}}, {1920, 1080, 0.5f, {960, 540}},
        {20, 20, 0.5f, {16, 16}},         {33, 35, 0.5f, {17, 18}}, // halves away from zero
        {1920, 1080, 1.0f, {1920, 1080}}, {0, 0, 1.0f, {16, 16}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fx::InternalRenderSize(c.w, c.h, c.s), c.size) << c.w << "x" << c.h;
}

TEST(FrameSizes, InertiaPrecomputeAboveFourMillionPixels) {
    // Exactly four million pixels is still not above the limit; one more pixel, in the next line,
    // is.
    EXPECT_FALSE(fx::UsesInertiaPrecompute({2000, 2000}));
    EXPECT_TRUE(fx::UsesInertiaPrecompute({4000001, 1}));
    EXPECT_TRUE(fx::UsesInertiaPrecompute({3840, 2160}));
    EXPECT_FALSE(fx::UsesInertiaPrecompute({1920, 1080}));
}

TEST(FrameSizes, EdgeSmoothingShareIsNormalisedTo60Fps) {
    EXPECT_NEAR(fx::EdgeSmoothingShare(0.8f, 1.f / 60), 0.28f, 1e-6);
    // Smoothing of 0.8 keeps 0.72 of the old picture per 1/60 s. A frame twice as long keeps 0.72
    // * 0.72 = 0.5184, which leaves a share of 0.4816.
    EXPECT_NEAR(fx::EdgeSmoothingShare(0.8f, 1.f / 30), 0.4816f, 1e-6);
    EXPECT_EQ(fx::EdgeSmoothingShare(0.001f, 1.f / 60), 1.f);
    EXPECT_EQ(fx::EdgeSmoothingShare(0.f, 1.f / 60), 1.f);
}

} // namespace

namespace {

// The picture, not the texture it lies in: a 1920 x 1080 picture in a 1920 x 1088 texture.
TEST(FrameSizes, StabilisationSizeFollowsTheInputPicture) {
    EXPECT_EQ(fx::StabilisationSize(1920, 1080, 1.0f, {1920, 1080}), (fx::Size{1920, 1080}));
    EXPECT_EQ(fx::StabilisationSize(1920, 1080, 0.75f, {1440, 810}), (fx::Size{1440, 810}));
    EXPECT_EQ(fx::StabilisationSize(0, 0, 1.0f, {16, 16}), (fx::Size{1, 1}));
    // A picture smaller than the internal size is not enlarged, and the scale of 0.5 does not
    // shrink it either.
    EXPECT_EQ(fx::StabilisationSize(640, 360, 0.5f, {960, 540}), (fx::Size{640, 360}));
}

TEST(FrameSizes, MemorySizesAreCapped) {
    EXPECT_EQ(fx::ScaledMemorySize(1920, 1080, 0.5f), (fx::Size{960, 540}));
    EXPECT_EQ(fx::ScaledMemorySize(10, 10, 0.5f), (fx::Size{8, 8}));
    EXPECT_EQ(fx::ScaledMemorySize(3840, 2160, 1.0f), (fx::Size{1920, 1080}));
    // Both sides shrink by sqrt(1036800 / 8294400), about 0.3536, to 1357.6 x 763.7. They are
    // rounded down, since 1358 x 764 would exceed the budget.
    EXPECT_EQ(fx::CapPixels({3840, 2160}, 1036800.0), (fx::Size{1357, 763}));
}

TEST(FrameSizes, PreSizeKeeps720LinesAndTheBudget) {
    struct Case {
        fx::Size internal;
        float preScale;
        double budget;
        fx::Size pre;
    };
    // Half of 1920 x 1080 has only 540 lines and is raised to 720. Half of 3840 x 2160 is over the
    // budget and shrinks to 1357 x 763. A budget of 100 pixels would leave about 13 x 7, but the
    // size stops at 48 lines, so that floor wins over the budget.
    const Case cases[] = {
        {{1920, 1080}, 0.5f, 1036800, {1280, 720}}, {{3840, 2160}, 0.5f, 1036800, {1357, 763}},
        {{1280, 720}, 0.5f, 1036800, {1280, 720}},  {{640, 360}, 2.0f, 1036800, {1280, 720}},
        {{1920, 1080}, 0.5f, 100, {85, 48}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fx::PreSize(c.internal, c.internal.height, c.preScale, c.budget, 0, 0), c.pre)
            << c.internal.width << "x" << c.internal.height;
    // A width and height in the last two arguments replace the computed size, even with another
    // aspect and fewer than 720 lines.
    EXPECT_EQ(fx::PreSize({1920, 1080}, 1080, 0.5f, 1036800, 256, 128), (fx::Size{256, 128}));
}

} // namespace
