// The main program against its straightforward form, kept here as the reference: the effect's
// glow as the luminance of the blurred straight colour, and the wrapper's inertia taps summed
// as each is read. Both programs draw a figure over a texture larger than the picture (so the
// reads clamp at its edge), with smooth analysis fields, in the default look's variant and in
// the variant with every wrapper stage on; they must agree within float rounding.
#include "support/EffectHeader.h"
#include "support/FloatTexture.h"
#include "support/GLSuiteTest.h"

#include "HostTextures.h"
#include "SyntheticDancer.h"
#include "effects/NegalumeShader.h"
#include "framework/ShaderAssembly.h"
#include "gpu/TextureUnits.h"
#include "sdk/ffglex/FFGLFBO.h"
#include "sdk/ffglex/FFGLShader.h"
#include "sdk/ffglqs/Plugin.h"

#include "support/GLReadback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using Settings = std::vector<std::pair<const char*, float>>;

const char* const kParameters[] = {
    "Palette",     "Invert",   "Glow",        "Contrast",     "Volume_3D", "Mix",
    "Motion_Mode", "Motion",   "Motion_Sens", "Motion_Decay", "Studio_3D", "Debris",
    "Collide",     "Ground",   "Material",    "Edge_Smooth",  "Inertia",   "Scope",
    "Mask_Source", "Luma_Key", "Render_Scale"};

// The previous forms, each replacing the text that now stands in its place.
const std::pair<const char*, const char*> kPreviousForms[] = {
    {"    float bl = blurLuma(uv, 10.0);\n", ""},
    {"    float bv = contrastF",
     "    vec3 b = blurR(uv, 10.0);\n    float bl = luma(b);\n    float bv = contrastF"},
    {"    vec2 ring[8];\n"
     "    for (int k = 1; k < 9; ++k) {\n"
     "        float a = 2.39996 * float(k);\n"
     "        float r = 0.04 * fxSqrt(float(k) / 8.0);\n"
     "        ring[k - 1] = inertiaD(uv0 + vec2(cos(a) * r * resolution.y / resolution.x, "
     "sin(a) * r));\n"
     "    }\n"
     "    for (int k = 0; k < 8; ++k)\n"
     "        Dm += ring[k];\n",
     "    for (int k = 1; k < 9; ++k) {\n"
     "        float a = 2.39996 * float(k);\n"
     "        float r = 0.04 * fxSqrt(float(k) / 8.0);\n"
     "        Dm += inertiaD(uv0 + vec2(cos(a) * r * resolution.y / resolution.x, sin(a) * r));\n"
     "    }\n"},
};

std::string Reference(std::string text) {
    for (const auto& [now, before] : kPreviousForms) {
        const size_t at = text.find(now);
        EXPECT_NE(at, std::string::npos) << "no longer in the program: " << now;
        if (at != std::string::npos)
            text.replace(at, std::string(now).size(), before);
    }
    return text;
}

// A smooth float field over the picture, on linear filtering like the analysis targets.
GLuint Field(int width, int height, float (*channel)(int, float, float)) {
    std::vector<float> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                rgba[(static_cast<size_t>(y) * width + x) * 4 + c] =
                    channel(c, (x + 0.5f) / width, (y + 0.5f) / height);
    return testing_support::FloatTexture(width, height, rgba, GL_LINEAR);
}

// A soft body in the middle: mask, its two blurs, and a luminance ramp.
float MaskChannel(int c, float u, float v) {
    const float d = std::hypot((u - 0.5f) * 1.6f, v - 0.5f);
    const float soft[3] = {0.02f, 0.08f, 0.2f};
    if (c == 3)
        return 0.3f + 0.5f * u;
    return std::clamp(0.5f - (d - 0.3f) / soft[c], 0.f, 1.f);
}
// Body velocity and spring displacement that turn over the picture, the displacement below
// the wrapper's limit of 0.02 so every tap counts.
float MotionChannel(int c, float u, float v) {
    const float turns[4] = {std::sin(5.f * u), std::cos(4.f * v), std::sin(3.f * (u + v)),
                            std::cos(6.f * u - 2.f * v)};
    return 0.012f * turns[c];
}
float RevealChannel(int, float u, float v) {
    return 0.5f + 0.5f * std::sin(9.f * u) * std::cos(7.f * v);
}

