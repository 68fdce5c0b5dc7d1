// The invert-and-glow look through the shipped module, on a float host framebuffer, compared
// with values computed here from the effect's formulas and the 8-bit values the host uploads.
#include "support/ModuleFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using testing_support::ModuleTest;
using testing_support::SolidImage;

namespace {

using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

const int kWidth = 32, kHeight = 4;
const float kIceBlue = 0, kMagenta = 1, kFire = 2, kMono = 3;

// The target is float and every expectation starts from the uploaded bytes, so only GPU float
// arithmetic remains: a quarter of one 8-bit step, so an input misread by one step still fails.
const float kTol = 1e-3f;

// The uploaded pixel: premultiplied bytes as floats, and its straight colour.
struct Source {
    Vec4 pm;
    Vec3 straight;
    float Luma() const {
        return 0.299f * straight[0] + 0.587f * straight[1] + 0.114f * straight[2];
    }
};

Source Decode(const hostkit::Image& image, int x = 0) {
    Source s;
    for (int c = 0; c < 4; ++c)
        s.pm[c] = image.rgba[static_cast<size_t>(x) * 4 + c] / 255.f;
    for (int c = 0; c < 3; ++c)
        s.straight[c] = s.pm[3] > 1e-4f ? s.pm[c] / s.pm[3] : 0.f;
    return s;
}

float Smoothstep(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

Vec3 Mix(const Vec3& a, const Vec3& b, float t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

Vec3 Grad4(float t, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    float s = 3.f * std::clamp(t, 0.f, 1.f);
    return s < 1.f ? Mix(a, b, s) : s < 2.f ? Mix(b, c, s - 1.f) : Mix(c, d, s - 2.f);
}

Vec3 FireAt(float t) {
    return Grad4(t, {0.15f, 0.f, 0.f}, {0.8f, 0.1f, 0.f}, {1.f, 0.7f, 0.1f}, {1.f, 1.f, 0.85f});
}

// Opaque output of a straight colour, as the finish leaves it at Mix 1.
Vec4 Opaque(const Vec3& c) {
    return {std::min(c[0], 1.f), std::min(c[1], 1.f), std::min(c[2], 1.f), 1.f};
}

hostkit::Image Grey(float level) {
    return SolidImage(kWidth, kHeight, level, level, level, 1.f);
}

class NegalumeLook : public ModuleTest {
protected:
    void SetUp() override {
        LoadModule(testing_support::ShippedModulePath());
        instance = host->Instantiate(kWidth, kHeight);
        ASSERT_NE(instance, nullptr);
        ASSERT_TRUE(target.Create(kWidth, kHeight, GL_RGBA32F));
    }
    void TearDown() override {
        if (instance) {
            EXPECT_TRUE(host->Deinstantiate(instance));
        }
        target.Release();
        ModuleTest::TearDown();
    }

    void Set(const std::vector<std::pair<const char*, float>>& values) {
        for (const auto& [name, value] : values)
            ASSERT_TRUE(host->SetParameter(instance, ParamIndex(name), value)) << name;
    }

    std::vector<float> Render(const hostkit::Image& image) {
        hostkit::HostTexture input;
        EXPECT_TRUE(input.Create(image));
        EXPECT_TRUE(host->SetTime(instance, frameIndex++ / 60.0));
        EXPECT_TRUE(host->Process(instance, &input, target));
        return target.ReadFloat();
    }

    // Largest channel difference from `expected` over the pixels in columns [x0, x1).
    static float MaxDiff(const std::vector<float>& px, const Vec4& expected, int x0 = 0,
                         int x1 = kWidth) {
        float worst = 0.f;
        for (int y = 0; y < kHeight; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 4; ++c)
                    worst = std::max(
                        worst,
                        std::fabs(px[(static_cast<size_t>(y) * kWidth + x) * 4 + c] - expected[c]));
        return worst;
    }

    static std::string Show(const std::vector<float>& px) {
        return "got (" + std::to_string(px[0]) + ", " + std::to_string(px[1]) + ", " +
               std::to_string(px[2]) + ", " + std::to_string(px[3]) + ")";
    }

    void* instance = nullptr;
    hostkit::HostFramebuffer target;
    int frameIndex = 0;
};

TEST_F(NegalumeLook, MonoToneFollowsInvert) {
    Set({{"Palette", kMono}, {"Contrast", 0}, {"Glow", 0}});
    struct Case {
        Vec3 colour;
        float invert;
    };
    const Case cases[] = {
        {{0.2f, 0.2f, 0.2f}, 1},    {{0.5f, 0.5f, 0.5f}, 1},    {{0.9f, 0.9f, 0.9f}, 1},
        {{0.9f, 0.3f, 0.1f}, 1},    {{0.1f, 0.6f, 0.8f}, 1},    {{0.9f, 0.3f, 0.1f}, 0},
        {{0.9f, 0.3f, 0.1f}, 0.5f}, {{0.1f, 0.1f, 0.1f}, 0.5f},
    };
    for (const Case& c : cases) {
        Set({{"Invert", c.invert}});
        hostkit::Image image =
            SolidImage(kWidth, kHeight, c.colour[0], c.colour[1], c.colour[2], 1);
        float L = Decode(image).Luma();
        // Invert blends the plain luminance into the grey negative; at 0.5 every pixel is mid-grey.
        float v = c.invert == 1 ? 1 - L : c.invert == 0 ? L : 0.5f;
        std::vector<float> px = Render(image);
        EXPECT_LT(MaxDiff(px, {v, v, v, 1}), kTol)
            << c.colour[0] << "," << c.colour[1] << "," << c.colour[2] << " invert " << c.invert
            << " want " << v << " " << Show(px);
    }
}

TEST_F(NegalumeLook, FullContrastCutsAtOneThirdAndTwoThirds) {
    Set({{"Palette", kMono}, {"Invert", 0}, {"Contrast", 1}, {"Glow", 0}});
    for (float grey : {0.1f, 0.3f, 0.34f, 0.4f, 0.5f, 0.6f, 0.66f, 0.7f, 0.95f}) {
        hostkit::Image image = Grey(grey);
        float L = Decode(image).Luma();
        // Slope 3 through mid-grey: 0 up to 1/3, 1 from 2/3.
        float v = std::clamp(3 * L - 1, 0.f, 1.f);
        std::vector<float> px = Render(image);
        EXPECT_LT(MaxDiff(px, {v, v, v, 1}), kTol) << grey << " want " << v << " " << Show(px);
    }
}

TEST_F(NegalumeLook, PalettesTurnToneIntoColour) {
    Set({{"Glow", 0}});
    struct Case {
        const char* what;
        float palette, grey, invert, contrast;
        Vec3 colour;
    };
    // Tones 0 and 1 come from black or white at full contrast, 1/3 and 2/3 from the greys
    // 85/255 and 170/255 without contrast, 0.5 from Invert 0.5.
    const float third = 85 / 255.f, twoThirds = 170 / 255.f;
    const Vec3 ice8 = {0.103f, 0.218f, 0.414f}, ice9 = {0.146f, 0.335f, 0.603f};
    const float midTone = 150 / 255.f; // tone 0.588: 0.824 of the way from entry 8 to 9
    const Case cases[] = {
        {"ice tone 0", kIceBlue, 0, 0, 1, {0.001f, 0.007f, 0.013f}},
        {"ice tone 1", kIceBlue, 1, 0, 1, {0.802f, 0.906f, 0.976f}},
        {"ice inverted black", kIceBlue, 0, 1, 1, {0.802f, 0.906f, 0.976f}},
        {"ice mid", kIceBlue, midTone, 0, 0, Mix(ice8, ice9, 15 * midTone - 8)},
        {"magenta tone 0", kMagenta, 0, 0, 1, {0.1f, 0.f, 0.15f}},
        {"magenta 1/3", kMagenta, third, 0, 0, {0.6f, 0.05f, 0.55f}},
        {"magenta 0.5", kMagenta, 0.3f, 0.5f, 0, {0.8f, 0.225f, 0.725f}},
        {"magenta tone 1", kMagenta, 1, 0, 1, {1.f, 0.95f, 1.f}},
        {"fire tone 0", kFire, 1, 1, 1, {0.15f, 0.f, 0.f}},
        {"fire 2/3", kFire, twoThirds, 0, 0, {1.f, 0.7f, 0.1f}},
        {"fire 0.5", kFire, 0.8f, 0.5f, 0, {0.9f, 0.4f, 0.05f}},
        {"fire 0.1", kFire, 0.1f, 0, 0, FireAt(26 / 255.f)},
    };
    for (const Case& c : cases) {
        Set({{"Palette", c.palette}, {"Invert", c.invert}, {"Contrast", c.contrast}});
        std::vector<float> px = Render(Grey(c.grey));
        EXPECT_LT(MaxDiff(px, Opaque(c.colour)), kTol) << c.what << " " << Show(px);
    }
}

// A uniform picture blurs to itself, so the glow's tone is the pixel's own. The finish clips
// the brightened colour before Mix blends it with the source.
TEST_F(NegalumeLook, GlowScalesThePaletteColourByTheBlurredTone) {
    Set({{"Invert", 0}, {"Contrast", 0}});
    struct Case {
        float palette;
        int grey; // byte
        float glow, mix;
    };
    const Case cases[] = {
        {kMono, 102, 1, 1},    // tone 0.4: no glow up to 0.5
        {kMono, 153, 1, 1},    // tone 0.6
        {kMono, 179, 0.5f, 1}, // half the glow
        {kMono, 230, 1, 1},    // clipped to 1
        {kMono, 230, 1, 0.5f}, // clipped, then half the source
        {kFire, 170, 1, 1},    // red clipped, green and blue brightened
        {kFire, 200, 0, 1},
    };
    for (const Case& c : cases) {
        Set({{"Palette", c.palette}, {"Glow", c.glow}, {"Mix", c.mix}});
        float v = c.grey / 255.f;
        Vec3 base = c.palette == kMono ? Vec3{v, v, v} : FireAt(v);
        float gain = 1 + Smoothstep(0.5f, 1, v) * c.glow * 0.8f;
        Vec3 lit;
        for (int k = 0; k < 3; ++k)
            lit[k] = std::min(base[k] * gain, 1.f);
        std::vector<float> px = Render(Grey(v));
        EXPECT_LT(MaxDiff(px, Opaque(Mix({v, v, v}, lit, c.mix))), kTol)
            << "palette " << c.palette << " grey " << c.grey << " glow " << c.glow << " mix "
            << c.mix << " " << Show(px);
    }
}

TEST_F(NegalumeLook, MixBlendsTheNegativeWithTheSource) {
    Set({{"Palette", kMono}, {"Invert", 1}, {"Contrast", 0}, {"Glow", 0}});
    struct Case {
        Vec4 colour; // straight rgb, alpha
        float mix;
    };
    const Case cases[] = {
        {{0.9f, 0.3f, 0.1f, 1}, 0},    {{0.8f, 0.4f, 0.2f, 0.5f}, 0},
        {{0.9f, 0.3f, 0.1f, 1}, 0.5f}, {{0.8f, 0.4f, 0.2f, 0.5f}, 0.5f},
        {{0.8f, 0.4f, 0.2f, 0.5f}, 1},
    };
    for (const Case& c : cases) {
        Set({{"Mix", c.mix}});
        hostkit::Image image =
            SolidImage(kWidth, kHeight, c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
        Source s = Decode(image);
        float v = 1 - s.Luma();
        Vec3 blended = Mix(s.straight, {v, v, v}, c.mix);
        float a = s.pm[3];
        Vec4 expected = {blended[0] * a, blended[1] * a, blended[2] * a, a};
        std::vector<float> px = Render(image);
        EXPECT_LT(MaxDiff(px, expected), kTol)
            << "alpha " << c.colour[3] << " mix " << c.mix << " " << Show(px);
        if (c.mix == 0) {
            EXPECT_LT(MaxDiff(px, s.pm), kTol) << "the source itself " << Show(px);
        }
    }
}

TEST_F(NegalumeLook, CoverageIsTheSourceAlpha) {
    // Left half semi-transparent, right half fully transparent; default look, glow included.
    hostkit::Image image = SolidImage(kWidth, kHeight, 0.8f, 0.4f, 0.2f, 0.5f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = kWidth / 2; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c)
                image.rgba[(static_cast<size_t>(y) * kWidth + x) * 4 + c] = 0;
    const float alpha = Decode(image).pm[3];
    for (float mix : {1.f, 0.5f}) {
        Set({{"Mix", mix}});
        std::vector<float> px = Render(image);
        EXPECT_LT(MaxDiff(px, {0, 0, 0, 0}, kWidth / 2, kWidth), 1e-6f) << mix;
        float alphaError = 0.f, aboveAlpha = 0.f;
        for (size_t i = 0; i < px.size(); i += 4) {
            if (static_cast<int>(i / 4) % kWidth >= kWidth / 2)
                continue;
            alphaError = std::max(alphaError, std::fabs(px[i + 3] - alpha));
            for (int c = 0; c < 3; ++c)
                aboveAlpha = std::max(aboveAlpha, px[i + c] - px[i + 3]);
        }
        EXPECT_LT(alphaError, kTol) << mix;
        EXPECT_LE(aboveAlpha, 0.f) << "premultiplied colour above alpha, mix " << mix;
    }
}

// Relighting needs relief: a horizontal ramp with a bright block in it.
hostkit::Image Relief() {
    hostkit::Image image = Grey(0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            bool block = x >= kWidth / 4 && x < kWidth / 2 && y >= 1 && y < kHeight - 1;
            auto level = static_cast<uint8_t>(block ? 240 : 20 + 6 * x);
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            p[0] = p[1] = p[2] = level;
        }
    return image;
}

TEST_F(NegalumeLook, RelightingStaysOffUpToOneThousandth) {
    hostkit::Image image = Relief();
    for (const char* amount : {"Volume_3D", "Studio_3D"}) {
        for (int i = 0; i < 3; ++i)
            Render(image);
        Set({{amount, 0}});
        std::vector<float> off = Render(image);
        Set({{amount, 0.001f}});
        std::vector<float> threshold = Render(image);
        Set({{amount, 0}});
        EXPECT_EQ(Render(image), off) << amount << ": the still picture renders the same twice";
        EXPECT_EQ(threshold, off) << amount;
        Set({{amount, 0.8f}});
        std::vector<float> on = Render(image);
        float change = 0.f;
        for (size_t i = 0; i < on.size(); ++i)
            change = std::max(change, std::fabs(on[i] - off[i]));
        EXPECT_GT(change, 0.02f) << amount;
        Set({{amount, 0}});
    }
}

// With Scope "Person" and a luma key above every pixel there is no person, so the relief has
// nothing to bend and relights by nothing: Volume_3D on draws with the relief's main program,
// which must give exactly the pixels of the one that leaves the relief out.
TEST_F(NegalumeLook, ReliefProgramDrawsWhatTheIdleReliefProgramDrawsWhereThereIsNothingToBend) {
    hostkit::Image image = Relief();
    Set({{"Scope", 1}, {"Mask_Source", 1}, {"Luma_Key", 1}});
    for (int i = 0; i < 3; ++i)
        Render(image);
    const std::vector<float> idle = Render(image);
    ASSERT_EQ(Render(image), idle) << "the still picture renders the same twice";
    Set({{"Volume_3D", 0.8f}});
    // The first frame stands in with the general program while the relief's variant is built.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Render(image), idle) << i;
}

// On a still picture the reveal field stays 0, so the reveal shows the input in proportion
// to Motion.
TEST_F(NegalumeLook, MotionRevealShowsTheStillInput) {
    hostkit::Image image = SolidImage(kWidth, kHeight, 0.9f, 0.3f, 0.1f, 1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = kWidth / 2; x < kWidth; ++x) {
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            p[0] = 30;
            p[1] = 77;
            p[2] = 107;
            p[3] = 153;
        }
    const Source left = Decode(image), right = Decode(image, kWidth - 1);
    Render(image);
    const std::vector<float> effect = Render(image);
    ASSERT_GT(MaxDiff(effect, left.pm, 0, kWidth / 2), 0.1f) << "the effect must differ";

    Set({{"Motion_Mode", 1}});
    struct Case {
        float motion, effectWeight;
    };
    for (Case c : {Case{1, 0}, Case{0.25f, 0.75f}}) {
        Set({{"Motion", c.motion}});
        std::vector<float> px;
        for (int i = 0; i < 4; ++i)
            px = Render(image);
        float worst = 0.f;
        for (size_t i = 0; i < px.size(); ++i) {
            const Source& s = static_cast<int>(i / 4) % kWidth < kWidth / 2 ? left : right;
            float want = s.pm[i % 4] + (effect[i] - s.pm[i % 4]) * c.effectWeight;
            worst = std::max(worst, std::fabs(px[i] - want));
        }
        EXPECT_LT(worst, kTol) << "motion " << c.motion << " " << Show(px);
    }
}

} // namespace

namespace {

// The picture fills the lower-left quarter of a texture whose unused part is white. The glow's
// blur taps reach past the picture's edges and must repeat the edge, not blend in the white:
// a uniform mid grey then gets no glow anywhere.
TEST_F(NegalumeLook, BlurTapsStayInsideALargerInputTexture) {
    Set({{"Palette", kMono}, {"Invert", 0}, {"Contrast", 0}, {"Glow", 1}});
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(SolidImage(2 * kWidth, 2 * kHeight, 1.f, 1.f, 1.f, 1.f)));
    input.width = kWidth;
    input.height = kHeight;
    input.Upload(Grey(0.5f));
    ASSERT_TRUE(host->Process(instance, &input, target));
    const float v = 128 / 255.f;
    const float lit = v + v * Smoothstep(0.5f, 1, v) * 0.8f;
    EXPECT_LT(MaxDiff(target.ReadFloat(), {lit, lit, lit, 1.f}), kTol);
}

} // namespace
