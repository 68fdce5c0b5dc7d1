// Evaluates functions of the common shader library on the GPU, one case per pixel of a small
// float target, and compares them with values computed here from their formulas.
#include "support/EffectHeader.h"
#include "support/FloatTexture.h"
#include "support/GLSuiteTest.h"

#include "framework/ShaderAssembly.h"
#include "sdk/ffglex/FFGLFBO.h"
#include "sdk/ffglex/FFGLScreenQuad.h"
#include "sdk/ffglex/FFGLShader.h"
#include "sdk/ffglqs/Plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

// The parameters the library reads, declared the way the SDK declares every parameter.
ffglex::ShaderSource FragmentSource(const ffglex::ShaderSource& text) {
    // The order matters: GLSL wants a declaration before its first use, so the header and the four
    // uniforms stand ahead of the text that reads them.
    std::string source = testing_support::kEffectHeader;
    for (const char* name : {"Scope", "Mask_Source", "Luma_Key", "Inertia"})
        source += std::string("uniform float ") + name + ";\n";
    return source + text;
}

// `cases` defines `vec4 value(int i, vec2 uv)`; pixel column i shows case i.
ffglex::ShaderSource LibraryProgram(const std::string& cases) {
    // gl_FragCoord.x is a pixel centre, so column 3 reads 3.5 and int() turns it into case 3.
    return fx::GuardedLibraryProgram(cases, "void main() {\n"
                                            "    fragColor = value(int(gl_FragCoord.x), "
                                            "i_uv / maxUV);\n}\n");
}

float Fract(float x) {
    // floor rounds towards minus infinity, so -0.25 gives 0.75, as fract does in GLSL. The hash
    // points with negative coordinates depend on this; truncation would give -0.25.
    return x - std::floor(x);
}

