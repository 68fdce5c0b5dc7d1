// Input stabilisation, seen as the current input the effect samples (the probe's "Input").
#include "support/ProbeFixture.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace testing_support;

namespace {

class InputStabilisation : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        Start(32, 16);
        Set("Probe", kProbeInput);
        Set("Scope", 1); // "Person"
        Set("Edge_Smooth", 0.8f);
    }
    // Red at the given alpha, premultiplied as the host uploads it.
    hostkit::HostTexture& Red(float alpha) {
        auto texture = std::make_unique<hostkit::HostTexture>();
        EXPECT_TRUE(texture->Create(SolidImage(32, 16, 1.f, 0.f, 0.f, alpha)));
        textures.push_back(std::move(texture));
        return *textures.back();
    }
    float AlphaOf(const Pixels& p) { return p.At(0.5f, 0.5f, 3); }

    std::vector<std::unique_ptr<hostkit::HostTexture>> textures;
};

float smoothstep(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

// What one stabilised frame stores in 8 bits for a steady previous alpha p and new alpha c.
float stabilisedAlpha(float p, float c, float amin) {
    float k = std::clamp(amin + smoothstep(0.1f, 0.45f, std::fabs(c - p)), 0.f, 1.f);
    return std::round((p + (c - p) * k) * 255.f) / 255.f;
}

TEST_F(InputStabilisation, FullFrameWithoutRevealLeavesTheInputAlone) {
    Set("Scope", 0);
    hostkit::HostTexture& a = Red(0.6f);
    hostkit::HostTexture& b = Red(0.7f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(AlphaOf(Frame(a)), std::round(0.6f * 255) / 255, 1e-4);
        EXPECT_NEAR(AlphaOf(Frame(b)), std::round(0.7f * 255) / 255, 1e-4);
    }
}

TEST_F(InputStabilisation, FlickerIsSmoothedAndADropIsTakenAtOnce) {
    hostkit::HostTexture& low = Red(0.6f);
    hostkit::HostTexture& high = Red(0.7f);
    hostkit::HostTexture& gone = Red(0.f);
    const float lowA = std::round(0.6f * 255) / 255, highA = std::round(0.7f * 255) / 255;
    // The first two frames after a start equal the input.
    EXPECT_NEAR(AlphaOf(Frame(high)), highA, 1e-4);
    EXPECT_NEAR(AlphaOf(Frame(low)), lowA, 1e-4);
    Pixels p = Frame(high);
    float expected = stabilisedAlpha(lowA, highA, 0.28f);
    EXPECT_NEAR(AlphaOf(p), expected, 0.6f / 255);
    EXPECT_NEAR(p.At(0.5f, 0.5f, 0), expected, 0.6f / 255); // red stays straight-red
    EXPECT_NEAR(p.At(0.5f, 0.5f, 1), 0.f, 1e-4);
    EXPECT_NEAR(AlphaOf(Frame(gone)), 0.f, 1e-4);
}

// Where the alpha has almost vanished the previous colour shows at the smoothed alpha.
TEST_F(InputStabilisation, VanishedPixelKeepsItsPreviousColour) {
    hostkit::Image fading = SolidImage(32, 16, 0.2f, 0.4f, 1.f, 0.3f);
    hostkit::HostTexture blue, faint;
    ASSERT_TRUE(blue.Create(fading));
    ASSERT_TRUE(faint.Create(SolidImage(32, 16, 1.f, 0.f, 0.f, 0.01f)));
    for (int i = 0; i < 3; ++i)
        Frame(blue);
    Pixels p = Frame(faint);
    const float previous = 77 / 255.f; // 0.3 in 8 bits
    const float current = std::round(0.01f * 255) / 255;
    float alpha = stabilisedAlpha(previous, current, 0.28f);
    ASSERT_GT(alpha, 0.02f);
    EXPECT_NEAR(AlphaOf(p), alpha, 0.6f / 255);
    // The straight colour of the previous frame, re-premultiplied by the new alpha.
    const float straightBlue[3] = {std::round(0.2f * 0.3f * 255) / 77,
                                   std::round(0.4f * 0.3f * 255) / 77, 1.f};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(p.At(0.5f, 0.5f, c), straightBlue[c] * alpha, 1.5f / 255) << c;
}

TEST_F(InputStabilisation, EdgeSmoothingOffRunsOnlyForTheRevealAndThenUnsmoothed) {
    Set("Edge_Smooth", 0.f);
    hostkit::HostTexture& low = Red(0.6f);
    hostkit::HostTexture& high = Red(0.7f);
    const float highA = std::round(0.7f * 255) / 255;
    for (int i = 0; i < 3; ++i)
        Frame(low);
    EXPECT_NEAR(AlphaOf(Frame(high)), highA, 1e-4); // no stabilisation at all
    Set("Motion_Mode", 1);
    for (int i = 0; i < 3; ++i)
        Frame(low);
    // Stabilisation now runs for the trail, with amin = 1: the input passes unchanged.
    EXPECT_NEAR(AlphaOf(Frame(high)), highA, 1e-4);
}

// A host alternating input sizes gets the targets of a size it returns to as they were when
// new: the stabilised frame and the reveal trail after the return equal a new instance's.
TEST_F(InputStabilisation, ASizeReturnedToStartsAsNewTargetsDo) {
    hostkit::HostTexture bright, dark, smaller, steady;
    ASSERT_TRUE(bright.Create(SolidImage(32, 16, 1.f, 1.f, 1.f, 1.f)));
    ASSERT_TRUE(dark.Create(SolidImage(32, 16, 0.f, 0.f, 0.2f, 0.6f)));
    ASSERT_TRUE(smaller.Create(SolidImage(24, 12, 0.5f, 0.5f, 0.5f, 1.f)));
    ASSERT_TRUE(steady.Create(SolidImage(32, 16, 0.3f, 0.6f, 0.1f, 0.01f)));
    void* const fixtureInstance = instance;
    for (int probe : {kProbeInput, kProbeRevealField}) {
        void* returning = host->Instantiate(width, height);
        void* fresh = host->Instantiate(width, height);
        ASSERT_TRUE(returning && fresh);
        for (void* each : {returning, fresh})
            for (auto [name, value] : {std::pair<const char*, float>{"Scope", 1.f},
                                       {"Motion_Mode", 1.f},
                                       {"Probe", static_cast<float>(probe)}})
                ASSERT_TRUE(host->SetParameter(each, ParamIndex(name), value));
        // A flickering picture fills the history and the trail, then another size comes.
        instance = returning;
        for (int i = 0; i < 4; ++i)
            Frame(i % 2 ? dark : bright);
        Frame(smaller);
        const std::vector<Pixels> returned = {Frame(steady), Frame(steady)};
        // The same frames on an instance that never saw another input.
        instance = fresh;
        const std::vector<Pixels> asNew = {Frame(steady), Frame(steady)};
        instance = fixtureInstance;
        for (size_t f = 0; f < returned.size(); ++f)
            for (size_t i = 0; i < returned[f].data.size(); ++i)
                ASSERT_NEAR(returned[f].data[i], asNew[f].data[i], 1e-5)
                    << "probe " << probe << ", frame " << f << ", value " << i;
        EXPECT_TRUE(host->Deinstantiate(returning));
        EXPECT_TRUE(host->Deinstantiate(fresh));
    }
}

} // namespace
