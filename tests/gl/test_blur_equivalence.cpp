// The mask field's blurs against their straightforward form, kept here as the reference:
// filtered reads at the texel centres where the passes now fetch the texels. Over 60 frames of
// a moving figure both blur the same mask, so each frame's difference is its own.
#include "GLContext.h"
#include "HostTextures.h"
#include "SyntheticDancer.h"
#include "framework/shaders/PassShaders.h"
#include "gpu/FramePass.h"

#include "support/GLReadback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kStraightforwardBlurFS[] = R"GLSL(uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;

void main()
{
    vec4 c = texture(src, uv);
    bool horizontal = passIndex < 0.5;
    // The large kernel's taps at 0 and one step either side fall on small-kernel taps.
    vec4 near[9];
    for (int i = -4; i <= 4; ++i)
        near[i + 4] = texture(src, uv + dir * float(i));
    float small = 0.0;
    float smallW = 0.0;
    for (int i = -4; i <= 4; ++i) {
        float w = exp(-float(i * i) / 8.0);
        vec4 s = near[i + 4];
        small += w * (horizontal ? s.r : s.g);
        smallW += w;
    }
    float large = 0.0;
    float largeW = 0.0;
    for (int i = -7; i <= 7; ++i) {
        float w = exp(-float(i * i) / 32.0);
        vec4 s = abs(i) <= 1 ? near[3 * i + 4] : texture(src, uv + dir * float(i) * 3.0);
        large += w * (horizontal ? s.r : s.b);
        largeW += w;
    }
    fragColor = vec4(c.r, small / smallW, large / largeW, c.a);
}
)GLSL";

TEST(BlurEquivalence, MatchesTheFilteredReadsOverAMovingFigure) {
    std::string error;
    std::unique_ptr<hostkit::GLContext> context = hostkit::GLContext::Create(&error);
    ASSERT_TRUE(context) << error;

    // The 480 x 120 field of a 320 x 80 output; the figure sways and swings its arms.
    const int width = 320, height = 80;
    const int fieldWidth = 480, fieldHeight = 120;
    ffglex::FFGLScreenQuad quad;
    ASSERT_TRUE(quad.Initialise());
    ffglex::FFGLShader maskProgram, reference, pass;
    // The blur pass takes its direction from passIndex; the reference reads dir.
    struct MaskInputs : ffglex::ProgramInputs {
        ffglex::Sampler inputTexture{this, "inputTexture", 0};
    } const maskInputs;
    struct MaskUniforms : ffglex::ProgramUniforms {
        ffglex::Vec2Uniform maxUV{this, "maxUV"};
        ffglex::Vec2Uniform fieldTexel{this, "fieldTexel"};
        ffglex::FloatUniform maskMode{this, "maskMode"};
        ffglex::FloatUniform lumaKey{this, "lumaKey"};
    } const maskUniforms;
    struct BlurInputs : ffglex::ProgramInputs {
        ffglex::Sampler src{this, "src", 0};
    } const blurInputs;
    struct BlurUniforms : ffglex::ProgramUniforms {
        ffglex::Vec2Uniform dir{this, "dir", true};
        ffglex::FloatUniform passIndex{this, "passIndex", true};
    } const blurUniforms;
    const ffglex::ProgramTable maskTable = {&maskInputs, &maskUniforms};
    const ffglex::ProgramTable blurTable = {&blurInputs, &blurUniforms};
    ASSERT_TRUE(
        maskProgram.Compile(fx::PassSources("MaskPass", fx::FixedPass(fx::kMaskFS), maskTable)));
    ASSERT_TRUE(reference.Compile(
        fx::PassSources("ReferenceBlur", fx::FixedPass(kStraightforwardBlurFS), blurTable)));
    ASSERT_TRUE(pass.Compile(fx::PassSources("BlurPass", fx::FixedPass(fx::kBlurFS), blurTable)));
    ffglex::FFGLFBO mask, referenceBlur, referenceOut, passBlur, passOut;
    for (ffglex::FFGLFBO* target : {&mask, &referenceBlur, &referenceOut, &passBlur, &passOut})
        ASSERT_TRUE(target->Create(fieldWidth, fieldHeight, GL_RGBA16F));
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(hostkit::DancerFrame(width, height, 0.0)));

    const float texelX = 1.f / fieldWidth, texelY = 1.f / fieldHeight;
    // Per channel over all frames: the largest difference, and the largest difference in units
    // of the 16-bit spacing at the frame's largest value of the channel.
    const char* kChannels[4] = {"mask", "small blur", "large blur", "luminance"};
    float worstDifference[4] = {}, worstSteps[4] = {};
    for (int frameIndex = 0; frameIndex < 60; ++frameIndex) {
        input.Upload(hostkit::DancerFrame(width, height, frameIndex / 30.0));
        fx::DrawPass(quad, mask, maskProgram, {{maskInputs.inputTexture, input.handle}},
                     [&](ffglex::FFGLShader& p) {
                         p.Set(maskUniforms.maxUV, 1.f, 1.f);
                         p.Set(maskUniforms.fieldTexel, texelX, texelY);
                         p.Set(maskUniforms.maskMode, 0.f);
                         p.Set(maskUniforms.lumaKey, 0.12f);
                     });
        for (ffglex::FFGLShader* program : {&reference, &pass}) {
            ffglex::FFGLFBO& between = program == &pass ? passBlur : referenceBlur;
            ffglex::FFGLFBO& out = program == &pass ? passOut : referenceOut;
            fx::DrawPass(quad, between, *program, {{blurInputs.src, mask.texture}},
                         [&](ffglex::FFGLShader& p) {
                             p.Set(blurUniforms.dir, texelX, 0.f);
                             p.Set(blurUniforms.passIndex, 0.f);
                         });
            fx::DrawPass(quad, out, *program, {{blurInputs.src, between.texture}},
                         [&](ffglex::FFGLShader& p) {
                             p.Set(blurUniforms.dir, 0.f, texelY);
                             p.Set(blurUniforms.passIndex, 1.f);
                         });
        }
        const std::vector<float> want = testing_support::ReadFloats(referenceOut),
                                 got = testing_support::ReadFloats(passOut);
        float largest[4] = {}, worst[4] = {};
        for (size_t at = 0; at < want.size(); at += 4) {
            for (int c = 0; c < 4; ++c) {
                largest[c] = std::max(largest[c], std::fabs(want[at + c]));
                worst[c] = std::max(worst[c], std::fabs(got[at + c] - want[at + c]));
            }
        }
        ASSERT_GT(largest[1], 0.5f) << "the figure is in the field";
        for (int c = 0; c < 4; ++c) {
            worstDifference[c] = std::max(worstDifference[c], worst[c]);
            worstSteps[c] =
                std::max(worstSteps[c], worst[c] / testing_support::HalfUlp(largest[c]));
        }
    }
    // Float rounding: at most the last stored bit of the field's largest value (measured: one
    // step in each blurred channel, 60 frames). The luminance passes through both blurs, which
    // move it between channels; the reference's filtered read of it at the texel centre is off
    // by up to two steps (measured) from the texel itself.
    const float allowedSteps[4] = {1.f, 1.f, 1.f, 2.f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_LE(worstSteps[c], allowedSteps[c]) << kChannels[c] << ": " << worstDifference[c];
        RecordProperty(std::string("largest difference, ") + kChannels[c],
                       std::to_string(worstDifference[c]));
    }
}

} // namespace