float Smoothstep(float a, float b, float x) {
    // Reversed edges work too: a = 1, b = 0, x = 0.25 gives t = 0.75 and the result 0.84375. Equal
    // edges divide by zero, so callers here must pass two different ones.
    float t = std::clamp((x - a) / (b - a), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

float Dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 Normalize(const Vec3& v) {
    // Has no guard for a zero vector; the callers here all pass one with a non-zero z.
    float l = std::sqrt(Dot(v, v));
    return {v[0] / l, v[1] / l, v[2] / l};
}

float Luma(const Vec3& c) {
    // The weights add up to 1, so a grey keeps its own value: (0.9, 0.9, 0.9) gives 0.9.
    return Dot(c, {0.299f, 0.587f, 0.114f});
}

float Hash11(float p) {
    // Everything stays in single precision, like the shader, since each step magnifies rounding.
    // For p = 0.5 the steps give 0.05155, then about 1.7208, then about 5.9224, so the result is
    // about 0.922.
    p = Fract(p * 0.1031f);
    p *= p + 33.33f;
    p *= p + p;
    return Fract(p);
}

float Hash21(float x, float y) {
    // The third component repeats x, and all three share one multiplier, unlike HashQ; the two
    // starting vectors are not interchangeable.
    Vec3 q = {Fract(x * 0.1031f), Fract(y * 0.1031f), Fract(x * 0.1031f)};
    float d = Dot(q, {q[1] + 33.33f, q[2] + 33.33f, q[0] + 33.33f});
    for (float& c : q)
        c += d;
    return Fract((q[0] + q[1]) * q[2]);
}

Vec3 HashQ(float x, float y) {
    // Common start of Hash22 and Hash32, with a different multiplier for each component.
    return {Fract(x * 0.1031f), Fract(y * 0.1030f), Fract(x * 0.0973f)};
}

std::array<float, 2> Hash22(float x, float y) {
    Vec3 q = HashQ(x, y);
    // The dot product must be complete before it is added to the components, because it reads all
    // three of them unchanged.
    float d = Dot(q, {q[1] + 33.33f, q[2] + 33.33f, q[0] + 33.33f});
    for (float& c : q)
        c += d;
    return {Fract((q[0] + q[1]) * q[2]), Fract((q[0] + q[2]) * q[1])};
}

Vec3 Hash32(float x, float y) {
    Vec3 q = HashQ(x, y);
    // The offsets are taken in the order y, x, z here, while Hash22 takes y, z, x. Sharing one
    // line between the two would change the values.
    float d = Dot(q, {q[1] + 33.33f, q[0] + 33.33f, q[2] + 33.33f});
    for (float& c : q)
        c += d;
    return {Fract((q[0] + q[1]) * q[2]), Fract((q[0] + q[2]) * q[1]), Fract((q[1] + q[2]) * q[0])};
}

// Hash values are fractions of products in the thousands: compare on the circle, with room
// for a few float ulps at that magnitude.
void ExpectHashNear(float gpu, float cpu) {
    // 0.999 against 0.001 differs by 0.998, but 1 - d is 0.002 and passes: the two sit on either
    // side of the wrap from 1 to 0. A NaN fails, as it compares less than nothing.
    float d = std::fabs(gpu - cpu);
    EXPECT_LT(std::min(d, 1.f - d), 5e-3f) << "gpu " << gpu << " cpu " << cpu;
}

// Holds one program and a list of textures. A test registers textures with Texture, compiles, then
// draws as often as it likes; Draw binds the whole list each time, so one compiled program can
// serve several sets of uniforms. The textures stay registered until ReleaseTextures.
class ShaderLibrary : public testing_support::GLSuiteTest {
protected:
    // GL deletes need a current context, so the fixture's own objects go first and the base
    // teardown runs last.
    void TearDown() override {
        shader.FreeGLResources();
        ReleaseTextures();
        GLSuiteTest::TearDown();
    }

    // Clearing the list keeps a later Draw from binding deleted names and makes a second call
    // harmless, as when a test has released its textures before TearDown does.
    void ReleaseTextures() {
        for (const Binding& b : bindings)
            glDeleteTextures(1, &b.texture);
        bindings.clear();
    }

    // Hands the result back instead of asserting, because some tests expect the compile to fail.
    bool Compile(const ffglex::ShaderSource& text) {
        return shader.Compile(ffglqs::Plugin::StandardVertexShader(), FragmentSource(text));
    }

    // A float texture on the given unit, bound to the sampler `name` at draw time.
    void Texture(const char* name, int unit, int width, int height, const std::vector<float>& rgba,
                 GLint filter = GL_NEAREST) {
        // Four floats per texel. A failed ASSERT leaves this helper but not the calling test,
        // which then runs on without the texture.
        ASSERT_EQ(rgba.size(), static_cast<size_t>(width) * height * 4);
        const GLuint texture = testing_support::FloatTexture(width, height, rgba, filter);
        bindings.push_back({name, unit, texture});
    }

    // Draws the compiled program into a width x height RGBA32F target; maxUV is (1, 1) and
    // resolution the target size unless `uniforms` says otherwise.
    std::vector<Vec4> Draw(int width, int height,
                           const std::function<void(ffglex::FFGLShader&)>& uniforms = {}) {
        // Sized and zeroed before anything can fail, so callers may index the result even after an
        // early return.
        std::vector<Vec4> pixels(static_cast<size_t>(width) * height);
        ffglex::FFGLFBO target;
        // EXPECT rather than ASSERT, since gtest's fatal assertions can't be used in a function
        // that returns a value.
        EXPECT_TRUE(target.Create(width, height, GL_RGBA32F));
        EXPECT_TRUE(shader.IsReady());
        if (!target.Exists() || !shader.IsReady())
            return pixels;
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, width, height);
        // Uniform calls act on the program in use, so this comes before every value set below.
        shader.Use();
        // Defaults go in before the callback runs, so a test can override them, as the maxUV and
        // zero-height tests do.
        shader.SetIfPresent("maxUV", 1.f, 1.f);
        shader.SetIfPresent("resolution", static_cast<float>(width), static_cast<float>(height));
        for (const Binding& b : bindings) {
            // The sampler is given the unit number, not the texture name, so both must come from
            // the same binding.
            glActiveTexture(GL_TEXTURE0 + b.unit);
            glBindTexture(GL_TEXTURE_2D, b.texture);
            shader.SetIfPresent(b.name, b.unit);
        }
        if (uniforms)
            uniforms(shader);
        quad.Draw();
        // Must run while the target is still bound. The float format keeps values outside 0..1,
        // such as -65000, and in a target of height 1 element i is column i.
        glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
        for (const Binding& b : bindings) {
            glActiveTexture(GL_TEXTURE0 + b.unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        // Puts unit 0 back as the active one, so that later texture calls don't act on the last
        // unit of the list.
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // GL holds an error until it is asked for, so this one check covers all the calls above,
        // and any earlier error nobody has read.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        target.Release();
        return pixels;
    }

    // One case per pixel of a single row.
    std::vector<Vec4> Evaluate(const std::string& cases, int count,
                               const std::function<void(ffglex::FFGLShader&)>& uniforms = {}) {
        // The target is `count` pixels wide and one high, so element i of the result is what
        // value() returned for case i.
        EXPECT_TRUE(Compile(LibraryProgram(cases)));
        return Draw(count, 1, uniforms);
    }

    // `name` is a borrowed pointer that must outlive the binding; the tests pass string literals.
    // `texture` is owned by the list and deleted in ReleaseTextures.
    struct Binding {
        const char* name;
        int unit;
        GLuint texture;
    };

    ffglex::FFGLShader shader;
    std::vector<Binding> bindings;
};

// A tolerance of 0 asks for exact equality. A failing channel doesn't stop the others from being
// checked.
void ExpectVec4Near(const Vec4& got, const Vec4& want, float tolerance) {
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], want[c], tolerance) << "channel " << c;
}

TEST_F(ShaderLibrary, HashesMatchTheirFormulas) {
    // Must match P in the shader, in the same order. All the coordinates are exact in binary, so
    // both sides start from identical floats.
    const std::array<float, 2> points[] = {
        {0.5f, 0.25f}, {3.f, 7.f}, {-2.5f, 11.25f}, {42.f, -17.5f}};
    std::vector<Vec4> px = Evaluate(R"GLSL(
        const vec2 P[4] = vec2[4](vec2(0.5, 0.25), vec2(3.0, 7.0), vec2(-2.5, 11.25),
                                  vec2(42.0, -17.5));
        vec4 value(int i, vec2 uv) {
            vec2 p = P[i % 4];
            if (i < 4) return vec4(hash11(p.x), hash21(p), hash22(p));
            return vec4(hash32(p), 0.0);
        }
    )GLSL",
                                    8);
    // Point i fills two pixels: i holds hash11, hash21 and hash22, and i + 4 holds the three
    // channels of hash32.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto [x, y] = points[i];
        ExpectHashNear(px[i][0], Hash11(x));
        ExpectHashNear(px[i][1], Hash21(x, y));
        ExpectHashNear(px[i][2], Hash22(x, y)[0]);
        ExpectHashNear(px[i][3], Hash22(x, y)[1]);
        Vec3 h = Hash32(x, y);
        for (int c = 0; c < 3; ++c)
            ExpectHashNear(px[4 + i][c], h[c]);
    }
}

