// What the user guide says about the output's alpha, through the shipped module: the look keeps
// a keyed performer's alpha, and Studio 3D's drop shadow adds coverage where the input is
// transparent, over the whole frame under Scope "Full Frame" and only beside the performer
// under "Person".
#include "support/ModuleFixture.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using testing_support::ModuleTest;

namespace {

const int kWidth = 64, kHeight = 36;
const float kFullFrame = 0, kPerson = 1;
const float kFire = 2, kRenderScaleFull = 1;

// A keyed performer: an opaque grey-blue block in the middle, transparent black around it.
hostkit::Image KeyedBlock() {
    hostkit::Image image;
    image.width = kWidth;
    image.height = kHeight;
    image.rgba.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    for (int y = 8; y < 28; ++y)
        for (int x = 24; x < 40; ++x) {
            uint8_t* px = &image.rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            px[0] = 90;
            px[1] = 140;
            px[2] = 200;
            px[3] = 255;
        }
    return image;
}

uint8_t AlphaAt(const hostkit::Image& image, int x, int y) {
    return image.rgba[(static_cast<size_t>(y) * image.width + x) * 4 + 3];
}

class OutputAlpha : public ModuleTest {
protected:
    void SetUp() override {
        LoadModule(testing_support::ShippedModulePath());
        instance = host->Instantiate(kWidth, kHeight);
        ASSERT_NE(instance, nullptr);
        ASSERT_TRUE(target.Create(kWidth, kHeight));
        ASSERT_TRUE(input.Create(KeyedBlock()));
        // Inertia moves the sampled picture, alpha with it; these checks are about the rest.
        Set({{"Inertia", 0}, {"Render_Scale", kRenderScaleFull}});
    }
    void TearDown() override {
        if (instance) {
            EXPECT_TRUE(host->Deinstantiate(instance));
        }
        input.Release();
        target.Release();
        ModuleTest::TearDown();
    }

    void Set(const std::vector<std::pair<const char*, float>>& values) {
        for (const auto& [name, value] : values)
            ASSERT_TRUE(host->SetParameter(instance, ParamIndex(name), value)) << name;
    }

    // A few frames, so that the mask field and the edge steadying have settled; the last one.
    hostkit::Image Render() {
        for (int frame = 0; frame < 4; ++frame) {
            EXPECT_TRUE(host->SetTime(instance, frameIndex++ / 60.0));
            EXPECT_TRUE(host->Process(instance, &input, target));
        }
        return target.ReadImage();
    }

    void* instance = nullptr;
    hostkit::HostTexture input;
    hostkit::HostFramebuffer target;
    int frameIndex = 0;
};

TEST_F(OutputAlpha, TheLookKeepsTheInputAlphaExactly) {
    const hostkit::Image keyed = KeyedBlock();
    const std::vector<std::pair<std::string, std::vector<std::pair<const char*, float>>>> looks = {
        {"defaults", {}},
        {"Fire, no invert, full contrast and glow",
         {{"Palette", kFire}, {"Invert", 0}, {"Contrast", 1}, {"Glow", 1}}},
        {"half mix", {{"Mix", 0.5f}}},
        {"Volume 3D", {{"Volume_3D", 1}}},
    };
    for (const auto& [what, values] : looks) {
        Set(values);
        const hostkit::Image out = Render();
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                differing += AlphaAt(out, x, y) != AlphaAt(keyed, x, y);
        EXPECT_EQ(differing, 0) << what;
    }
}

// The guide gives the dancer's corner alpha, 16, 48, 80 and 161 at Studio 3D 0.1, 0.3, 0.5 and
// 1 under "Full Frame"; the veil is the same wherever the input is transparent and far from the
// performer, so this block's corners show it too.
TEST_F(OutputAlpha, StudioShadowVeilsTheTransparentAreaOnlyUnderFullFrame) {
    const std::pair<float, int> veil[] = {{0.1f, 16}, {0.3f, 48}, {0.5f, 80}, {1.f, 161}};
    const int corners[][2] = {{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}};
    for (const auto& [studio, alpha] : veil) {
        Set({{"Studio_3D", studio}, {"Scope", kFullFrame}});
        const hostkit::Image fullFrame = Render();
        for (const auto& corner : corners)
            EXPECT_NEAR(AlphaAt(fullFrame, corner[0], corner[1]), alpha, 1)
                << "Full Frame, Studio 3D " << studio << " at " << corner[0] << "," << corner[1];

        Set({{"Scope", kPerson}});
        const hostkit::Image person = Render();
        for (const auto& corner : corners)
            EXPECT_EQ(AlphaAt(person, corner[0], corner[1]), 0)
                << "Person, Studio 3D " << studio << " at " << corner[0] << "," << corner[1];
        // Beside the performer the shadow still adds coverage where the input has none.
        int shadowed = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                shadowed += (x < 24 || x >= 40 || y < 8 || y >= 28) && AlphaAt(person, x, y) > 0;
        EXPECT_GT(shadowed, 0) << "Person, Studio 3D " << studio;
    }
}

} // namespace
