// What the temporal passes write into the targets they read again next frame goes through
// fxFinite: evaluated on the GPU, a component that is not finite comes out as 0, one beyond
// the half-float range at its edge, and every other value unchanged.
#include "GLContext.h"

#include "framework/shaders/PassShaders.h"
#include "sdk/ffglex/FFGLFBO.h"
#include "sdk/ffglex/FFGLScreenQuad.h"
#include "sdk/ffglex/FFGLShader.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// Puts one value per case into a one-row float texture, draws it through a fragment shader that
// applies fxFinite, and reads the row back to compare exactly with the expected values. Source and
// target are both 32-bit float, so a clamp or a zero in the result comes from the shader and not
// from storage.
TEST(FeedbackGuard, NonFiniteComponentsBecomeZeroAndFiniteOnesStayWithinHalfFloats) {
    std::string error;
    auto context = hostkit::GLContext::Create(&error);
    ASSERT_TRUE(context) << error;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Overflow and infinity part ways here: 1e30 is finite and clamps to 65504, the largest half
    // float, while infinity becomes 0. 1e-30 is too small for a half float yet must come through
    // unchanged.
    const struct {
        float in, out;
    } cases[] = {{nan, 0.f},       {-nan, 0.f},          {inf, 0.f},         {-inf, 0.f},
                 {1e30f, 65504.f}, {-70000.f, -65504.f}, {65504.f, 65504.f}, {-3.25f, -3.25f},
                 {0.5f, 0.5f},     {1e-30f, 1e-30f},     {0.f, 0.f},         {1.f, 1.f}};
    const int n = sizeof cases / sizeof cases[0];
    std::vector<float> texels;
    for (const auto& c : cases)
        texels.insert(texels.end(), {c.in, c.in, c.in, c.in});

    GLuint source = 0;
    glGenTextures(1, &source);
    glBindTexture(GL_TEXTURE_2D, source);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, n, 1, 0, GL_RGBA, GL_FLOAT, texels.data());
    // Only level 0 exists, so the default mipmapping filter would leave the texture incomplete and
    // its samples would not be the cases.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    ffglex::FFGLShader program;
    ASSERT_TRUE(
        program.Compile(fx::kPassThroughVertex, fx::FixedPass("uniform sampler2D src;\n"
                                                              "void main() { fragColor = fxFinite("
                                                              "texture(src, uv)); }\n")));
    ffglex::FFGLScreenQuad quad;
    ASSERT_TRUE(quad.Initialise());
    ffglex::FFGLFBO target;
    ASSERT_TRUE(target.Create(n, 1, GL_RGBA32F));
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    // One pixel per texel: pixel i samples the centre of case i.
    glViewport(0, 0, n, 1);
    program.Use();
    glBindTexture(GL_TEXTURE_2D, source);
    program.SetIfPresent("src", 0);
    quad.Draw();
    std::vector<float> out(static_cast<size_t>(n) * 4);
    glReadPixels(0, 0, n, 1, GL_RGBA, GL_FLOAT, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Case 4 (1e30) fills out[16] to out[19], each expected to be 65504.
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(out[static_cast<size_t>(i) * 4 + c], cases[i].out)
                << "in " << cases[i].in << ", channel " << c;

    target.Release();
    quad.Release();
    program.FreeGLResources();
    glDeleteTextures(1, &source);
}

} // namespace