TEST_F(ShaderLibrary, NoiseHitsLatticeHashesAndStaysInRange) {
    std::vector<Vec4> px = Evaluate(R"GLSL(
        vec4 value(int i, vec2 uv) {
            vec2 lattice = vec2(float(i) - 3.0, 2.0 * float(i) + 1.0);
            vec2 p = vec2(float(i) * 1.37 + 0.11, float(i) * 0.53 - 4.2);
            return vec4(vnoise(lattice), fbm2(p * 3.1), snoise(vec3(p, 0.7 * float(i))),
                        fbm3(vec3(p.yx, 1.3)));
        }
    )GLSL",
                                    64);
    // Start the wrong way round so that samples pull them into place. Index 0 stays unused,
    // because channel 0 is compared with an exact hash instead.
    float lo[4] = {1, 1, 1, 1}, hi[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        // At whole coordinates value noise has nothing to interpolate and must equal the hash of
        // that lattice point; i = 3 samples (0, 7).
        ExpectHashNear(px[i][0], Hash21(static_cast<float>(i) - 3.f, 2.f * i + 1.f));
        EXPECT_GE(px[i][1], 0.f);
        EXPECT_LT(px[i][1], 1.f);
        // Signed noise, centred on 0, with a small margin for overshoot past 1.
        EXPECT_LE(std::fabs(px[i][2]), 1.05f);
        EXPECT_GE(px[i][3], -0.05f);
        EXPECT_LE(px[i][3], 1.05f);
        for (int c = 1; c < 4; ++c) {
            lo[c] = std::min(lo[c], px[i][c]);
            hi[c] = std::max(hi[c], px[i][c]);
        }
    }
    // Not flat: each function spreads over a good part of its range.
    EXPECT_GT(hi[1] - lo[1], 0.3f);
    EXPECT_GT(hi[2] - lo[2], 0.6f);
    EXPECT_GT(hi[3] - lo[3], 0.2f);
}

// The stops lie at 0, 1/3, 2/3 and 1. Positions of -0.5 and 1.5 check that anything outside takes
// the nearest end colour.
TEST_F(ShaderLibrary, Grad4HitsItsStopsExactly) {
    std::vector<Vec4> px = Evaluate(R"GLSL(
        const float T[7] = float[7](-0.5, 0.0, 1.0 / 3.0, 0.5, 2.0 / 3.0, 1.0, 1.5);
        vec4 value(int i, vec2 uv) {
            return vec4(grad4(T[i], vec3(0.1, 0.2, 0.3), vec3(0.7, 0.5, 0.0),
                              vec3(0.2, 0.9, 0.4), vec3(1.0, 0.0, 0.6)), 1.0);
        }
    )GLSL",
                                    7);
    const Vec4 a = {0.1f, 0.2f, 0.3f, 1}, b = {0.7f, 0.5f, 0.f, 1}, c = {0.2f, 0.9f, 0.4f, 1},
               d = {1.f, 0.f, 0.6f, 1};
    const Vec4 mid = {0.45f, 0.7f, 0.2f, 1}; // halfway from b to c at t = 0.5
    const Vec4 want[7] = {a, a, b, mid, c, d, d};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // The inner stops, where two segments meet, must return their colour bit for bit; the
        // other positions may be off by rounding.
        ExpectVec4Near(px[i], want[i], i == 2 || i == 4 ? 0.f : 1e-6f);
    }
}