class MainEquivalence : public testing_support::GLSuiteTest {
protected:
    void SetUp() override {
        GLSuiteTest::SetUp();
        ASSERT_TRUE(input.Create(hostkit::DancerFrame(kWidth, kHeight, 0.6), 128, 64));
        textures = {{"maskField", fx::kMaskFieldUnit, Field(48, 27, MaskChannel)},
                    {"physField", fx::kPhysFieldUnit, Field(48, 27, MotionChannel)},
                    {"displacementField", fx::kDisplacementFieldUnit, Field(48, 27, MotionChannel)},
                    {"revealField", fx::kRevealFieldUnit, Field(kWidth, kHeight, RevealChannel)}};
        ASSERT_TRUE(target.Create(kWidth, kHeight, GL_RGBA32F));
    }
    void TearDown() override {
        for (const Binding& b : textures)
            glDeleteTextures(1, &b.texture);
        target.Release();
        input.Release();
        GLSuiteTest::TearDown();
    }

    std::vector<float> Draw(const std::string& text, const Settings& look) {
        std::string fragment = testing_support::kEffectHeader;
        for (const char* name : kParameters)
            fragment += std::string("uniform float ") + name + ";\n";
        ffglex::FFGLShader program;
        EXPECT_TRUE(program.Compile(ffglqs::Plugin::StandardVertexShader(), fragment + text));
        if (!program.IsReady())
            return {};
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, kWidth, kHeight);
        program.Use();
        program.SetIfPresent("maxUV", kWidth / 128.f, kHeight / 64.f);
        program.SetIfPresent("resolution", static_cast<float>(kWidth), static_cast<float>(kHeight));
        program.SetIfPresent("fieldTexel", 1.f / 48, 1.f / 27);
        program.SetIfPresent("time", 1.3f);
        program.SetIfPresent("inputTexture", 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, input.handle);
        for (const Binding& b : textures) {
            glActiveTexture(GL_TEXTURE0 + b.unit);
            glBindTexture(GL_TEXTURE_2D, b.texture);
            program.SetIfPresent(b.name, static_cast<int>(b.unit));
        }
        for (const auto& [name, value] : look)
            program.SetIfPresent(name, value);
        quad.Draw();
        for (const Binding& b : textures) {
            glActiveTexture(GL_TEXTURE0 + b.unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        program.FreeGLResources();
        return testing_support::ReadFloats(target);
    }

    // The largest difference between the shipped variant and its reference over the picture.
    float Compare(const fx::MainVariant& variant, const Settings& look) {
        fx::AssemblyInput assembly;
        assembly.effectSource = fx::kNegalumeShader;
        assembly.make3D = true;
        assembly.motionGroup = true;
        assembly.volumeParam = true;
        const std::string shipped =
            fx::MainVariantText(fx::AssembleEffect(assembly), variant).Text();
        const std::vector<float> want = Draw(Reference(shipped), look), got = Draw(shipped, look);
        EXPECT_EQ(got.size(), want.size());
        if (got.empty() || got.size() != want.size())
            return 1.f;
        const auto [low, high] = std::minmax_element(want.begin(), want.end());
        EXPECT_GT(*high - *low, 0.5f) << "the picture shows the figure";
        float worst = 0.f;
        for (size_t i = 0; i < want.size(); ++i)
            worst = std::max(worst, std::fabs(got[i] - want[i]));
        return worst;
    }

    struct Binding {
        const char* name;
        GLuint unit;
        GLuint texture;
    };

    static constexpr int kWidth = 96, kHeight = 54;
    hostkit::HostTexture input;
    std::vector<Binding> textures;
    ffglex::FFGLFBO target;
};

// Float rounding of the reordered sums only: far below one 8-bit step.
const float kRounding = 2e-5f;

TEST_F(MainEquivalence, DefaultVariantMatchesInEveryPalette) {
    fx::MainVariant variant;
    variant.inertia = fx::InertiaPath::Taps;
    for (const float palette : {0.f, 1.f, 2.f, 3.f}) {
        const Settings look = {{"Palette", palette}, {"Invert", 1.f}, {"Glow", 1.f},
                               {"Contrast", 0.5f},   {"Mix", 1.f},    {"Inertia", 1.5f}};
        EXPECT_LE(Compare(variant, look), kRounding) << "palette " << palette;
    }
}

TEST_F(MainEquivalence, EveryStageVariantMatches) {
    fx::MainVariant variant;
    variant.inertia = fx::InertiaPath::Taps;
    variant.studio3D = variant.reveal = variant.relief = true;
    const Settings look = {{"Palette", 2.f},    {"Invert", 1.f},     {"Glow", 0.8f},
                           {"Contrast", 0.7f},  {"Mix", 0.8f},       {"Inertia", 1.f},
                           {"Volume_3D", 0.5f}, {"Studio_3D", 0.7f}, {"Motion_Mode", 1.f},
                           {"Motion", 1.f},     {"Scope", 1.f},      {"Luma_Key", 0.12f}};
    EXPECT_LE(Compare(variant, look), kRounding);
}

} // namespace
