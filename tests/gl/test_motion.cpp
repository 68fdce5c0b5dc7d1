// Motion history and the reveal trail on real pixels.
#include "support/ProbeFixture.h"

#include <algorithm>
#include <cmath>

using namespace testing_support;

namespace {

const int kWidth = 32, kHeight = 16;

hostkit::Image Grey(float level) {
    return SolidImage(kWidth, kHeight, level, level, level, 1.f);
}

class MotionHistory : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        Start(kWidth, kHeight);
        Set("Probe", kProbeMotionField);
        ASSERT_TRUE(dark.Create(Grey(0.2f)));
        ASSERT_TRUE(bright.Create(Grey(0.8f)));
    }
    float History(const Pixels& p) { return p.At(0.5f, 0.5f, 0); }
    float Raw(const Pixels& p) { return p.At(0.5f, 0.5f, 1); }
    hostkit::HostTexture dark, bright;
};

TEST_F(MotionHistory, WarmUpThenMotionThenFadingByDecay) {
    // No motion is registered in the first two runs, however much the picture changes.
    EXPECT_EQ(Raw(Frame(dark)), 0.f);
    EXPECT_EQ(Raw(Frame(bright)), 0.f);
    Frame(bright);
    Pixels p = Frame(dark);
    EXPECT_NEAR(Raw(p), 1.f, 1e-3);
    EXPECT_NEAR(History(p), 1.f, 1e-3);
    float history = 1.f;
    for (int i = 0; i < 5; ++i) {
        p = Frame(dark);
        history *= 0.92f; // Motion_Decay 0.92 at 60 frames a second; a uniform field spreads evenly
        EXPECT_EQ(Raw(p), 0.f);
        EXPECT_NEAR(History(p), history, 2e-3) << i;
    }
}

TEST_F(MotionHistory, DecayExtremes) {
    struct Case {
        float decayParam, factor;
    };
    for (Case c : {Case{0.f, 0.f}, Case{0.999f, 0.999f}, Case{1.5f, 0.999f}}) {
        Set("Motion_Decay", c.decayParam);
        Frame(dark);
        Frame(dark);
        Frame(bright); // raw motion 1
        EXPECT_NEAR(History(Frame(bright)), c.factor, 2e-3) << c.decayParam;
        Frame(dark);
    }
}

TEST_F(MotionHistory, SensitivitySetsTheThreshold) {
    hostkit::HostTexture a, b;
    ASSERT_TRUE(a.Create(Grey(0.50f)));
    ASSERT_TRUE(b.Create(Grey(0.57f))); // a luminance step of 17 / 255
    struct Case {
        float sens, raw;
    };
    // Threshold 0.012 (ramp to 0.05) at full sensitivity, 0.14 at none.
    for (Case c : {Case{1.f, 1.f}, Case{0.f, 0.f}}) {
        Set("Motion_Sens", c.sens);
        for (int i = 0; i < 3; ++i)
            Frame(a);
        float step = std::round(0.57f * 255) / 255 - std::round(0.5f * 255) / 255;
        float thr = 0.14f + (0.012f - 0.14f) * c.sens;
        float t = std::clamp((step - thr) / (thr * 1.5f + 0.02f), 0.f, 1.f);
        EXPECT_NEAR(Raw(Frame(b)), t * t * (3 - 2 * t), 2e-3) << c.sens;
        EXPECT_NEAR(t * t * (3 - 2 * t), c.raw, 1e-3);
    }
}

class RevealTrail : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        Start(kWidth, kHeight);
        Set("Probe", kProbeRevealField);
        Set("Scope", 0);
        Set("Motion_Mode", 1);
        // Just above the request's threshold: the wrapper's own reveal then mixes in at most
        // 0.002 of the input over the probed trail.
        Set("Motion", 0.002f);
        Set("Motion_Sens", 1); // trail threshold 0.03
        ASSERT_TRUE(still.Create(Grey(0.2f)));
    }
    // The still picture with a brighter block of side n centred at (16, 8).
    hostkit::HostTexture& WithBlock(int n) {
        hostkit::Image image = Grey(0.2f);
        for (int y = 8 - n / 2; y < 8 - n / 2 + n; ++y)
            for (int x = 16 - n / 2; x < 16 - n / 2 + n; ++x)
                for (int c = 0; c < 3; ++c)
                    image.rgba[(static_cast<size_t>(y) * kWidth + x) * 4 + c] = 153;
        blocks.push_back(std::make_unique<hostkit::HostTexture>());
        EXPECT_TRUE(blocks.back()->Create(image));
        return *blocks.back();
    }
    float TrailAt(const Pixels& p, int x, int y) {
        return p.data[(static_cast<size_t>(y) * kWidth + x) * 4];
    }
    hostkit::HostTexture still;
    std::vector<std::unique_ptr<hostkit::HostTexture>> blocks;
};

TEST_F(RevealTrail, NeedsAChangedNeighbourhoodNotASinglePixel) {
    for (int i = 0; i < 4; ++i)
        Frame(still);
    Pixels single = Frame(WithBlock(1));
    float maxTrail = 0.f;
    for (size_t i = 0; i < single.data.size(); i += 4)
        maxTrail = std::max(maxTrail, single.data[i]);
    EXPECT_LT(maxTrail, 2e-3f);
    Frame(still);
    Frame(still);
    Pixels block = Frame(WithBlock(3));
    EXPECT_NEAR(TrailAt(block, 16, 8), 1.f, 1e-2);
    EXPECT_LT(TrailAt(block, 3, 3), 1e-2);
}

TEST_F(RevealTrail, SwitchingToMotionWhileStabilisingRestartsTheWarmUp) {
    Set("Motion_Mode", 0);
    Set("Scope", 1); // stabilisation runs for the edges
    hostkit::HostTexture& block = WithBlock(5);
    for (int i = 0; i < 4; ++i)
        Frame(i % 2 ? block : still);
    Set("Motion_Mode", 1);
    EXPECT_LT(TrailAt(Frame(block), 16, 8), 2e-3f);
    EXPECT_LT(TrailAt(Frame(still), 16, 8), 2e-3f);
    EXPECT_NEAR(TrailAt(Frame(block), 16, 8), 1.f, 1e-2);
}

// With "Motion" at full strength, still pixels show the input and the effect (green) shows
// only where the block appeared, fading back to the input afterwards.
TEST_F(RevealTrail, RevealShowsTheEffectOnlyWhereThePictureMoves) {
    Set("Probe", kProbeGreen);
    Set("Motion", 1);
    Set("Motion_Decay", 0.5f);
    for (int i = 0; i < 4; ++i)
        Frame(still);
    hostkit::HostTexture& block = WithBlock(5);
    auto green = [](const Pixels& p, int x, int y) {
        return p.data[(static_cast<size_t>(y) * kWidth + x) * 4 + 1];
    };
    Pixels p = Frame(block);
    const float stillGrey = std::round(0.2f * 255) / 255;
    EXPECT_NEAR(green(p, 16, 8), 1.f, 2e-2);
    EXPECT_NEAR(green(p, 2, 2), stillGrey, 1e-3);
    EXPECT_NEAR(p.data[((2 * kWidth) + 2) * 4], stillGrey, 1e-3);
    float previous = green(p, 16, 8);
    for (int i = 0; i < 8; ++i) {
        p = Frame(block); // no new motion: the trail fades
        EXPECT_LE(green(p, 16, 8), previous + 1e-3f) << i;
        previous = green(p, 16, 8);
    }
    EXPECT_NEAR(previous, 153 / 255.f, 2e-2);
}

} // namespace