// One non-finite channel must blank the whole pixel, alpha included. `zero` is a uniform so that
// the divisions happen at run time and can't be folded by the GLSL compiler.
TEST_F(ShaderLibrary, SafePMRejectsNonFiniteAndKeepsRgbAtOrBelowAlpha) {
    std::vector<Vec4> px = Evaluate(R"GLSL(
        uniform float zero;
        vec4 value(int i, vec2 uv) {
            float nan = zero / zero;
            float inf = 1.0 / zero;
            if (i == 0) return safePM(vec4(0.5, nan, 0.2, 1.0));
            if (i == 1) return safePM(vec4(0.5, 0.2, 0.2, inf));
            if (i == 2) return safePM(vec4(0.8, 0.2, 0.5, 0.4));
            if (i == 3) return safePM(vec4(1.5, -0.2, 0.3, 2.0));
            return outPM(vec3(2.0, 0.5, -1.0), 0.5);
        }
    )GLSL",
                                    5, [](ffglex::FFGLShader& s) { s.SetIfPresent("zero", 0.f); });
    // Case 2 has alpha 0.4, so red 0.8 and blue 0.5 both drop to 0.4. In case 3 alpha 2 becomes 1
    // first, red 1.5 follows it down to 1 and the negative green becomes 0. Case 4 is outPM, which
    // multiplies by alpha: 0.5 * 0.5 = 0.25, while the out-of-range channels end at 0.5 and 0.
    const Vec4 want[5] = {{0, 0, 0, 0},
                          {0, 0, 0, 0},
                          {0.4f, 0.2f, 0.4f, 0.4f},
                          {1, 0, 0.3f, 1},
                          {0.5f, 0.25f, 0, 0.5f}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ExpectVec4Near(px[i], want[i], 1e-6f);
    }
}

TEST_F(ShaderLibrary, GuardedBuiltInsHandleTheirEdgeCases) {
    // Written with the built-ins' names: the call guard routes them to the shims.
    const float l1e30 = std::log(1e-30f);
    // 0.84375. It also serves smoothstep(1.0, 0.0, 0.25), where the reversed edges again give t =
    // 0.75.
    const float ss = Smoothstep(0.f, 1.f, 0.75f);
    struct Case {
        const char* expression;
        Vec4 want;
    };
    // Equal smoothstep edges must act as a step that is 1 from the edge upwards: 0.5 gives 1 and
    // 0.49 gives 0. Logarithms of zero or less are expected to equal the logarithm of 1e-30, and a
    // negative base or root operand gives 0.
    const Case cases[] = {
        {"vec4(normalize(vec3(0.0)), 0.0)", {0, 0, 1, 0}},
        {"vec4(normalize(vec2(0.0)), normalize(vec2(3.0, 4.0)))", {0, 0, 0.6f, 0.8f}},
        {"normalize(vec4(0.0))", {0, 0, 0, 0}},
        {"vec4(smoothstep(0.5, 0.5, 0.5), smoothstep(0.5, 0.5, 0.49), smoothstep(1.0, 0.0, "
         "0.25), smoothstep(0.0, 1.0, 0.75))",
         {1, 0, ss, ss}},
        {"vec4(smoothstep(vec3(0.0, 0.5, 1.0), vec3(1.0, 0.5, 0.0), vec3(0.75, 0.5, 0.25)), "
         "smoothstep(0.2, 0.2, vec2(0.1, 0.3)).y)",
         {ss, 1, ss, 1}},
        {"vec4(pow(-2.0, 2.0), pow(vec2(-1.0, 0.0), vec2(0.5)), pow(4.0, 0.5))", {0, 0, 0, 2}},
        {"vec4(sqrt(-1.0), sqrt(vec3(4.0, -4.0, 0.25)))", {0, 2, 0, 0.5f}},
        {"vec4(atan(0.0, 0.0), atan(1.0, -1.0), atan(1.0), log2(8.0))",
         {0, 2.35619449f, 0.78539816f, 3}},
        {"vec4(log(0.0), log(vec3(-1.0, 1.0, 1.0)).xy, log2(-1.0))",
         {l1e30, l1e30, 0, std::log2(1e-30f)}},
    };
    std::string source = "vec4 value(int i, vec2 uv) {\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        source += "    if (i == " + std::to_string(i) + ") return " + cases[i].expression + ";\n";
    // The closing return gives value() a result on every path, whatever i is.
    source += "    return vec4(0.0);\n}\n";
    std::vector<Vec4> px = Evaluate(source, static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].expression);
        for (int c = 0; c < 4; ++c) {
            EXPECT_FALSE(std::isnan(px[i][c]));
            // The tolerance grows with the result: near log(1e-30), about -69.08, it is about
            // 0.014, while results up to 1 in size get 2e-4.
            EXPECT_NEAR(px[i][c], cases[i].want[c], 2e-4f * std::max(1.f, std::fabs(px[i][c])));
        }
    }
}

