// The mask field on real pixels, read back through the probe effect.
#include "support/ProbeFixture.h"

#include <algorithm>
#include <cmath>

using namespace testing_support;

namespace {

class MaskField : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        Start(320, 40); // a 480 x 60 field
        Set("Probe", kProbeMaskField);
    }

    // Runs enough frames for the stabilisation to settle on a still input.
    Pixels Settled(const hostkit::HostTexture& input) {
        Pixels p;
        for (int i = 0; i < 12; ++i)
            p = Frame(input);
        return p;
    }
};

float luma(float r, float g, float b) {
    return 0.299f * r + 0.587f * g + 0.114f * b;
}

TEST_F(MaskField, ModesOnTransparentAndOpaqueInputs) {
    hostkit::HostTexture transparent, opaque;
    ASSERT_TRUE(transparent.Create(SolidImage(32, 4, 0.f, 0.f, 0.f, 0.f)));
    ASSERT_TRUE(opaque.Create(SolidImage(32, 4, 0.8f, 0.4f, 0.2f, 1.f)));
    const float opaqueLuma = luma(0.8f, 0.4f, 0.2f);
    struct Case {
        float scope, maskSource;
        const hostkit::HostTexture* input;
        float r, g, b, a;
    };
    const Case cases[] = {
        {1, 0, &transparent, 0, 0, 0, 0},     {1, 1, &transparent, 0, 0, 0, 0},
        {0, 0, &transparent, 1, 1, 1, 0},     {0, 1, &transparent, 1, 1, 1, 0},
        {1, 0, &opaque, 1, 1, 1, opaqueLuma}, {1, 1, &opaque, 1, 1, 1, opaqueLuma},
        {0, 1, &opaque, 1, 1, 1, opaqueLuma},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scope " << c.scope << " source " << c.maskSource);
        Set("Scope", c.scope);
        Set("Mask_Source", c.maskSource);
        Pixels p = Settled(*c.input);
        for (float u : {0.02f, 0.5f, 0.98f}) {
            EXPECT_NEAR(p.At(u, 0.5f, 0), c.r, 2e-3);
            EXPECT_NEAR(p.At(u, 0.5f, 1), c.g, 2e-3);
            EXPECT_NEAR(p.At(u, 0.5f, 2), c.b, 2e-3);
            EXPECT_NEAR(p.At(u, 0.5f, 3), c.a, 4e-3);
        }
    }
}

TEST_F(MaskField, LumaKeyRampAroundTheKey) {
    Set("Scope", 1);
    Set("Mask_Source", 1);
    Set("Luma_Key", 0.5f);
    struct Case {
        float grey, coverage;
    };
    // Greys chosen on 8-bit steps: 128/255 sits 0.002 above the key.
    for (Case c : {Case{128 / 255.f, -1}, Case{0.4f, 0.f}, Case{0.6f, 1.f}}) {
        hostkit::HostTexture input;
        ASSERT_TRUE(input.Create(SolidImage(32, 4, c.grey, c.grey, c.grey, 1.f)));
        Pixels p = Settled(input);
        float t = std::clamp((c.grey - 0.46f) / 0.08f, 0.f, 1.f);
        float expected = c.coverage >= 0 ? c.coverage : t * t * (3 - 2 * t);
        EXPECT_NEAR(p.At(0.5f, 0.5f, 0), expected, 3e-3) << c.grey;
    }
}

// The picture fills the left half of its texture; the unused half is opaque white. Field
// texels at the picture's right edge must not see any of it.
TEST_F(MaskField, TapsStayInsideThePicture) {
    Set("Scope", 1);
    Set("Mask_Source", 0);
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(SolidImage(64, 8, 1.f, 1.f, 1.f, 1.f)));
    input.width = 32;
    input.height = 4;
    input.Upload(SolidImage(32, 4, 0.f, 0.f, 0.f, 0.f));
    Pixels p = Settled(input);
    float maxCoverage = 0.f;
    for (size_t i = 0; i < p.data.size(); i += 4)
        maxCoverage = std::max(maxCoverage, p.data[i]);
    EXPECT_EQ(maxCoverage, 0.f);
}

// After warm-up a small step is followed by the share amin (0.28 at 60 frames a second), first
// by the input stabilisation (stored in 8 bits) and then by the field stabilisation; a step of
// 0.35 or more passes both at once.
TEST_F(MaskField, StabilisationHoldsFlickerAndPassesMovement) {
    Set("Scope", 1);
    Set("Mask_Source", 0);
    Set("Edge_Smooth", 0.8f);
    hostkit::HostTexture low, high, jump;
    ASSERT_TRUE(low.Create(SolidImage(32, 4, 1.f, 1.f, 1.f, 153 / 255.f)));
    ASSERT_TRUE(high.Create(SolidImage(32, 4, 1.f, 1.f, 1.f, 166 / 255.f)));
    ASSERT_TRUE(jump.Create(SolidImage(32, 4, 1.f, 1.f, 1.f, 1.f)));

    // The first two frames take the field unsmoothed.
    EXPECT_NEAR(Frame(high).At(0.5f, 0.5f, 0), 166 / 255.f, 2e-3);
    EXPECT_NEAR(Frame(low).At(0.5f, 0.5f, 0), 153 / 255.f, 2e-3);
    Pixels p = Frame(high);
    const float stabilisedInput = std::round(153.f + 0.28f * 13.f) / 255.f;
    const float expected = 153 / 255.f + 0.28f * (stabilisedInput - 153 / 255.f);
    EXPECT_NEAR(p.At(0.5f, 0.5f, 0), expected, 1e-3);
    p = Frame(jump);
    EXPECT_NEAR(p.At(0.5f, 0.5f, 0), 1.f, 2e-3);

    // Without edge smoothing neither stabilisation holds anything back.
    Set("Edge_Smooth", 0.f);
    Frame(low);
    EXPECT_NEAR(Frame(high).At(0.5f, 0.5f, 0), 166 / 255.f, 2e-3);
}

TEST_F(MaskField, FieldIs480WideAtAnyOutput) {
    Set("Probe", kProbeSizes);
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(SolidImage(16, 2, 0.5f, 0.5f, 0.5f, 1.f)));
    Pixels p = Frame(input);
    EXPECT_NEAR(p.At(0.5f, 0.5f, 2) * 1000.f, 480.f, 0.05f);
    EXPECT_NEAR(p.At(0.5f, 0.5f, 3) * 1000.f, 60.f, 0.05f);
    EXPECT_NEAR(p.At(0.5f, 0.5f, 0) * 255.f, 320.f, 1e-3); // resolution stays the viewport
}

} // namespace
