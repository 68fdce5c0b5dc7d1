// The reveal trail against its straightforward form, kept here as the reference: filtered reads
// at the texel centres where the pass now fetches the texels. Over 60 frames of a moving figure
// both run from the same previous frame and trail, so each frame's difference is its own.
#include "GLContext.h"
#include "HostTextures.h"
#include "SyntheticDancer.h"
#include "framework/FramePass.h"
#include "framework/shaders/PassShaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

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

TEST(TrailEquivalence, MatchesTheFilteredReadsOverAMovingFigure) {
    std::string error;
    std::unique_ptr<hostkit::GLContext> context = hostkit::GLContext::Create(&error);
    ASSERT_TRUE(context) << error;

    // An odd size, so no texel centre is a round number.
    const int width = 161, height = 91;
    ffglex::FFGLScreenQuad quad;
    ASSERT_TRUE(quad.Initialise());
    ffglex::FFGLShader reference, pass;
    ASSERT_TRUE(reference.Compile(fx::kPassThroughVertex, fx::FixedPass(kStraightforwardTrailFS)));
    ASSERT_TRUE(pass.Compile(fx::kPassThroughVertex, fx::FixedPass(fx::kRevealTrailFS)));
    ffglex::FFGLFBO trail, referenceOut, passOut;
    ASSERT_TRUE(trail.Create(width, height, GL_RGBA8) &&
                referenceOut.Create(width, height, GL_RGBA8) &&
                passOut.Create(width, height, GL_RGBA8));
    trail.Clear(0.f, 0.f, 0.f, 0.f);
    hostkit::HostTexture current, previous;
    ASSERT_TRUE(current.Create(hostkit::DancerFrame(width, height, 0.0)) &&
                previous.Create(hostkit::DancerFrame(width, height, 0.0)));

    // Channel r is the trail, g this frame's raw motion; in 8-bit steps.
    int worst[2] = {0, 0};
    long differing = 0, moving = 0;
    const double step = 1.0 / 30.0;
    for (int frameIndex = 1; frameIndex <= 60; ++frameIndex) {
        previous.Upload(hostkit::DancerFrame(width, height, (frameIndex - 1) * step));
        current.Upload(hostkit::DancerFrame(width, height, frameIndex * step));
        for (auto& [program, target] :
             {std::pair<ffglex::FFGLShader*, ffglex::FFGLFBO*>{&reference, &referenceOut},
              {&pass, &passOut}})
            fx::DrawPass(quad, *target, *program,
                         {{"curTex", current.handle},
                          {"prevTex", previous.handle},
                          {"histTex", trail.texture}},
                         [&](ffglex::FFGLShader& p) {
                             p.Set("texel", 1.f / width, 1.f / height);
                             p.Set("changeThreshold", 0.14f - 0.11f * 0.6f);
                             p.Set("decay", 0.92f);
                             p.Set("warm", 1.f);
                         });
        const std::vector<unsigned char> want = Read(referenceOut), got = Read(passOut);
        for (size_t at = 0; at < want.size(); at += 4) {
            moving += want[at + 1] > 0 ? 1 : 0;
            for (int c = 0; c < 2; ++c) {
                const int difference = std::abs(int(got[at + c]) - int(want[at + c]));
                worst[c] = std::max(worst[c], difference);
                differing += difference ? 1 : 0;
            }
        }
        std::swap(trail, referenceOut);
    }
    // The figure moved: the comparison covered pixels with motion in them.
    EXPECT_GT(moving, 60L * 200);
    // Measured: the raw motion the same on every pixel of every frame (no neighbour's change
    // crossed the threshold differently); the trail's weighted sum of the previous trail, read
    // at texel centres through the 8-bit filter, one step apart on about 50 of its 880,000
    // values.
    EXPECT_LE(worst[0], 1) << differing << " channel values differ";
    EXPECT_EQ(worst[1], 0) << differing << " channel values differ";
    EXPECT_LT(differing, 1000L);
    RecordProperty("largest difference, trail, 8-bit steps", worst[0]);
    RecordProperty("largest difference, raw motion, 8-bit steps", worst[1]);
}

} // namespace