TEST_F(ShaderLibrary, GuardedCallsWithoutAShimDoNotCompile) {
    // These are valid calls of the plain built-ins, so what makes them fail is the guard, which
    // has no overload for these argument types.
    for (const char* call : {"log(vec2(1.0))", "atan(vec2(1.0), vec2(1.0))", "log2(vec4(1.0))"}) {
        SCOPED_TRACE(call);
        EXPECT_FALSE(Compile(LibraryProgram(std::string("vec4 value(int i, vec2 uv) { return "
                                                        "vec4(") +
                                            call + ".x); }")));
    }
    // The counterpart that must compile: log does have a vec3 form, so the failures above come
    // from the argument types and not from the program around them.
    EXPECT_TRUE(Compile(
        LibraryProgram("vec4 value(int i, vec2 uv) { return vec4(log(vec3(1.0)), 1.0); }")));
}

// Four premultiplied input pixels: opaque and half-covered of the same colour, transparent,
// opaque light grey.
std::vector<float> MaskInput(const Vec3& c) {
    // In the half-covered texel both colour and alpha are halved, so dividing by alpha gives back
    // the opaque texel's colour and the same luma.
    std::vector<float> texels = {c[0], c[1], c[2], 1.f};
    texels.insert(texels.end(), {0.5f * c[0], 0.5f * c[1], 0.5f * c[2], 0.5f});
    texels.insert(texels.end(), {0.f, 0.f, 0.f, 0.f});
    texels.insert(texels.end(), {0.9f, 0.9f, 0.9f, 1.f});
    return texels;
}

