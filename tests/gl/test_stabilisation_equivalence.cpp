// The input stabiliser and the reveal trail against their straightforward forms, kept here as
// the reference: filtered reads at texel centres where the passes now fetch texels, and the
// trail measuring each neighbour's change itself where it now counts the stabiliser's changed
// pixels. Over 60 frames of a moving figure both run from the same previous frame and trail,
// so each frame's difference is its own.
#include "GLContext.h"
#include "HostTextures.h"
#include "SyntheticDancer.h"
#include "framework/shaders/PassShaders.h"
#include "gpu/FramePass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kStraightforwardStabiliseFS[] = R"GLSL(uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float newShare;
uniform float warm;

void main()
{
    vec4 c = texture(inputTexture, uv);
    vec4 p = texture(prevTex, uv);
    float k = fxStabiliseShare(newShare, abs(c.a - p.a), 0.1, 0.45);
    float as = warm > 0.5 ? mix(p.a, c.a, k) : c.a;
    vec3 rgb = vec3(0.0);
    if (c.a > 0.02)
        rgb = c.rgb / c.a;
    else if (p.a > 0.001)
        rgb = p.rgb / p.a;
    fragColor = fxFinite(vec4(rgb * as, as));
}
)GLSL";

const char kStraightforwardTrailFS[] = R"GLSL(uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float changeThreshold;
uniform float decay;
uniform float warm;

void main()
{
    float n = 0.0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            vec2 q = uv + vec2(float(i), float(j)) * texel;
            vec4 c = texture(curTex, q);
            vec4 p = texture(prevTex, q);
            float change = max(abs(luma(c.rgb) - luma(p.rgb)), abs(c.a - p.a) * 0.8);
            n += change >= changeThreshold ? 1.0 : 0.0;
        }
    }
    float raw = smoothstep(2.5, 5.0, n) * warm;
    float hb = 0.5 * texture(histTex, uv).r +
               0.125 * (texture(histTex, uv + vec2(2.0 * texel.x, 0.0)).r +
                        texture(histTex, uv - vec2(2.0 * texel.x, 0.0)).r +
                        texture(histTex, uv + vec2(0.0, 2.0 * texel.y)).r +
                        texture(histTex, uv - vec2(0.0, 2.0 * texel.y)).r);
    float h = max(raw, hb * decay);
    fragColor = fxFinite(vec4(h, raw, 0.0, 1.0));
}
)GLSL";

