// The picture a host gets back stays sound whatever it sends: valid premultiplied colour on
// every pixel, and a frame on outputs far taller than wide.
#include "support/ModuleFixture.h"

#include "SyntheticDancer.h"

#include <cmath>
#include <string>
#include <vector>

using testing_support::ModuleTest;

namespace {

// Every pixel: finite, alpha within 0 .. 1 and each colour channel within 0 .. alpha.
int InvalidPixels(const std::vector<float>& px, std::string* first) {
    int invalid = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        float a = px[i + 3];
        bool valid = std::isfinite(a) && a >= 0.f && a <= 1.f;
        for (int c = 0; c < 3; ++c)
            valid = valid && std::isfinite(px[i + c]) && px[i + c] >= 0.f && px[i + c] <= a;
        if (!valid && invalid++ == 0)
            *first = "pixel " + std::to_string(i / 4) + ": " + std::to_string(px[i]) + " " +
                     std::to_string(px[i + 1]) + " " + std::to_string(px[i + 2]) + " " +
                     std::to_string(a);
    }
    return invalid;
}

class OutputHardening : public ModuleTest {
protected:
    void SetUp() override { LoadModule(testing_support::ShippedModulePath()); }
    void Set(void* instance, const char* name, float value) {
        ASSERT_TRUE(host->SetParameter(instance, ParamIndex(name), value)) << name;
    }
};

// The relighting's edge tube is composed after the effect's own clamp, and the reveal shows
// the host's picture, which a careless host may send with colour above alpha.
TEST_F(OutputHardening, EveryOutputPixelIsValidPremultipliedColour) {
    const int w = 320, h = 180;
    hostkit::Image dancer = hostkit::DancerFrame(w, h, 0.4);
    hostkit::Image overbright = dancer;
    for (size_t i = 0; i < overbright.rgba.size(); i += 4)
        overbright.rgba[i + 1] = 255;
    const struct {
        const char* what;
        const hostkit::Image* input;
        float studio3D, motionMode;
        GLenum format;
    } cases[] = {
        {"Studio 3D, RGBA8 output", &dancer, 0.6f, 0.f, GL_RGBA8},
        {"Studio 3D, float output", &dancer, 0.6f, 0.f, GL_RGBA32F},
        {"Studio 3D at full, float output", &dancer, 1.f, 0.f, GL_RGBA32F},
        {"reveal of a picture with colour above alpha", &overbright, 0.f, 1.f, GL_RGBA32F}};
    for (const auto& c : cases) {
        void* instance = host->Instantiate(w, h);
        ASSERT_NE(instance, nullptr);
        Set(instance, "Scope", 1.f);       // Person
        Set(instance, "Mask_Source", 1.f); // Luma Key
        Set(instance, "Studio_3D", c.studio3D);
        Set(instance, "Motion_Mode", c.motionMode);
        hostkit::HostTexture input;
        ASSERT_TRUE(input.Create(*c.input));
        hostkit::HostFramebuffer target;
        ASSERT_TRUE(target.Create(w, h, c.format));
        for (int frame = 0; frame < 3; ++frame) {
            host->SetTime(instance, frame / 30.0);
            ProcessFrame(instance, input, target);
        }
        std::string first;
        EXPECT_EQ(InvalidPixels(target.ReadFloat(), &first), 0) << c.what << ", first " << first;
        EXPECT_TRUE(host->Deinstantiate(instance));
    }
}

// Outputs more than about 34 times taller than wide ask for a field beyond the largest
// texture; they draw with the field at that size instead of failing every frame.
TEST_F(OutputHardening, OutputsFarTallerThanWideStillDraw) {
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(testing_support::SolidImage(1, 35, 0.8f, 0.4f, 0.2f, 1.f)));
    hostkit::HostFramebuffer target;
    ASSERT_TRUE(target.Create(1, 35));
    void* instance = host->Instantiate(1, 35);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(host->Process(instance, &input, target));
    std::string first;
    EXPECT_EQ(InvalidPixels(target.ReadFloat(), &first), 0) << first;
    EXPECT_GT(target.ReadFloat()[3], 0.5f);
    EXPECT_TRUE(host->Deinstantiate(instance));
}

} // namespace