TEST_F(ShaderLibrary, MaskAtFollowsScopeSourceAndKey) {
    const Vec3 colour = {0.2f, 0.5f, 0.8f};
    // 0.4445 for this colour, well below the 0.9 of the grey texel.
    const float key = Luma(colour);
    Texture("inputTexture", 0, 4, 1, MaskInput(colour));
    ASSERT_TRUE(Compile(LibraryProgram("vec4 value(int i, vec2 uv) { return vec4(maskAt(uv)); }")));
    struct Case {
        const char* name;
        float scope, source, lumaKey;
        std::array<float, 4> want;
    };
    // The key ramp runs 0.04 to either side of the key. With the key 0.02 below the colour's luma,
    // t = 0.06 / 0.08 = 0.75 and the mask is 0.84375; only the distance to the key counts, so
    // shifting the whole ramp gives the same number.
    const float above = Smoothstep(key - 0.04f, key + 0.04f, key + 0.02f);
    // The luma rows expect equal values for the opaque and half-covered texels, so the key judges
    // the colour after division by alpha. In the last row 0.6 must round to 1: the ramp around
    // 0.95 starts at 0.91, so even the grey at 0.9 gives 0, where the alpha source would give 1.
    const Case cases[] = {
        {"full frame ignores the source", 0.f, 1.f, key, {1, 1, 1, 1}},
        {"alpha", 1.f, 0.f, key, {1, 0.5f, 0, 1}},
        {"luma key at the key", 1.f, 1.f, key, {0.5f, 0.5f, 0, 1}},
        {"key just below the colour's luma", 1.f, 1.f, key - 0.02f, {above, above, 0, 1}},
        {"luma key rounds the option", 1.f, 0.6f, 0.95f, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vec4> px = Draw(4, 1, [&](ffglex::FFGLShader& s) {
            s.SetIfPresent("Scope", c.scope);
            s.SetIfPresent("Mask_Source", c.source);
            s.SetIfPresent("Luma_Key", c.lumaKey);
        });
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(px[i][0], c.want[i], 1e-5f) << "pixel " << i;
    }
}

TEST_F(ShaderLibrary, SourceReadsHonourMaxUVAndNegligibleAlpha) {
    // The picture fills the left half of an 8-texel row (maxUV.x = 0.5); the rest holds 7.
    std::vector<float> input(8 * 4, 7.f);
    // Premultiplied texels whose alphas sit on both sides of the cut-off. Alpha 1e-4 counts as
    // empty and gives black, while 2e-4 is still divided out: 1e-4 / 2e-4 = 0.5 and 2e-4 / 2e-4 =
    // 1.
    const float picture[16] = {0.1f,  0.2f,  0.3f, 0.5f,  1e-4f, 1e-4f, 1e-4f, 1e-4f,
                               1e-4f, 2e-4f, 0.f,  2e-4f, 0.9f,  0.6f,  0.3f,  1.f};
    std::copy(std::begin(picture), std::end(picture), input.begin());
    // Linear filtering is what makes the edge test bite: a read at exactly u = 0.5 would mix the
    // last picture texel with the first 7. The points P fall on texel centres, so filtering leaves
    // them alone.
    Texture("inputTexture", 0, 8, 1, input, GL_LINEAR);
    std::vector<Vec4> px =
        Evaluate(R"GLSL(
        const vec2 P[4] = vec2[4](vec2(0.125, 0.5), vec2(0.375, 0.5), vec2(0.625, 0.5),
                                  vec2(0.875, 0.5));
        vec4 value(int i, vec2 uv) {
            if (i < 4) return vec4(srcRGB(P[i]), srcPM(P[i]).a);
            return vec4(srcPM(vec2(1.7, -0.3)).rgb, srcRGB(vec2(-1.0, 0.5)).r);
        }
    )GLSL",
                 5, [](ffglex::FFGLShader& s) { s.SetIfPresent("maxUV", 0.5f, 1.f); });
    // Beyond the picture the read repeats its edge texel; none of the 7s outside it blends in.
    const Vec4 want[5] = {{0.2f, 0.4f, 0.6f, 0.5f},
                          {0, 0, 0, 1e-4f},
                          {0.5f, 1.f, 0.f, 2e-4f},
                          {0.9f, 0.6f, 0.3f, 1.f},
                          {0.9f, 0.6f, 0.3f, 0.2f}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ExpectVec4Near(px[i], want[i], 1e-4f);
    }
}

TEST_F(ShaderLibrary, CellFetchesStayInsideTheTexture) {
    // Texel (x, y) of a 3 x 2 texture holds (x, y, 10 y + x, 1).
    std::vector<float> cells;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            cells.insert(cells.end(), {float(x), float(y), float(10 * y + x), 1.f});
    // Both samplers get the same cells, so stateCell and preCell can share one table of expected
    // values.
    Texture("stateTex", 8, 3, 2, cells);
    Texture("preTex", 4, 3, 2, cells);
    std::vector<Vec4> px = Evaluate(R"GLSL(
        const vec2 P[4] = vec2[4](vec2(1.0), vec2(0.0), vec2(0.5, 0.49), vec2(-0.2, 3.0));
        vec4 value(int i, vec2 uv) {
            return i < 4 ? stateCell(P[i]) : preCell(P[i - 4]);
        }
    )GLSL",
                                    8);
    // Coordinate times size, rounded down and held inside the texture: (1, 1) would be cell (3, 2)
    // and becomes (2, 1), holding 12. (0.5, 0.49) scales to (1.5, 0.98), which is cell (1, 0). The
    // values are small whole numbers, so the comparison can be exact.
    const Vec4 want[4] = {{2, 1, 12, 1}, {0, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 10, 1}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ExpectVec4Near(px[i], want[i % 4], 0.f);
    }
}