std::vector<unsigned char> Read(const ffglex::FFGLFBO& target) {
    std::vector<unsigned char> data(static_cast<size_t>(target.width) * target.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return data;
}

// Largest difference per channel in 8-bit steps, and how many channel values differ.
struct Difference {
    int worst[4] = {0, 0, 0, 0};
    long differing = 0;

    void Add(const std::vector<unsigned char>& want, const std::vector<unsigned char>& got,
             int channels) {
        for (size_t at = 0; at < want.size(); at += 4)
            for (int c = 0; c < channels; ++c) {
                const int difference = std::abs(int(got[at + c]) - int(want[at + c]));
                worst[c] = std::max(worst[c], difference);
                differing += difference ? 1 : 0;
            }
    }
    int Worst() const { return *std::max_element(worst, worst + 4); }
};

struct InputCase {
    const char* name;
    bool texels;      // the stabiliser's variant for an input of the target's size
    int textureScale; // the input texture's size over the target's, in percent
};

class StabilisationEquivalence : public ::testing::TestWithParam<InputCase> {};

TEST_P(StabilisationEquivalence, MatchesTheStraightforwardPassesOverAMovingFigure) {
    const InputCase& input = GetParam();
    std::string error;
    std::unique_ptr<hostkit::GLContext> context = hostkit::GLContext::Create(&error);
    ASSERT_TRUE(context) << error;

    // An odd size, so no texel centre is a round number.
    const int width = 161, height = 91;
    const int inputWidth = width * input.textureScale / 100;
    const int inputHeight = height * input.textureScale / 100;
    ffglex::FFGLScreenQuad quad;
    ASSERT_TRUE(quad.Initialise());
    ffglex::FFGLShader referenceStabilise, stabilise, referenceTrail, trailPass;
    // The reference trail finds the changed pixels itself; the pass reads them.
    struct StabiliseInputs : ffglex::ProgramInputs {
        ffglex::Sampler inputTexture{this, "inputTexture", 0};
        ffglex::Sampler prevTex{this, "prevTex", 1};
    } const si;
    struct StabiliseUniforms : ffglex::ProgramUniforms {
        ffglex::FloatUniform newShare{this, "newShare"};
        ffglex::FloatUniform warm{this, "warm"};
        ffglex::FloatUniform changeThreshold{this, "changeThreshold"};
        ffglex::Vec2Uniform maxUV{this, "maxUV", true};
    } const su;
    struct TrailInputs : ffglex::ProgramInputs {
        ffglex::Sampler curTex{this, "curTex", 0, true};
        ffglex::Sampler prevTex{this, "prevTex", 1, true};
        ffglex::Sampler histTex{this, "histTex", 2};
        ffglex::Sampler changedTex{this, "changedTex", 3, true};
    } const ti;
    struct TrailUniforms : ffglex::ProgramUniforms {
        ffglex::Vec2Uniform texel{this, "texel", true};
        ffglex::FloatUniform changeThreshold{this, "changeThreshold", true};
        ffglex::FloatUniform decay{this, "decay"};
        ffglex::FloatUniform warm{this, "warm"};
    } const tu;
    const ffglex::ProgramTable stabiliseTable = {&si, &su};
    const ffglex::ProgramTable trailTable = {&ti, &tu};
    ASSERT_TRUE(referenceStabilise.Compile(fx::PassSources(
        "ReferenceStabilise", fx::FixedPass(kStraightforwardStabiliseFS), stabiliseTable)));
    ASSERT_TRUE(stabilise.Compile(fx::PassSources(
        "InputStabilisePass",
        fx::FixedPass((input.texels ? std::string(fx::kInputTexelsDefine) : std::string()) +
                      fx::kInputStabiliseFS),
        stabiliseTable)));
    ASSERT_TRUE(referenceTrail.Compile(
        fx::PassSources("ReferenceTrail", fx::FixedPass(kStraightforwardTrailFS), trailTable)));
    ASSERT_TRUE(trailPass.Compile(
        fx::PassSources("RevealTrailPass", fx::FixedPass(fx::kRevealTrailFS), trailTable)));
    ffglex::FFGLFBO previous, current, referenceCurrent, changed, trail, referenceTrailOut,
        trailOut;
    ASSERT_TRUE(previous.Create(width, height, GL_RGBA8) &&
                current.Create(width, height, GL_RGBA8) &&
                referenceCurrent.Create(width, height, GL_RGBA8) &&
                changed.Create(width, height, GL_R8) && trail.Create(width, height, GL_RGBA8) &&
                referenceTrailOut.Create(width, height, GL_RGBA8) &&
                trailOut.Create(width, height, GL_RGBA8));
    fx::DualTarget withChanges;
    ASSERT_TRUE(withChanges.Create(current, changed));
    previous.Clear(0.f, 0.f, 0.f, 0.f);
    trail.Clear(0.f, 0.f, 0.f, 0.f);
    hostkit::HostTexture picture;
    ASSERT_TRUE(picture.Create(hostkit::DancerFrame(inputWidth, inputHeight, 0.0)));

    const float changeThreshold = 0.14f - 0.11f * 0.6f;
    Difference stabilised, trailed;
    long moving = 0;
    const double step = 1.0 / 30.0;
    for (int frameIndex = 1; frameIndex <= 60; ++frameIndex) {
        picture.Upload(hostkit::DancerFrame(inputWidth, inputHeight, frameIndex * step));
        const auto stabiliseUniforms = [&](ffglex::FFGLShader& p) {
            p.Set(su.maxUV, 1.f, 1.f); // the whole texture is the picture
            p.Set(su.newShare, 0.35f);
            p.Set(su.warm, frameIndex > 1 ? 1.f : 0.f);
            p.Set(su.changeThreshold, changeThreshold);
        };
        fx::DrawPass(quad, referenceCurrent, referenceStabilise,
                     {{si.inputTexture, picture.handle}, {si.prevTex, previous.texture}},
                     stabiliseUniforms);
        fx::DrawPass(quad, withChanges, stabilise,
                     {{si.inputTexture, picture.handle}, {si.prevTex, previous.texture}},
                     stabiliseUniforms);
        stabilised.Add(Read(referenceCurrent), Read(current), 4);

        // Both trails see the same pair of frames: this one as stabilised and the previous.
        const auto trailUniforms = [&](ffglex::FFGLShader& p) {
            p.Set(tu.texel, 1.f / width, 1.f / height);
            p.Set(tu.changeThreshold, changeThreshold);
            p.Set(tu.decay, 0.92f);
            p.Set(tu.warm, 1.f);
        };
        fx::DrawPass(quad, referenceTrailOut, referenceTrail,
                     {{ti.curTex, current.texture},
                      {ti.prevTex, previous.texture},
                      {ti.histTex, trail.texture}},
                     trailUniforms);
        fx::DrawPass(quad, trailOut, trailPass,
                     {{ti.changedTex, changed.texture}, {ti.histTex, trail.texture}},
                     trailUniforms);
        const std::vector<unsigned char> want = Read(referenceTrailOut);
        for (size_t at = 0; at < want.size(); at += 4)
            moving += want[at + 1] > 0 ? 1 : 0;
        trailed.Add(want, Read(trailOut), 2);

        std::swap(previous, current);
        ASSERT_TRUE(withChanges.Create(current, changed));
        std::swap(trail, referenceTrailOut);
    }
    withChanges.Release();
    // The figure moved: the comparison covered pixels with motion in them.
    EXPECT_GT(moving, 60L * 200);
    // Measured, in both cases: the stabilised frame byte-identical (its filtered reads were
    // texel centres of 8-bit textures, or the input read is unchanged); the raw motion the same
    // on every pixel (the stabiliser flags exactly the pixels the trail measured as changed);
    // the trail's weighted sum of the previous trail, read at texel centres through the 8-bit
    // filter, one step apart on 70 and 80 of its 880,000 values.
    EXPECT_EQ(stabilised.Worst(), 0) << stabilised.differing << " stabilised values differ";
    EXPECT_LE(trailed.worst[0], 1) << trailed.differing << " trail values differ";
    EXPECT_EQ(trailed.worst[1], 0) << trailed.differing << " trail values differ";
    EXPECT_LT(trailed.differing, 1000L);
    RecordProperty("stabilised values differing", static_cast<int>(stabilised.differing));
    RecordProperty("trail values differing", static_cast<int>(trailed.differing));
}

INSTANTIATE_TEST_SUITE_P(Inputs, StabilisationEquivalence,
                         ::testing::Values(InputCase{"TargetSize", true, 100},
                                           InputCase{"Larger", false, 150}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
