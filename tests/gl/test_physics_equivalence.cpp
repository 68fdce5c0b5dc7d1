// The body physics against its straightforward form, kept here as the reference: one program
// drawn once per output pair, whose Lucas-Kanade window takes the tracking signal's central
// differences from the filtered mask field at each of its 25 taps. Every frame of a moving
// figure both run from the same state, so each frame's difference is that frame's alone.
#include "GLContext.h"
#include "SyntheticDancer.h"
#include "framework/BodyPhysics.h"
#include "framework/MaskField.h"
#include "framework/shaders/PassShaders.h"

#include "support/GLReadback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kStraightforwardPhysicsFS[] = R"GLSL(uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;
uniform float stage;

float sig(vec2 p)
{
    vec4 f = texture(fieldTex, p);
    return 0.75 * f.g + 0.25 * f.a;
}

void main()
{
    vec2 e = fieldTexel;
    vec4 F = texture(fieldTex, uv);
    vec4 previousPhysics = texture(physTex, uv);
    vec4 previousSpring = texture(physVTex, uv);

    float Sxx = 0.0, Sxy = 0.0, Syy = 0.0, Sxt = 0.0, Syt = 0.0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            vec2 q = uv + vec2(float(i), float(j)) * e * 1.5;
            vec2 g = vec2((sig(q + vec2(e.x, 0.0)) - sig(q - vec2(e.x, 0.0))) / (2.0 * e.x),
                          (sig(q + vec2(0.0, e.y)) - sig(q - vec2(0.0, e.y))) / (2.0 * e.y));
            vec4 prev = texture(physVTex, q);
            float t = (sig(q) - (0.75 * prev.b + 0.25 * prev.a)) / dt;
            float w = exp(-float(i * i + j * j) * 0.25);
            Sxx += g.x * g.x * w;
            Sxy += g.x * g.y * w;
            Syy += g.y * g.y * w;
            Sxt += g.x * t * w;
            Syt += g.y * t * w;
        }
    }

    float tr = Sxx + Syy;
    float lambda = 0.02 * tr + 0.001;
    float det = (Sxx + lambda) * (Syy + lambda) - Sxy * Sxy;
    vec2 vn = -vec2((Syy + lambda) * Sxt - Sxy * Syt, (Sxx + lambda) * Syt - Sxy * Sxt) /
              max(det, 1e-6);
    vn = clamp(vn, -4.0, 4.0);
    vn *= smoothstep(0.03, 0.09, length(vn));
    float w = smoothstep(20.0, 200.0, tr) * warm;

    vec2 nbr = vec2(0.0);
    float nbrW = 0.0;
    for (int k = 0; k < 8; ++k) {
        float a = 6.2831853 * float(k) / 8.0;
        vec2 q = uv + vec2(cos(a), sin(a)) * e * 2.5;
        float wm = 0.3 + texture(fieldTex, q).g;
        nbr += texture(physTex, q).rg * wm;
        nbrW += wm;
    }
    nbr /= nbrW;

    float inside = smoothstep(0.3, 0.7, F.g);
    float keep = exp(-dt * mix(4.0, 1.5, inside));
    vec2 vel = mix(mix(nbr, previousPhysics.rg, 0.35) * keep, vn, 0.6 * w) * warm;
    vec2 acc = clamp((vel - previousPhysics.rg) / dt, -6.0, 6.0);

    float k = 101.0;
    float c = 2.0 * 0.35 * sqrt(k);
    vec2 sv = previousSpring.rg + (-k * previousPhysics.ba - c * previousSpring.rg - 3.0 * acc * inertia) * dt;
    vec2 D = clamp(previousPhysics.ba + sv * dt, -0.08, 0.08);

    fragColor = fxFinite(stage < 0.5 ? vec4(sv * warm, F.g, F.a) : vec4(vel, D * warm));
}
)GLSL";