TEST_F(ShaderLibrary, AspectSpaceTreatsZeroHeightAsOne) {
    ASSERT_TRUE(Compile(LibraryProgram(
        "vec4 value(int i, vec2 uv) { return vec4(ASPECT(), PX(), toP(vec2(0.5, 0.25))); }")));
    struct Case {
        float width, height;
        Vec4 want;
    };
    // With height 0 taken as 1, the aspect is 640 / 1, a pixel is 1 / 1 and x = 0.5 becomes 320.
    // The numbers come from the uniform, not from the 1 x 1 target.
    const Case cases[] = {
        {640, 480, {4.f / 3.f, 1.f / 480.f, 0.5f * 4.f / 3.f, 0.25f}},
        {640, 0, {640, 1, 320, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        std::vector<Vec4> px = Draw(
            1, 1, [&](ffglex::FFGLShader& s) { s.SetIfPresent("resolution", c.width, c.height); });
        ExpectVec4Near(px[0], c.want, 1e-5f);
    }
}

// vol3D of Studio 3D at a pixel whose field is (1, 1, b, lum) with a large-blur slope
// db = b(+2 texels) - b(-2 texels) along x and nothing along y.
Vec3 Vol3DOnSlope(const Vec3& col, float b, float db, float amt) {
    // The normal leans against the slope: a db of 0.12 gives x = -0.546 before normalising.
    Vec3 N = Normalize({-7.f * 0.65f * db, 0.f, 1.f});
    Vec3 Ld = Normalize({-0.45f, 0.55f, 0.7f});
    Vec3 H = Normalize({Ld[0], Ld[1], Ld[2] + 1.f});
    // Divided by its own value for N = (0, 0, 1), so flat ground gets exactly 1 and keeps its
    // colour.
    float dif = (0.3f + std::clamp(Dot(N, Ld), 0.f, 1.f)) / (0.3f + Ld[2]);
    float rim = std::pow(1.f - std::clamp(N[2], 0.f, 1.f), 1.6f);
    // The highlight of a flat surface is subtracted, leaving what the slope adds; max() keeps
    // slopes facing away from going negative.
    float spc =
        std::max(std::pow(std::clamp(Dot(N, H), 0.f, 1.f), 40.f) - std::pow(H[2], 40.f), 0.f);
    // Darkens where the large blur is low: b = 0.36 gives about 0.84, and from 0.6 upwards the
    // factor is 1.
    float ao = b > 0.98f ? 1.f : 0.55f + 0.45f * Smoothstep(0.f, 0.6f, b);
    Vec3 out;
    for (int c = 0; c < 3; ++c) {
        float lit = col[c] * dif * ao + (0.6f * col[c] + 0.4f) * rim * 0.7f + 0.55f * spc;
        out[c] = col[c] + (lit - col[c]) * amt;
    }
    return out;
}

TEST_F(ShaderLibrary, Vol3DRelightsOnlyWhereTheFieldBends) {
    // 16 field texels along x: mask and small blur 1, luminance constant, large blur either
    // flat at 1 or a ramp 0.3 + 0.03 x.
    auto field = [](bool ramp) {
        std::vector<float> texels;
        for (int x = 0; x < 16; ++x)
            texels.insert(texels.end(), {1.f, 1.f, ramp ? 0.3f + 0.03f * x : 1.f, 0.5f});
        return texels;
    };
    const std::string cases = R"GLSL(
        const vec3 C[3] = vec3[3](vec3(0.2, 0.5, 0.8), vec3(1.0, 0.0, 0.0), vec3(0.9, 0.9, 0.1));
        uniform float amount;
        vec4 value(int i, vec2 uv) { return vec4(vol3D(C[i % 3], uv, amount), 1.0); }
    )GLSL";
    // Must stay equal to C in the shader, as both sides pick by i % 3.
    const Vec3 colours[3] = {{0.2f, 0.5f, 0.8f}, {1.f, 0.f, 0.f}, {0.9f, 0.9f, 0.1f}};
    for (bool ramp : {false, true}) {
        SCOPED_TRACE(ramp ? "ramp" : "flat");
        Texture("maskField", 1, 16, 1, field(ramp));
        // One step of fieldTexel.x is one texel of the field. The slope spans four of them, so the
        // ramp of 0.03 per texel gives the db of 0.12 used below.
        std::vector<Vec4> px = Evaluate(cases, 16, [](ffglex::FFGLShader& s) {
            s.SetIfPresent("fieldTexel", 1.f / 16.f, 1.f);
            s.SetIfPresent("amount", 0.7f);
        });
        // The slope reads two texels to each side, so the two outer columns at both ends would
        // reach past the field and see a different slope.
        for (int i = 2; i < 14; ++i) {
            SCOPED_TRACE(i);
            const Vec3& col = colours[i % 3];
            // On the flat field the relighting terms cancel, so the colour must come back
            // unchanged even with an amount of 0.7.
            Vec3 want = ramp ? Vol3DOnSlope(col, 0.3f + 0.03f * i, 0.12f, 0.7f) : col;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(px[i][c], want[c], 1e-4f) << "channel " << c;
        }
        // The next round registers its own maskField on the same unit, so this one is dropped
        // first.
        ReleaseTextures();
    }
}

TEST_F(ShaderLibrary, Make3DOnAFullFrameLightsTheBodyAndShadowsOnlyUncoveredParts) {
    Texture("maskField", 1, 4, 4, std::vector<float>(4 * 4 * 4, 1.f));
    Texture("physField", 5, 1, 1, {0.f, 0.f, 0.f, 0.f});
    Texture("inputTexture", 0, 1, 1, {0.f, 0.f, 0.f, 0.f});
    // Repeated as the literals 0.9 and 0.7 in the make3DPM call, so change them together. The 0.6
    // passed between them has no part in the expected result.
    const float relief = 0.9f, shadow = 0.7f;
    std::vector<Vec4> px = Evaluate(R"GLSL(
        vec4 value(int i, vec2 uv) {
            vec3 c = vec3(0.6, 0.3, 0.1);
            float a = i == 0 ? 1.0 : 0.5;
            return make3DPM(vec4(c * a, a), uv, 0.9, 0.6, 0.7);
        }
    )GLSL",
                                    2, [](ffglex::FFGLShader& s) {
                                        s.SetIfPresent("fieldTexel", 0.25f, 0.25f);
                                        s.SetIfPresent("time", 1.5f);
                                    });
    // A flat field gives N = (0, 0, 1): no Fresnel (so no back light), no occlusion, and the
    // large blur never comes down to the tube's level: only the lit body and the shadow remain.
    const Vec3 c = {0.6f, 0.3f, 0.1f};
    // With the normal at (0, 0, 1), every dot product with a light or half vector is just that
    // vector's z, which is why only index 2 is read below.
    Vec3 Lk = Normalize({-0.45f, 0.62f, 0.62f});
    Vec3 Lf = Normalize({0.5f, -0.3f, 0.8f});
    Vec3 Hk = Normalize({Lk[0], Lk[1], Lk[2] + 1.f});
    const Vec3 key = {1.f, 0.96f, 0.9f}, fill = {0.75f, 0.85f, 1.f}, coatTint = {1.f, 0.97f, 0.92f};
    float specular = 0.95f * std::pow(Hk[2], 110.f) + 0.18f * std::pow(Hk[2], 14.f);
    Vec3 lit;
    for (int k = 0; k < 3; ++k) {
        float l = c[k] * (key[k] * Lk[2] + fill[k] * 0.28f * Lf[2] + 0.4f) + coatTint[k] * specular;
        // The exponential curve keeps the lit colour below 1 however strong the light.
        lit[k] = 1.f - std::exp(-1.7f * l);
    }
    float g = Luma(lit);
    float t = std::clamp(1.1f * relief, 0.f, 1.f);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        float a = i == 0 ? 1.f : 0.5f;
        float s = std::clamp(0.9f * shadow, 0.f, 0.9f);
        Vec4 want;
        // From the inside out: saturation raised by 1.18 around the luma g, blended with the plain
        // colour by t = 0.99, then multiplied by alpha to be premultiplied again.
        for (int k = 0; k < 3; ++k)
            want[k] = (c[k] + ((g + 1.18f * (lit[k] - g)) - c[k]) * t) * a;
        // The shadow adds alpha but no colour. With s = 0.63, coverage 0.5 gives 0.5 + 0.63 * 0.25
        // = 0.6575, while full coverage leaves no room and stays at 1.
        want[3] = a + s * (1.f - a) * (1.f - a);
        ExpectVec4Near(px[i], want, 2e-4f);
    }
}

