// Body physics on a synthetic figure: a soft-edged opaque bar over a transparent background.
#include "support/ProbeFixture.h"

#include <algorithm>
#include <cmath>

using namespace testing_support;

namespace {

const int kWidth = 320, kHeight = 60; // a 480 x 90 field

// Luminance stripes that travel with the bar give the flow structure to track inside it.
hostkit::Image Bar(float centre, float halfWidth, bool striped) {
    hostkit::Image image;
    image.width = kWidth;
    image.height = kHeight;
    image.rgba.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    for (int x = 0; x < kWidth; ++x) {
        float u = (x + 0.5f) / kWidth;
        // Two pixels of soft edge on each side.
        float a = std::clamp((halfWidth - std::fabs(u - centre)) * kWidth / 2.f + 0.5f, 0.f, 1.f);
        float grey = striped ? 0.6f + 0.4f * std::sin(6.2831853f * (u - centre) / 0.05f) : 1.f;
        auto alpha = static_cast<uint8_t>(std::lround(a * 255.f));
        auto colour = static_cast<uint8_t>(std::lround(grey * a * 255.f));
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* px = &image.rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            px[0] = px[1] = px[2] = colour;
            px[3] = alpha;
        }
    }
    return image;
}

class BodyPhysics : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        Start(kWidth, kHeight);
        Set("Probe", kProbePhysics);
        Set("Scope", 1);
        Set("Mask_Source", 0);
        ASSERT_TRUE(input.Create(Bar(centre, halfWidth, striped)));
    }

    Pixels Step(float speed) {
        centre += speed / 60.f;
        input.Upload(Bar(centre, halfWidth, striped));
        return Frame(input);
    }

    static float MaxAbs(const Pixels& p, int channel) {
        float m = 0.f;
        for (size_t i = static_cast<size_t>(channel); i < p.data.size(); i += 4)
            m = std::max(m, std::fabs(p.data[i]));
        return m;
    }

    float halfWidth = 0.05f;
    float centre = 0.3f;
    bool striped = false;
    hostkit::HostTexture input;
};

TEST_F(BodyPhysics, WarmUpAndAStillPictureGiveNoMotion) {
    for (int i = 0; i < 2; ++i) {
        Pixels p = Step(0.5f); // moving, yet nothing is measured while warming up
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(MaxAbs(p, c), 0.f) << "frame " << i << " channel " << c;
    }
    Pixels p;
    for (int i = 0; i < 30; ++i)
        p = Step(0.f);
    EXPECT_LT(MaxAbs(p, 0), 0.02f);
    EXPECT_LT(MaxAbs(p, 1), 0.02f);
    EXPECT_LT(MaxAbs(p, 2), 0.002f);
    EXPECT_LT(MaxAbs(p, 3), 0.002f);
}

// A wide striped figure starts moving right. At a fixed point inside it the velocity steps up;
// the spring first lags against the motion, then swings back through rest at its own
// frequency (about 1.6 Hz, damped to about 1.5 Hz) while the figure keeps moving.
class StartOfMotion : public BodyPhysics {
protected:
    void SetUp() override {
        halfWidth = 0.3f;
        centre = 0.35f;
        striped = true;
        BodyPhysics::SetUp();
    }
};

TEST_F(StartOfMotion, LagsThenSwingsBackThroughRest) {
    const float speed = 0.2f, probeU = 0.4f;
    for (int i = 0; i < 6; ++i)
        Step(0.f);
    float minD = 0.f, velocity = 0.f;
    int crossing = -1;
    for (int i = 1; i <= 45 && crossing < 0; ++i) {
        Pixels p = Step(speed);
        float d = p.At(probeU, 0.5f, 2);
        velocity = p.At(probeU, 0.5f, 0);
        minD = std::min(minD, d);
        if (minD < -1e-3f && d > 0.f)
            crossing = i;
    }
    EXPECT_GT(velocity, 0.5f * speed);
    EXPECT_LT(minD, -0.003f);
    EXPECT_GE(minD, -0.08f);
    ASSERT_GT(crossing, 0) << "the displacement never swung back";
    // Half a period of the damped spring is 0.33 s, counted from the middle of the frames in
    // which the measured velocity builds up.
    float seconds = crossing / 60.f;
    EXPECT_GT(seconds, 0.25f);
    EXPECT_LT(seconds, 0.5f);
}

// The main pass reads the spring displacement from its own two-channel target: the same values
// as the physics pair's, on every texel and every frame, from the first frame on.
TEST_F(BodyPhysics, TheMainPassReadsThePhysicsPairsDisplacement) {
    Set("Probe", kProbeDisplacement);
    float largest = 0.f;
    for (int i = 0; i < 30; ++i) {
        const Pixels p = Step(i < 6 ? 0.f : 0.3f);
        for (size_t at = 0; at < p.data.size(); at += 4) {
            ASSERT_EQ(p.data[at + 2], p.data[at]) << "frame " << i << ", value " << at;
            ASSERT_EQ(p.data[at + 3], p.data[at + 1]) << "frame " << i << ", value " << at;
            largest = std::max(largest, std::fabs(p.data[at]));
        }
    }
    // The spring moved.
    EXPECT_GT(largest, 0.002f);
}

TEST_F(BodyPhysics, WithoutInertiaAnExistingDisplacementRingsDown) {
    for (int i = 0; i < 10; ++i)
        Step(0.f);
    Pixels driven;
    for (int i = 0; i < 8; ++i)
        driven = Step(0.3f);
    const float peak = std::max(MaxAbs(driven, 2), MaxAbs(driven, 3));
    ASSERT_GT(peak, 0.002f);
    Set("Inertia", 0.f);
    Pixels p;
    // Damping ratio 0.35 at 10 rad/s: the envelope falls to exp(-3.5) in one second.
    for (int i = 0; i < 60; ++i)
        p = Step(0.3f); // still moving, but nothing drives the spring any more
    EXPECT_LT(MaxAbs(p, 2), 0.15f * peak);
    EXPECT_LT(MaxAbs(p, 3), 0.15f * peak);
    EXPECT_GT(p.At(centre + halfWidth * 0.8f, 0.5f, 0), 0.05f); // velocity is still measured
}

TEST_F(BodyPhysics, ResizeKeepsOrRecreatesTheAnalysisByFieldHeight) {
    for (int i = 0; i < 10; ++i)
        Step(0.f);
    for (int i = 0; i < 6; ++i)
        Step(0.3f);
    // 320 x 60 -> 640 x 120 keeps the field height of 90: the physics carries on.
    ASSERT_TRUE(host->Resize(instance, 640, 120));
    EXPECT_GT(MaxAbs(Step(0.3f), 2), 1e-3f);
    // 320 x 60 -> 320 x 80 changes it: the set is re-created and warms up from zero.
    ASSERT_TRUE(host->Resize(instance, 320, 80));
    Pixels p = Step(0.3f);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(MaxAbs(p, c), 0.f) << c;
}

} // namespace