TEST(PhysicsEquivalence, MatchesTheStraightforwardEvaluationOverAMovingFigure) {
    std::string error;
    std::unique_ptr<hostkit::GLContext> context = hostkit::GLContext::Create(&error);
    ASSERT_TRUE(context) << error;

    // A 480 x 120 field; the figure sways and swings its arms.
    const int width = 320, height = 80;
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    const int fieldWidth = fx::kFieldWidth,
              fieldHeight = fx::FieldHeight(width, height, maxTextureSize);
    ffglex::FFGLScreenQuad quad;
    ASSERT_TRUE(quad.Initialise());
    fx::MaskField mask;
    fx::BodyPhysics physics;
    ffglex::FFGLShader reference;
    ffglex::FFGLFBO referenceSpring, referencePhysics;
    ASSERT_TRUE(mask.Create() && mask.CreateTargets(fieldWidth, fieldHeight));
    ASSERT_TRUE(physics.Create(false) && physics.CreateTargets(fieldWidth, fieldHeight));
    struct ReferenceInputs : ffglex::ProgramInputs {
        ffglex::Sampler fieldTex{this, "fieldTex", 0};
        ffglex::Sampler physTex{this, "physTex", 1};
        ffglex::Sampler physVTex{this, "physVTex", 2};
    } const in;
    struct ReferenceUniforms : ffglex::ProgramUniforms {
        ffglex::Vec2Uniform fieldTexel{this, "fieldTexel"};
        ffglex::FloatUniform dt{this, "dt"};
        ffglex::FloatUniform warm{this, "warm"};
        ffglex::FloatUniform inertia{this, "inertia"};
        ffglex::FloatUniform stage{this, "stage"};
    } const u;
    const ffglex::ProgramTable referenceTable = {&in, &u};
    ASSERT_TRUE(reference.Compile(fx::PassSources(
        "ReferencePhysics", fx::FixedPass(kStraightforwardPhysicsFS), referenceTable)));
    ASSERT_TRUE(referenceSpring.Create(fieldWidth, fieldHeight, GL_RGBA16F) &&
                referencePhysics.Create(fieldWidth, fieldHeight, GL_RGBA16F));
    hostkit::HostTexture input;
    ASSERT_TRUE(input.Create(hostkit::DancerFrame(width, height, 0.0)));

    const char* kChannels[8] = {"spring velocity x", "spring velocity y", "signal g",
                                "signal a",          "body velocity x",   "body velocity y",
                                "displacement x",    "displacement y"};
    // Per channel over all frames: the largest value, the largest difference, and the largest
    // difference in units of the 16-bit spacing at the frame's largest value of the channel.
    float largest[8] = {}, worstDifference[8] = {}, worstSteps[8] = {};
    int comparedFrames = 0;
    // A person keyed by alpha with a light luma key; Edge_Smooth 0.8 lets the field stabilisation
    // take 0.28 of each frame at 60 frames per second.
    fx::FramePlan plan;
    plan.params.scope = 1.f;
    plan.params.maskSource = 0.f;
    plan.params.lumaKey = 0.12f;
    plan.params.edgeSmooth = 0.8f;
    plan.params.inertia = 1.5f;
    double seconds = 0.0;
    for (int frameIndex = 0; frameIndex < 60; ++frameIndex) {
        // A frame step that changes from frame to frame, as a host's does.
        const float step = frameIndex % 3 == 0 ? 1.f / 45.f : 1.f / 60.f;
        seconds += step;
        input.Upload(hostkit::DancerFrame(width, height, seconds));
        const fx::FrameValues frame{quad, fx::Viewport{0, 0, width, height}, seconds, step,
                                    fieldHeight};
        mask.Run(plan, frame, fx::FrameInput{input.handle, 1.f, 1.f});

        // The first two runs after creation are the warm-up.
        const float warm = frameIndex < 2 ? 0.f : 1.f;
        const float inertia = plan.params.inertia;
        for (int stage = 0; stage < 2; ++stage)
            fx::DrawPass(quad, stage == 0 ? referenceSpring : referencePhysics, reference,
                         {{in.fieldTex, mask.Field().texture},
                          {in.physTex, physics.Field().texture},
                          {in.physVTex, physics.SpringField().texture}},
                         [&](ffglex::FFGLShader& p) {
                             p.Set(u.fieldTexel, frame.FieldTexelX(), frame.FieldTexelY());
                             p.Set(u.dt, step);
                             p.Set(u.warm, warm);
                             p.Set(u.inertia, inertia);
                             p.Set(u.stage, static_cast<float>(stage));
                         });
        physics.Run(plan, frame, mask.Field());

        const std::vector<float> got[2] = {testing_support::ReadFloats(physics.SpringField()),
                                           testing_support::ReadFloats(physics.Field())};
        const std::vector<float> want[2] = {testing_support::ReadFloats(referenceSpring),
                                            testing_support::ReadFloats(referencePhysics)};
        // Within three texels of the border the window reaches past the outermost texel
        // centres, where clamping to the edge may round differently.
        const int border = 3;
        float frameLargest[8] = {}, frameWorst[8] = {};
        for (int y = border; y < fieldHeight - border; ++y) {
            for (int x = border; x < fieldWidth - border; ++x) {
                const size_t at = (static_cast<size_t>(y) * fieldWidth + x) * 4;
                for (int c = 0; c < 8; ++c) {
                    const float g = got[c / 4][at + c % 4], w = want[c / 4][at + c % 4];
                    frameLargest[c] = std::max(frameLargest[c], std::fabs(w));
                    frameWorst[c] = std::max(frameWorst[c], std::fabs(g - w));
                }
            }
        }
        for (int c = 0; c < 8; ++c) {
            largest[c] = std::max(largest[c], frameLargest[c]);
            worstDifference[c] = std::max(worstDifference[c], frameWorst[c]);
            worstSteps[c] =
                std::max(worstSteps[c], frameWorst[c] / testing_support::HalfUlp(frameLargest[c]));
        }
        ++comparedFrames;
    }
    ASSERT_EQ(comparedFrames, 60);
    for (int c = 0; c < 8; ++c) {
        // Float rounding: at most the last stored bit of the field's largest value, wherever
        // the difference lands (a small value can carry the rounding of a large one).
        EXPECT_LE(worstSteps[c], 1.f) << kChannels[c] << ": " << worstDifference[c];
        RecordProperty(std::string("largest difference, ") + kChannels[c],
                       std::to_string(worstDifference[c]));
    }
    // The figure really moved the physics: the comparison covered live values.
    EXPECT_GT(largest[4], 0.1f);
    EXPECT_GT(largest[6], 0.005f);

    reference.FreeGLResources();
    referenceSpring.Release();
    referencePhysics.Release();
    physics.Release();
    mask.Release();
    quad.Release();
    input.Release();
}

} // namespace