TEST_F(ShaderLibrary, PassVariantsClampWhatTheEffectReturns) {
    fx::AssemblyInput input;
    // Both pass functions return values far outside their limits, next to uv.x, which shows that
    // ordinary values pass through unchanged.
    input.effectSource = "vec4 fxPre(vec2 uv) { return vec4(-1e6, 1e6, uv.x, pow(4.0, 0.5)); }\n"
                         "vec4 fxState(vec2 uv) { return vec4(-5.0, 1e6, uv.x, 1.0); }\n"
                         "void main() { fragColor = texture(inputTexture, i_uv); }\n";
    input.prePass = true;
    input.statePass = true;
    fx::AssembledShader out = fx::AssembleEffect(input);

    ASSERT_TRUE(Compile(out.preText));
    std::vector<Vec4> pre = Draw(2, 1);
    // Pixel 1 of 2 has its centre at uv.x = 0.75. The pre pass keeps negative values down to
    // -65000, and the alpha of 2 shows that this channel isn't held to 1.
    ExpectVec4Near(pre[1], {-65000.f, 65000.f, 0.75f, 2.f}, 1e-4f);

    ASSERT_TRUE(Compile(out.stateText));
    std::vector<Vec4> state = Draw(2, 1);
    // The state pass has 0 as its lower limit, so -5 becomes 0 where the pre pass would keep it;
    // the upper limit is the same.
    ExpectVec4Near(state[0], {0.f, 65000.f, 0.25f, 1.f}, 1e-4f);
}

} // namespace
