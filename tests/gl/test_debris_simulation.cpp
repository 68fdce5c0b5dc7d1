// The debris simulation program on the GPU, driven directly: the test writes the 96 pieces
// into float state textures, draws small synthetic analysis fields, runs the pass into the four
// state targets and compares what comes back with the step computed here from its formulas.
#include "support/FloatTexture.h"
#include "support/GLSuiteTest.h"

#include "debris/DebrisCommonGlsl.h"
#include "debris/DebrisMaterial.h"
#include "debris/DebrisSimulationPass.h"
#include "framework/shaders/PassShaders.h"
#include "gpu/DualTarget.h"
#include "sdk/ffglex/FFGLFBO.h"
#include "sdk/ffglex/FFGLScreenQuad.h"
#include "sdk/ffglex/FFGLShader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using fx::debris::DebrisMaterial;
using fx::debris::kPieceCount;

// The order is the storage layout: value / 4 picks the state texture and value % 4 the colour
// channel, so SPIN (7) is alpha of state 1 and Z (12) is red of state 3. Step() slices pieces by
// this rule, so a reordering must also reach the shader and kChannelNames.
enum Channel { PX, PY, VX, VY, LIFE, GRAV, ANG, SPIN, SIZE, SD, SPAWNED, LIFES, Z, VZ, TILT, TSPD };
const char* const kChannelNames[16] = {"pos.x", "pos.y", "vel.x", "vel.y", "life",    "grav",
                                       "ang",   "spin",  "size",  "sd",    "spawned", "lifeS",
                                       "z",     "vz",    "tilt",  "tspd"};

// One piece: the texel of column i in states 0..3, four channels each.
using Piece = std::array<float, 16>;
using Pieces = std::vector<Piece>;
using Vec4 = std::array<float, 4>;
using Field = std::function<Vec4(float x, float y)>;

// The values double as the material index given to FrameMaterial() and as the index into
// kMaterialNames; the drip test walks them as plain integers 0 to 9.
enum Material {
    kFragment,
    kSolid,
    kLeafPaper,
    kWater,
    kViscous,
    kGasFire,
    kLight,
    kSparks,
    kSandDust,
    kDigital
};
const char* const kMaterialNames[10] = {"Fragment", "Solid", "Leaf Paper", "Water",     "Viscous",
                                        "Gas Fire", "Light", "Sparks",     "Sand Dust", "Digital"};

// Everything one step reads besides the pieces. The fields are linear or constant where the
// tests read them, so bilinear filtering reproduces them exactly and the reference step can
// evaluate them directly.
struct Env {
    // The second argument governs collision: tests that pass 0 get no body, floor or walls.
    DebrisMaterial m = fx::debris::FrameMaterial(kSolid, 1.f);
    float dt = 1.f / 60.f;
    // At 0 the free slots stay empty. Tests that compare with ReferenceStep() depend on this,
    // because the reference has no branch for births.
    float amount = 0.f;
    float inertia = 1.f;
    float seed = 1.61803f;
    float aspect = 16.f / 9.f;
    // Acts as a switch: the floor exists only above 0.5, so exactly 0.5 is off.
    float ground = 1.f;
    bool useMotion = false;
    // Red above 0.5 means inside the body, green sets how far a piece is pushed out, and the slope
    // of blue gives the surface direction. All zero is a frame without a body.
    Field mask = [](float, float) { return Vec4{0, 0, 0, 0}; };
    // Red and green hold the body velocity, which the rules multiply by 1.6 to get uv per second.
    Field phys = [](float, float) { return Vec4{0, 0, 0, 0}; };
    // Red is the motion history, which gates births only while useMotion is set.
    Field motion = [](float, float) { return Vec4{0, 0, 0, 0}; };
    // Alpha tells where picture is drawn; births need it.
    Field capture = [](float, float) { return Vec4{0, 0, 0, 0}; };
};

// Life 0 is what marks the slot as free. The life factor is 1 because a step replaces factors not
// above 0.1 by 1, so this slot comes back exactly as it went in.
Piece FreeSlot() {
    Piece p{};
    p[LIFES] = 1.f;
    return p;
}

// Half life makes the piece old enough to hit the body, which takes an age above 0.08 s, for any
// material whose life exceeds 0.16 s. Depth, rotation and tilt start at zero; tests set them
// afterwards.
Piece LivePiece(float x, float y, float vx, float vy, float grav, float size) {
    Piece p{};
    p[PX] = x;
    p[PY] = y;
    p[VX] = vx;
    p[VY] = vy;
    p[LIFE] = 0.5f;
    p[GRAV] = grav;
    p[SIZE] = size;
    // A live step carries this channel through untouched, so a nonzero value shows up if it gets
    // lost.
    p[SD] = 12.f;
    p[LIFES] = 1.f;
    return p;
}

// Mirrors the GLSL function; a and b must differ. With the edges 0.15 and 1.2 used for body speed,
// x = 0.675 gives t = 0.5 and a result of 0.5.
float Smoothstep(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

// Using floor keeps negative input in range as GLSL fract does: -0.25 gives 0.75.
float Fract(float x) {
    return x - std::floor(x);
}

// Stays in float on purpose of matching the shader: the large factors magnify rounding, so double
// precision would give other fractions.
float H21(float a, float b) {
    float qx = Fract(a * 123.34f), qy = Fract(b * 456.21f);
    float d = qx * (qx + 45.32f) + qy * (qy + 45.32f);
    qx += d;
    qy += d;
    return Fract(qx * qy);
}

// The live step of one piece as the rules state it, in double precision. Turbulence is left
// out: the reference runs only materials without it.
Piece ReferenceStep(Piece p, const Env& e) {
    const DebrisMaterial& m = e.m;
    // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_EQ(m.mTurb, 0.f) << "the reference step has no turbulence";
    const double dt = e.dt, aspect = e.aspect;
    p[SPAWNED] = 0.f;
    // Comes before the test for a free slot, so that free slots have their factor repaired as
    // well.
    if (!(p[LIFES] > 0.1f))
        p[LIFES] = 1.f;
    // A free slot keeps all its other channels. Negative life is brought to exactly 0.
    if (!(p[LIFE] > 0.f)) {
        p[LIFE] = 0.f;
        return p;
    }
    double x = p[PX], y = p[PY], vx = p[VX], vy = p[VY];
    double life = p[LIFE], spin = p[SPIN], tspd = p[TSPD], tilt = p[TILT];
    const double grav = p[GRAV], size = p[SIZE];

    // Drag time grows with size relative to the material's middle size, within limits: a piece at
    // a tenth of it uses factor 0.35, one at five times uses 2.8. The 1e-4 prevents a division by
    // zero.
    const double mid = (m.mSizeMin + m.mSizeMax) / 2.0;
    const double tau = m.mTau * std::clamp(size / std::max(mid, 1e-4), 0.35, 2.8);
    const double k = std::exp(-dt / tau);
    // The terminal velocity, where drag balances gravity: grav 4.9 with tau 0.5 gives -2.45. The
    // lines below are the exact solution of that motion, so splitting a step in two ends in the
    // same place.
    const double gy = -grav * tau;
    // The position formulas need the velocity from the start of the step, and vx and vy are
    // overwritten next.
    const double ux = vx, uy = vy;
    vx = ux * k;
    vy = gy + (uy - gy) * k;
    x += ux * tau * (1.0 - k);
    y += gy * dt + (uy - gy) * tau * (1.0 - k);

    // Age follows from life and leaves out the piece's own factor: with LIFES 1.3 a new piece
    // passes 0.08 only after about 0.104 s.
    const double age = (1.0 - life) * m.mLife;
    // Depth is read before this step moves it, and the limit is strict: a piece at z 0.28 passes
    // the body, one at -0.27 hits it.
    if (m.mCollide > 0 && age > 0.08 && std::fabs(p[Z]) < 0.28) {
        Vec4 field = e.mask(float(x), float(y));
        if (field[0] > 0.5f) {
            auto b = [&](double dx, double dy) {
                return double(e.mask(float(x + dx), float(y + dy))[2]);
            };
            // Central differences over 0.008 uv. One unit of x spans aspect frame heights, so
            // dividing by aspect puts both slopes in the same unit and makes the normal
            // perpendicular on screen.
            double gx = (b(0.004, 0) - b(-0.004, 0)) / 0.008 / aspect;
            double gyy = (b(0, 0.004) - b(0, -0.004)) / 0.008;
            double len = std::hypot(gx, gyy);
            // Where the blur is flat there is no direction to bounce in, and normalising would
            // divide by zero. The piece then passes without bounce or push.
            if (len > 1e-6) {
                // The blur rises into the body, so the negated gradient points outwards.
                double nx = -gx / len, ny = -gyy / len;
                Vec4 body = e.phys(float(x), float(y));
                // Body and piece velocities are both taken to frame heights per second, so x
                // carries the aspect factor while y does not.
                double bx = body[0] * 1.6 * aspect, by = body[1] * 1.6;
                double rx = vx * aspect - bx, ry = vy - by;
                double vn = rx * nx + ry * ny;
                // Negative means approaching the surface as seen from the moving body. A piece
                // that already leaves keeps its velocity and gets only the push below.
                if (vn < 0) {
                    double tx = rx - vn * nx, ty = ry - vn * ny;
                    // Restitution and friction both shrink with the collide strength: at 0.5 each
                    // has half its effect.
                    double r = m.mRest * m.mCollide, f = m.mFric * m.mCollide;
                    // The normal part is reversed and scaled by r, the tangential part loses the
                    // share f. With vn = -1 and r = 0.4 the piece leaves at 0.4 along the normal.
                    rx = -r * vn * nx + tx * (1 - f);
                    ry = -r * vn * ny + ty * (1 - f);
                    spin += (tx * ny - ty * nx) * 40 * f;
                    tspd += std::fabs(vn) * 6 * f;
                    // Adding the body velocity back returns to the frame's view, which is how an
                    // approaching body knocks a piece away faster.
                    vx = (bx + rx) / aspect;
                    vy = by + ry;
                }
                // Deeper pieces are pushed further, with at least 0.004 so that they clear the
                // surface. Green 0.8 gives 0.3 * 0.03 + 0.004 = 0.013 frame heights before the
                // collide factor.
                double depth = std::max((field[1] - 0.5) * 0.03, 0.0) + 0.004;
                x += nx / aspect * depth * m.mCollide;
                y += ny * depth * m.mCollide;
            }
        }
    }

    // The gravity condition exempts rising pieces, whose grav is negative, and those that hardly
    // fall.
    if (e.ground > 0.5f && m.mCollide > 0 && grav > 0.05) {
        // The centre rests half a size above the line at 0.03: a piece of size 0.02 lies at 0.04.
        const double floorY = 0.03 + size * 0.5;
        if (y < floorY) {
            y = floorY;
            if (vy < 0) {
                vy = -vy * m.mRest;
                // Rebounds this slow are cut to rest; otherwise gravity would restart a tiny
                // bounce at each landing.
                if (vy < 0.06)
                    vy = 0;
                vx *= 1 - m.mFric * 0.7;
                spin *= 0.4;
                tspd *= 0.3;
            }
            // Sliding friction acts in each step that finds the piece below the floor height, on
            // top of the one-off loss at impact above.
            vx *= std::exp(-dt * 6 * m.mFric);
            const double pi = 3.14159;
            // Moves the tilt a quarter of the way to the nearest multiple of pi, where the piece
            // lies flat: 0.5 becomes 0.375, while 2.0 heads for pi and becomes about 2.285.
            tilt += (std::floor(tilt / pi + 0.5) * pi - tilt) * 0.25;
        }
    }
    // The walls turn back only pieces moving outwards. One that is outside but already returning
    // is left alone, so it cannot be flipped out again.
    if (m.mCollide > 0) {
        if (x < 0 && vx < 0) {
            x = 0;
            vx = -vx * m.mRest;
        }
        if (x > 1 && vx > 0) {
            x = 1;
            vx = -vx * m.mRest;
        }
    }
    // Unlike x and y, depth moves with the speed after drag. The clamp holds z but leaves vz as it
    // is.
    double vz = p[VZ] * k;
    double z = std::clamp(p[Z] + vz * dt, -1.1, 3.0);
    // Angle and tilt advance with the speed from before damping, so the order of these four lines
    // matters for the comparison.
    double ang = p[ANG] + spin * dt;
    spin *= std::exp(-dt / 1.5);
    tilt += tspd * dt;
    tspd *= std::exp(-dt / 2.0);
    // A life of 1 lasts mLife * LIFES seconds.
    life -= dt / (m.mLife * p[LIFES]);
    // The upper limit is wider than the others. Only life is cleared; the position stays, which
    // lets tests read where a piece died.
    if (x < -0.2 || x > 1.2 || y < -0.2 || y > 1.35)
        life = 0;

    // Must follow the order of Channel; the 0 after SD is SPAWNED, which a live step clears.
    const double out[16] = {
        x, y,  vx,   vy,  std::max(life, 0.0), grav, ang, spin, size, p[SD], 0, p[LIFES],
        z, vz, tilt, tspd};
    for (int c = 0; c < 16; ++c)
        p[c] = static_cast<float>(out[c]);
    return p;
}

// The tolerance is absolute for values up to 1 and relative beyond: at 2e-5 a spin of 4 may be off
// by 8e-5, a size of 0.02 by 2e-5.
void ExpectPieceNear(const Piece& got, const Piece& want, float tolerance) {
    for (int c = 0; c < 16; ++c)
        EXPECT_NEAR(got[c], want[c], tolerance * std::max(1.f, std::fabs(want[c])))
            << kChannelNames[c];
}

class DebrisSimulation : public testing_support::GLSuiteTest {
protected:
    void SetUp() override {
        GLSuiteTest::SetUp();
        // A fatal failure in the base SetUp() ends only that function, so it has to be checked
        // here before any GL call.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(simulation.Build() && simulation.Finish());
        // One column per piece. Float targets are needed because state values are negative or
        // above 1.
        for (ffglex::FFGLFBO& target : outputs)
            ASSERT_TRUE(target.Create(kPieceCount, 1, GL_RGBA32F));
        // The order of the outputs fixes which state each target receives; Step() reads them back
        // by the same index.
        ASSERT_TRUE(step.Create(outputs[0], outputs[1], &outputs[2], &outputs[3]));
    }

    void TearDown() override {
        simulation.Release();
        hashProgram.FreeGLResources();
        step.Release();
        for (ffglex::FFGLFBO& target : outputs)
            target.Release();
        DeleteFields();
        // Read after the releases, so that errors they raise count along with those left by the
        // test body.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        GLSuiteTest::TearDown();
    }

    // A field texture of 64 x 36 texels holding the function at the texel centres.
    static GLuint FieldTexture(const Field& f) {
        // The same 16:9 shape as the default aspect. A linear field survives 64 x 36 samples
        // exactly between texel centres, while a hard step is smeared over one texel.
        const int w = 64, h = 36;
        std::vector<float> rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Vec4 v = f((x + 0.5f) / w, (y + 0.5f) / h);
                rgba.insert(rgba.end(), v.begin(), v.end());
            }
        return testing_support::FloatTexture(w, h, rgba, GL_LINEAR);
    }

    void DeleteFields() {
        // Zeroing the names makes a second call harmless, since glDeleteTextures ignores 0. Both
        // UploadFields() and TearDown() call this.
        for (GLuint& texture : fieldTextures) {
            glDeleteTextures(1, &texture);
            texture = 0;
        }
    }

    // Draws the env's fields; call again after changing them.
    void UploadFields(const Env& e) {
        // The fixture owns the field textures, so the old set goes before the new names replace
        // it.
        DeleteFields();
        fieldTextures = {FieldTexture(e.mask), FieldTexture(e.phys), FieldTexture(e.motion),
                         FieldTexture(e.capture)};
    }

    // One frame step of all 96 pieces on the GPU.
    Pieces Step(const Pieces& pieces, const Env& e) {
        // UploadFields() has to come first. From the env only the scalars and the material are
        // read here, so a new dt, seed, ground or useMotion needs no upload while a changed field
        // function does.
        EXPECT_EQ(pieces.size(), static_cast<size_t>(kPieceCount));
        GLuint states[4];
        // Splits each piece into four RGBA texels, one per state; piece i lands in column i.
        for (int s = 0; s < 4; ++s) {
            std::vector<float> texels;
            for (const Piece& p : pieces)
                texels.insert(texels.end(), p.begin() + 4 * s, p.begin() + 4 * s + 4);
            // Nearest filtering keeps neighbouring pieces from mixing.
            states[s] = testing_support::FloatTexture(kPieceCount, 1, texels, GL_NEAREST);
        }
        fx::debris::DebrisSimulationTextures textures;
        textures.maskField = fieldTextures[0];
        textures.physField = fieldTextures[1];
        textures.motionField = fieldTextures[2];
        textures.capture = fieldTextures[3];
        std::copy(states, states + 4, textures.state);
        fx::debris::DebrisSimulationUniforms u;
        u.dt = e.dt;
        u.amount = e.amount;
        u.inertia = e.inertia;
        u.seed = e.seed;
        u.aspect = e.aspect;
        u.useMotion = e.useMotion;
        u.floor = e.ground;
        u.material = e.m;

        Pieces result(pieces.size());
        std::vector<float> row(kPieceCount * 4);
        // Inputs are fresh textures and outputs are the fixture's targets, so the pass does not
        // read what it writes.
        simulation.Run(step, textures, u, quad);
        for (int s = 0; s < 4; ++s) {
            // Reads the targets one at a time and puts each back at the offset 4 * s it was cut
            // from.
            glBindFramebuffer(GL_FRAMEBUFFER, outputs[s].fbo);
            glReadPixels(0, 0, kPieceCount, 1, GL_RGBA, GL_FLOAT, row.data());
            for (int i = 0; i < kPieceCount; ++i)
                std::copy(row.begin() + 4 * i, row.begin() + 4 * i + 4, result[i].begin() + 4 * s);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteTextures(4, states);
        return result;
    }

    // Feeds every result back through the CPU as 32-bit floats, the format of the state itself, so
    // chaining steps loses no precision. The caller's pieces are a copy and stay as they were.
    Pieces Run(Pieces pieces, const Env& e, int steps) {
        for (int n = 0; n < steps; ++n)
            pieces = Step(pieces, e);
        return pieces;
    }

    // The random numbers a free slot draws, as the GPU computes them for `seed`: per piece
    // {spawn draw, drip draw, hx, hy, hz, hw, first candidate x, first candidate y}.
    std::vector<std::array<float, 8>> Hashes(float seed) {
        // Compiled on first use and kept by the fixture, so later seeds in the same test only
        // redraw.
        if (!hashProgram.IsReady()) {
            // Fragment centres lie at half integers, so the floor of the x coordinate is the piece
            // index. The eight numbers need two rows: the first holds spawn draw, drip draw, hx
            // and hy, the second hz, hw and the candidate position.
            const std::string text =
                std::string("#version 410 core\n") + fx::debris::kDebrisCommonGlsl + R"GLSL(
in vec2 uv;
out vec4 fragColor;
uniform float seed;
uniform float k0; // 0, the first candidate, as a uniform like the loop index it stands for
void main()
{
    float fi = floor(gl_FragCoord.x);
    if (gl_FragCoord.y < 1.0)
        fragColor = vec4(h21(fi, seed), h21(fi + 3.0, seed * 2.3), h21(fi, seed + 7.0),
                         h21(fi + 9.0, seed));
    else
        fragColor = vec4(h21(seed, fi * 3.0), h21(seed * 0.7, fi + 11.0),
                         h21(fi * 1.37 + k0, seed * 1.1), h21(k0 * 2.11 + fi, seed * 1.7 + 3.0));
}
)GLSL";
            EXPECT_TRUE(hashProgram.Compile(fx::kPassThroughVertex, text));
        }
        ffglex::FFGLFBO target;
        EXPECT_TRUE(target.Create(kPieceCount, 2, GL_RGBA32F));
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        // Matches the target, so each piece gets exactly one fragment per row.
        glViewport(0, 0, kPieceCount, 2);
        hashProgram.Use();
        hashProgram.SetIfPresent("seed", seed);
        hashProgram.SetIfPresent("k0", 0.f);
        quad.Draw();
        std::vector<float> px(kPieceCount * 2 * 4);
        glReadPixels(0, 0, kPieceCount, 2, GL_RGBA, GL_FLOAT, px.data());
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target.Release();
        std::vector<std::array<float, 8>> hashes(kPieceCount);
        for (int i = 0; i < kPieceCount; ++i)
            for (int c = 0; c < 4; ++c) {
                // The second row starts after kPieceCount texels: with 96 pieces, hz of piece 2 is
                // at px[4 * 98] = px[392].
                hashes[i][c] = px[4 * i + c];
                hashes[i][4 + c] = px[4 * (kPieceCount + i) + c];
            }
        return hashes;
    }

    fx::debris::DebrisSimulationPass simulation;
    ffglex::FFGLShader hashProgram;
    ffglex::FFGLFBO outputs[4];
    fx::DualTarget step; // the four outputs, drawn at once
    // In the order mask, phys, motion, capture, as Step() hands them out. Zero means no texture is
    // held.
    std::array<GLuint, 4> fieldTextures{};
};

// Step() expects exactly kPieceCount pieces, so tests start from this full set and overwrite the
// first few.
Pieces AllFree() {
    return Pieces(kPieceCount, FreeSlot());
}

// The hash multiplies its inputs by hundreds before taking fractions, so a last-bit difference
// in an input changes everything: the compiler may fold a shader's constant arithmetic in
// ways this side does not. The spawn draw h21(i, seed) takes its inputs as they are and is
// compared here; the other draws are taken from the GPU by Hashes().
TEST_F(DebrisSimulation, HashMatchesItsFormula) {
    for (float seed : {1.f, 1.61803f, 7.18f, 5.94f}) {
        auto gpu = Hashes(seed);
        for (int i = 0; i < kPieceCount; ++i) {
            // The hash wraps at 1, so 0.999 and 0.001 count as 0.002 apart rather than 0.998.
            float d = std::fabs(gpu[i][0] - H21(static_cast<float>(i), seed));
            EXPECT_LT(std::min(d, 1.f - d), 5e-3f) << "piece " << i << " seed " << seed;
        }
    }
}

// Every channel of one step for pieces that meet nothing: drag and gravity, depth, rotation,
// ageing, the depth limits, the life factor rule, and free slots written back.
TEST_F(DebrisSimulation, OneStepOfAFreePieceFollowsTheRules) {
    Env e;
    e.m = fx::debris::FrameMaterial(kSolid, 0.f); // no body, floor or walls
    e.dt = 1.f / 30.f;
    UploadFields(e);
    Pieces pieces = AllFree();
    const float mid = (e.m.mSizeMin + e.m.mSizeMax) / 2;
    pieces[0] = LivePiece(0.5f, 0.6f, 0.3f, 0.8f, 4.9f, mid);
    pieces[1] = LivePiece(0.2f, 0.9f, -0.4f, -0.2f, 5.5f, mid * 0.1f); // tau clamped at 0.35
    pieces[2] = LivePiece(0.7f, 0.3f, 0.0f, 1.5f, 4.2f, mid * 5.f);    // tau clamped at 2.8
    // Gives the three pieces spins of 4, 1 and -2 and depths on both sides of zero, so a sign
    // error shows. SPAWNED starts at 1 to prove that the step clears it.
    for (int i = 0; i < 3; ++i) {
        Piece& p = pieces[i];
        p[ANG] = 0.3f * i;
        p[SPIN] = 4.f - 3.f * i;
        p[TILT] = 1.1f;
        p[TSPD] = -2.f + i;
        p[Z] = 0.2f - 0.3f * i;
        p[VZ] = 0.6f - 0.4f * i;
        p[SPAWNED] = 1.f;
    }
    pieces[1][LIFES] = 1.3f;
    pieces[2][LIFES] = 0.05f; // not above 0.1: counts as 1
    pieces[3] = LivePiece(0.5f, 0.5f, 0, 0, 4.9f, mid);
    // Starts 0.01 from the limit and moves towards it at 5 per second, so that this step reaches
    // the clamp; piece 4 does the same at the other end.
    pieces[3][Z] = 2.99f;
    pieces[3][VZ] = 5.f;
    pieces[4] = LivePiece(0.5f, 0.5f, 0, 0, 4.9f, mid);
    pieces[4][Z] = -1.09f;
    pieces[4][VZ] = -5.f;
    // A free slot keeps what it held, with life 0 and spawned 0.
    pieces[5] = LivePiece(0.4f, 0.4f, 0.1f, 0.2f, 3.f, 0.02f);
    pieces[5][LIFE] = -0.25f;
    pieces[5][SPAWNED] = 1.f;
    pieces[5][LIFES] = 0.9f;

    Pieces next = Step(pieces, e);
    for (int i = 0; i < kPieceCount; ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        // Compares all 96 slots, so a write into an untouched free slot fails too.
        ExpectPieceNear(next[i], ReferenceStep(pieces[i], e), 2e-5f);
    }
    EXPECT_FLOAT_EQ(next[3][Z], 3.0f);
    EXPECT_FLOAT_EQ(next[4][Z], -1.1f);
    EXPECT_EQ(next[5][LIFE], 0.f);
    EXPECT_EQ(next[5][SPAWNED], 0.f);
    EXPECT_FLOAT_EQ(next[5][PX], 0.4f);
}

// The closed-form drag step puts a piece on the same path whatever the frame step.
TEST_F(DebrisSimulation, FreeFlightFollowsOnePathAtEveryFrameStep) {
    Env e;
    e.m = fx::debris::FrameMaterial(kSparks, 0.f);
    UploadFields(e);
    Pieces start = AllFree();
    start[0] = LivePiece(0.3f, 0.5f, 0.5f, 1.2f, 2.5f, 0.008f);
    start[1] = LivePiece(0.8f, 0.9f, -0.3f, 0.f, 2.0f, 0.003f);
    start[0][LIFE] = start[1][LIFE] = 1.f;
    const double T = 0.4;
    // Both runs cover the same 0.4 s, so both are held to the same end values.
    for (int stepsPerT : {96, 6}) { // 1/240 s and 1/15 s
        e.dt = static_cast<float>(T / stepsPerT);
        Pieces end = Run(start, e, stepsPerT);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE("piece " + std::to_string(i) + ", " + std::to_string(stepsPerT) +
                         " steps");
            const Piece& p = start[i];
            const double mid = (e.m.mSizeMin + e.m.mSizeMax) / 2.0;
            const double tau = e.m.mTau * std::clamp(p[SIZE] / mid, 0.35, 2.8);
            // The expected state is a single step of length T in closed form. Agreement after 96
            // and after 6 steps shows that the result does not depend on how T is divided.
            const double k = std::exp(-T / tau), g = -p[GRAV] * tau;
            EXPECT_NEAR(end[i][PX], p[PX] + p[VX] * tau * (1 - k), 1e-4);
            EXPECT_NEAR(end[i][PY], p[PY] + g * T + (p[VY] - g) * tau * (1 - k), 1e-4);
            EXPECT_NEAR(end[i][VX], p[VX] * k, 1e-4);
            EXPECT_NEAR(end[i][VY], g + (p[VY] - g) * k, 1e-4);
            // LivePiece() sets the life factor to 1, so it drops out here.
            EXPECT_NEAR(end[i][LIFE], 1 - T / e.m.mLife, 1e-4);
        }
    }
}

// A field with the body on the right: r and g inside, the large blur rising into the body, and
// a body surface moving at (-0.1, 0.05) uv per s, towards the pieces.
Env BodyEnv() {
    Env e;
    e.m = fx::debris::FrameMaterial(kFragment, 0.8f);
    // The blur rises with x alone, so the outward normal is exactly -x: a bounce acts on VX, and
    // friction on VY.
    e.mask = [](float x, float) { return Vec4{1.f, 0.8f, 0.3f + 0.4f * x, 0.f}; };
    e.phys = [](float, float) { return Vec4{-0.1f, 0.05f, 0.f, 0.f}; };
    return e;
}

TEST_F(DebrisSimulation, BodyReflectsPiecesWithRestitutionFrictionAndSpin) {
    Env e = BodyEnv();
    UploadFields(e);
    Pieces pieces = AllFree();
    // Fragment lives 1.8 s, so this age stays under the 0.08 s a piece needs before it can hit the
    // body.
    const float youngLife = 1.f - 0.05f / 1.8f; // 0.05 s old
    // Live pieces are at half life, 0.9 s old for Fragment.
    pieces[0] = LivePiece(0.5f, 0.5f, 0.6f, 0.3f, 0.1f, 0.02f); // into the body, grazing
    pieces[1] = LivePiece(0.5f, 0.5f, 0.6f, 0.3f, 0.1f, 0.02f);
    pieces[1][LIFE] = youngLife;
    pieces[2] = LivePiece(0.5f, 0.5f, 0.6f, 0.3f, 0.1f, 0.02f);
    pieces[2][Z] = 0.28f; // off the body's plane
    pieces[3] = LivePiece(0.5f, 0.5f, 0.6f, 0.3f, 0.1f, 0.02f);
    pieces[3][Z] = -0.27f;
    // Before drag its speed is -0.6 * 16/9 = -1.07 and the surface moves at -0.1 * 1.6 * 16/9 =
    // -0.28, so it outruns the surface by about 0.78 and the bounce branch is skipped.
    pieces[4] = LivePiece(0.5f, 0.5f, -0.6f, 0.f, 0.1f, 0.02f); // leaving: only pushed out
    // The control run: same pieces and same uploaded fields, with collision off. It shows where
    // the pieces would go without a body.
    Env free = e;
    free.m = fx::debris::FrameMaterial(kFragment, 0.f);
    Pieces through = Step(pieces, free);
    EXPECT_GT(through[0][VX], 0.5f);
    EXPECT_EQ(through[0][SPIN], 0.f);

    Pieces next = Step(pieces, e);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        ExpectPieceNear(next[i], ReferenceStep(pieces[i], e), 2e-5f);
    }
    // The reference agrees; make sure it is the body that acted, not a bystander rule.
    EXPECT_LT(next[0][VX], 0.f);
    EXPECT_NE(next[0][SPIN], 0.f);
    // Pieces 1 and 2 are the exceptions, too young and off the plane, and must fly on.
    EXPECT_GT(next[1][VX], 0.5f);
    EXPECT_GT(next[2][VX], 0.5f);
    EXPECT_LT(next[3][VX], 0.f);
    // The full push is 0.013 frame heights, or about 0.0073 in x, so 0.005 is out of reach for
    // rounding.
    EXPECT_LT(next[4][PX], through[4][PX] - 0.005f);
    EXPECT_FLOAT_EQ(next[4][VX], through[4][VX]);
}

TEST_F(DebrisSimulation, FloorAndWallsBounceWithRestitutionAndPiecesSettle) {
    Env e;
    e.m = fx::debris::FrameMaterial(kSolid, 1.f);
    UploadFields(e);
    const float size = 0.02f, floorY = 0.03f + size * 0.5f;
    Pieces pieces = AllFree();
    // At speed 1 it falls about 0.017 in one step, more than the 0.005 it has left.
    pieces[0] = LivePiece(0.5f, floorY + 0.005f, 0.2f, -1.f, 4.9f, size); // lands this step
    pieces[0][TILT] = 0.5f;
    pieces[0][TSPD] = 1.f;
    pieces[0][SPIN] = 2.f;
    // Gravity adds about 0.08 during the step, so it strikes at roughly 0.10 and restitution
    // brings that under the resting limit.
    pieces[1] = LivePiece(0.3f, floorY, 0.f, -0.02f, 4.9f, size); // rebound below 0.06
    // Covers about 0.033 in the step and so ends beyond x = 1.
    pieces[2] = LivePiece(0.995f, 0.5f, 2.f, 0.f, 4.9f, size);    // right wall
    pieces[3] = LivePiece(0.005f, 0.5f, -2.f, 0.f, 4.9f, size);   // left wall
    for (Piece& p : pieces)
        p[LIFES] = 1.4f;

    Pieces next = Step(pieces, e);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        ExpectPieceNear(next[i], ReferenceStep(pieces[i], e), 2e-5f);
    }
    EXPECT_FLOAT_EQ(next[0][PY], floorY);
    EXPECT_GT(next[0][VY], 0.3f);
    EXPECT_EQ(next[1][VY], 0.f);
    EXPECT_FLOAT_EQ(next[2][PX], 1.f);
    EXPECT_LT(next[2][VX], 0.f);
    EXPECT_FLOAT_EQ(next[3][PX], 0.f);
    EXPECT_GT(next[3][VX], 0.f);

    // Dropped from higher up, the piece bounces lower each time and comes to rest on the floor.
    Pieces drop = AllFree();
    drop[0] = LivePiece(0.5f, 0.45f, 0.f, 0.f, 4.9f, size);
    // Full life and a long life factor keep the piece alive for the 150 steps, 2.5 s, that it has
    // to settle.
    drop[0][LIFE] = 1.f;
    drop[0][LIFES] = 1.4f;
    std::vector<float> rebounds;
    float previousVy = 0.f;
    for (int n = 0; n < 150; ++n) {
        drop = Step(drop, e);
        // A bounce shows as a change from falling to rising between two steps. At rest VY is 0,
        // which adds no entry.
        if (previousVy < 0.f && drop[0][VY] > 0.f)
            rebounds.push_back(drop[0][VY]);
        previousVy = drop[0][VY];
    }
    ASSERT_GE(rebounds.size(), 2u);
    for (size_t n = 1; n < rebounds.size(); ++n)
        EXPECT_LT(rebounds[n], rebounds[n - 1]);
    // Without this a dead piece, frozen where it died, could pass for one at rest.
    EXPECT_GT(drop[0][LIFE], 0.f);
    EXPECT_EQ(drop[0][VY], 0.f);
    EXPECT_FLOAT_EQ(drop[0][PY], floorY);

    // Ground at 0.5 is no floor.
    e.ground = 0.5f;
    // Piece 1 starts on the floor height and moves down, so a single step is enough to take it
    // below.
    EXPECT_LT(Step(pieces, e)[1][PY], floorY);
}

// Light never collides, and no material does with Collide at 0: pieces fall through the floor
// line and die below the frame.
TEST_F(DebrisSimulation, WithoutCollisionThereIsNoFloorAndPiecesDieBelowTheFrame) {
    struct Case {
        Material material;
        float collide;
    };
    // Light gets full collide and must still fall through; the other two have it switched off.
    for (Case c : {Case{kLight, 1.f}, Case{kSolid, 0.f}, Case{kSparks, 0.f}}) {
        SCOPED_TRACE(kMaterialNames[c.material]);
        Env e;
        e.m = fx::debris::FrameMaterial(c.material, c.collide);
        UploadFields(e);
        Pieces pieces = AllFree();
        pieces[0] = LivePiece(0.5f, 0.1f, 0.f, -2.f, 4.9f, 0.01f);
        pieces[0][LIFE] = 1.f;
        bool wentBelowFloor = false;
        int n = 0;
        // Stops at the first step that finds the piece dead, within one second at most. Inside the
        // loop, life and height are checked against each other at the -0.2 limit.
        for (; n < 60 && pieces[0][LIFE] > 0.f; ++n) {
            float yBefore = pieces[0][PY];
            pieces = Step(pieces, e);
            wentBelowFloor |= pieces[0][PY] < 0.03f;
            if (pieces[0][LIFE] > 0.f)
                EXPECT_GE(pieces[0][PY], -0.2f) << "alive below the frame at step " << n;
            else
                EXPECT_LT(pieces[0][PY], -0.2f) << "died at " << yBefore;
        }
        EXPECT_TRUE(wentBelowFloor);
        EXPECT_EQ(pieces[0][LIFE], 0.f) << "still alive after " << n << " steps";
    }
}

TEST_F(DebrisSimulation, GasFireRisesThroughTheFloorLineAndDiesAboveTheFrame) {
    Env e;
    e.m = fx::debris::FrameMaterial(kGasFire, 1.f);
    UploadFields(e);
    const float size = 0.03f;
    Pieces pieces = AllFree();
    pieces[0] = LivePiece(0.5f, 0.01f, 0.f, 0.f, -0.9f, size); // under the floor line
    pieces[1] = LivePiece(0.4f, 1.3f, 0.f, 1.f, -0.9f, size);
    pieces[2] = LivePiece(0.999f, 0.6f, 2.f, 0.f, -0.9f, size); // the walls still act
    // The condition spares the free slots: giving them life would turn them into pieces.
    for (Piece& p : pieces)
        if (p[LIFE] > 0.f)
            p[LIFE] = 1.f;

    Pieces next = Step(pieces, e);
    EXPECT_GT(next[0][PY], 0.01f);
    // Had the floor acted, the piece would sit at 0.045.
    EXPECT_LT(next[0][PY], 0.03f + size * 0.5f) << "the floor lifted a rising piece";
    EXPECT_FLOAT_EQ(next[2][PX], 1.f);
    // Zero is allowed, because a material with restitution 0 would stop at the wall.
    EXPECT_LE(next[2][VX], 0.f);

    int n = 0;
    for (; n < 30 && pieces[1][LIFE] > 0.f; ++n) {
        // Still the starting set, since the checks above used a separate result. Piece 1 needs
        // only 0.05 to cross the upper limit.
        pieces = Step(pieces, e);
        EXPECT_GT(pieces[1][VY], 0.f);
        EXPECT_EQ(pieces[1][LIFE] > 0.f, pieces[1][PY] <= 1.35f) << "y " << pieces[1][PY];
    }
    EXPECT_EQ(pieces[1][LIFE], 0.f);
}

// Free slots only, over fields where every candidate is on a moving outline of drawn
// picture: the first candidate always passes, so the spawn draw alone decides.
Env OpenField(Material material, float amount) {
    Env e;
    e.m = fx::debris::FrameMaterial(material, 1.f);
    e.amount = amount;
    e.inertia = 0.8f;
    // Blue stays within 0.05 of 0.5 over the whole frame, which makes every point count as
    // outline. Its slope towards +x makes pieces leave towards -x.
    e.mask = [](float x, float) { return Vec4{0.f, 0.f, 0.45f + 0.1f * x, 0.f}; };
    e.phys = [](float, float) { return Vec4{0.3f, -0.1f, 0.f, 0.f}; };
    e.capture = [](float, float) { return Vec4{0.5f, 0.5f, 0.5f, 1.f}; };
    return e;
}

TEST_F(DebrisSimulation, SpawnChanceFollowsAmountAndMaterialAndIsCappedAt095) {
    struct Case {
        Material material;
        float amount, chance;
    };
    // The chance is amount times a material rate: 0.5 gives 0.6 for Sparks and 0.1 gives 0.06 for
    // Fragment, while Sand Dust at full amount runs into the cap.
    for (Case c :
         {Case{kSandDust, 1.f, 0.95f}, Case{kSparks, 0.5f, 0.6f}, Case{kFragment, 0.1f, 0.06f}}) {
        SCOPED_TRACE(kMaterialNames[c.material]);
        Env e = OpenField(c.material, c.amount);
        UploadFields(e);
        int above = 0, spawned = 0;
        for (int frame = 1; frame <= 12; ++frame) {
            // A new seed gives new draws; the fields do not depend on it and stay uploaded.
            e.seed = static_cast<float>(frame) * 0.61803f + 1.f;
            auto hashes = Hashes(e.seed);
            Pieces next = Step(AllFree(), e);
            for (int i = 0; i < kPieceCount; ++i) {
                const float draw = hashes[i][0];
                // Rounding could put a draw this close on either side of the threshold.
                if (std::fabs(draw - c.chance) < 2e-3f)
                    continue;
                EXPECT_EQ(next[i][SPAWNED], draw < c.chance ? 1.f : 0.f)
                    << "piece " << i << " draw " << draw;
                above += draw > c.chance;
                spawned += next[i][SPAWNED] > 0.5f;
            }
        }
        // Ensures that both outcomes occurred. Under the cap only about one draw in twenty is
        // refused, hence the twelve frames.
        EXPECT_GT(above, 0);
        EXPECT_GT(spawned, 0);
    }
}

// The launch of every piece born on the open field, against the birth rules.
TEST_F(DebrisSimulation, NewPiecesLaunchAsTheRulesSay) {
    for (Material material : {kSolid, kWater, kFragment, kGasFire}) {
        SCOPED_TRACE(kMaterialNames[material]);
        Env e = OpenField(material, 1.f);
        UploadFields(e);
        const DebrisMaterial& m = e.m;
        const float mid = (m.mSizeMin + m.mSizeMax) / 2;
        const double bvx = 0.3 * 1.6, bvy = -0.1 * 1.6;
        // The body moves at about 0.87 frame heights per second, which makes t about 0.76. This t
        // scales pop, scatter, size, spin and tumble below.
        const double s = std::hypot(bvx * e.aspect, bvy);
        const double t = Smoothstep(0.15f, 1.2f, static_cast<float>(s));
        auto hashes = Hashes(e.seed);
        Pieces next = Step(AllFree(), e);
        int checked = 0;
        for (int i = 0; i < kPieceCount; ++i) {
            const auto& h = hashes[i];
            if (next[i][SPAWNED] < 0.5f)
                continue;
            // Skip draws so near 0 or 1 that a last-bit difference could wrap them.
            if (std::any_of(h.begin() + 2, h.end(),
                            [](float v) { return v < 2e-3f || v > 0.998f; }))
                continue;
            SCOPED_TRACE("piece " + std::to_string(i));
            ++checked;
            const double hx = h[2], hy = h[3], hz = h[4], hw = h[5];
            const double bx = bvx * m.mInherit * e.inertia, by = bvy * m.mInherit * e.inertia;
            // The random factor runs from 0.6 to 1.4. The pop pushes along the outward normal,
            // here -x, which is why it appears only in vx.
            const double pop = m.mPop * (0.6 + 0.8 * hz) * (0.5 + t) * e.inertia;
            double vx = bx - pop / e.aspect + (hx - 0.5) * 0.14 / e.aspect * (0.5 + t);
            double vy = by + (hy - 0.5) * 0.14 * (0.5 + t);
            // The sign of mSizeBy selects which end of the size range fast movement favours; its
            // magnitude says how strongly.
            const double target = m.mSizeBy >= 0 ? m.mSizeMax : m.mSizeMin;
            // The exponential spreads sizes from about 0.39 to 2.6 times, so the clamp is needed
            // to hold the extremes.
            const double size = std::clamp((mid + (target - mid) * t * std::fabs(m.mSizeBy)) *
                                               (0.65 + 0.7 * hz) * std::exp((hw - 0.5) * 1.9),
                                           m.mSizeMin * 0.4, m.mSizeMax * 2.0);
            // Stands in for mass. Pop and scatter are divided by its root, so a factor of 2.5
            // leaves 63 percent of them and 0.4 raises them to 158 percent. The motion taken over
            // from the body gets a separate random share of 0.7 to 1.3.
            const double mk = std::clamp(size / mid, 0.4, 2.5);
            const double share = 0.7 + 0.6 * Fract(static_cast<float>(hy * 5.3));
            vx = (vx - bx) / std::sqrt(mk) + bx * share;
            vy = (vy - by) / std::sqrt(mk) + by * share;
            // Materials with mG from 0 up to 0.5 get a faint fall of 0.02 to 0.14 whatever the
            // exact mG. Others vary by a fifth: 5 gives 4 to 6, and a negative value stays
            // negative.
            const double grav =
                m.mG >= 0 && m.mG < 0.5 ? 0.02 + 0.12 * hx : m.mG * (0.8 + 0.4 * hx);

            EXPECT_NEAR(next[i][PX], h[6], 1e-5);
            EXPECT_NEAR(next[i][PY], h[7], 1e-5);
            EXPECT_NEAR(next[i][VX], vx, 2e-4);
            EXPECT_NEAR(next[i][VY], vy, 2e-4);
            EXPECT_EQ(next[i][LIFE], 1.f);
            EXPECT_NEAR(next[i][GRAV], grav, 1e-4);
            EXPECT_EQ(next[i][ANG], 0.f);
            EXPECT_NEAR(next[i][SPIN], (hy - 0.5) * 2 * m.mSpin * (0.5 + t), 1e-4);
            EXPECT_NEAR(next[i][SIZE], size, 1e-6);
            EXPECT_NEAR(next[i][SD], hx * 97, 1e-3);
            EXPECT_NEAR(next[i][LIFES], 0.6 + 0.8 * Fract(static_cast<float>(hx * 7.31 + hw)),
                        1e-3);
            EXPECT_EQ(next[i][Z], 0.f);
            EXPECT_NEAR(next[i][VZ], (hw - 0.5) * 2 * (m.mPop * 1.8 + 0.15) * (0.4 + t) * e.inertia,
                        1e-4);
            EXPECT_EQ(next[i][TILT], 0.f);
            EXPECT_NEAR(next[i][TSPD], (hz - 0.5) * 2 * (m.mSpin * 1.2 + 0.4) * (0.4 + t), 1e-4);
        }
        // Births and the skipped draws thin out the set; this keeps the test from passing with
        // hardly anything compared.
        EXPECT_GT(checked, 30);
    }
}

// A nearly still body throws nothing off, except that Water and Viscous drip from its
// underside where the picture moves; a still picture, with no motion history, throws nothing.
TEST_F(DebrisSimulation, NearlyStillBodyOnlyDripsFromItsUndersideWhereThePictureMoves) {
    struct Motion {
        const char* name;
        bool useMotion;
        float history;
        bool mayDrip;
    };
    // Without motion history there is nothing to rule a drip out, so the first case may drip just
    // like the moving one.
    const Motion motions[] = {{"no motion history", false, 0.f, true},
                              {"outline moving a little", true, 1.f, true},
                              {"still picture", true, 0.f, false}};
    std::vector<float> seeds;
    std::vector<std::vector<std::array<float, 8>>> hashes;
    for (int frame = 1; frame <= 6; ++frame) {
        seeds.push_back(static_cast<float>(frame) * 0.61803f + 1.f);
        // Depends on the seed alone, so the six sets are drawn once and shared by all 60
        // combinations of material, side and motion.
        hashes.push_back(Hashes(seeds.back()));
    }
    for (int material = 0; material < 10; ++material) {
        SCOPED_TRACE(kMaterialNames[material]);
        for (bool underside : {true, false})
            for (const Motion& motion : motions) {
                SCOPED_TRACE(underside ? "outline facing down" : "outline facing up");
                SCOPED_TRACE(motion.name);
                Env e;
                e.m = fx::debris::FrameMaterial(material, 1.f);
                e.amount = 1.f;
                e.useMotion = motion.useMotion;
                // The large blur rises towards the body: above the outline, or below it.
                e.mask = [underside](float, float y) {
                    return Vec4{0.f, 0.f, underside ? 0.3f + 0.4f * y : 0.7f - 0.4f * y, 0.f};
                };
                // About 0.09 frame heights per second, below the 0.15 where launch strength starts
                // to rise.
                e.phys = [](float, float) { return Vec4{0.03f, 0.02f, 0.f, 0.f}; };
                // Holds a reference to the loop's motion entry, which is fine because the env does
                // not outlive this iteration.
                e.motion = [&motion](float, float) { return Vec4{motion.history, 0.f, 0.f, 0.f}; };
                e.capture = [](float, float) { return Vec4{0.5f, 0.5f, 0.5f, 1.f}; };
                UploadFields(e);
                const bool drips = underside && e.m.mDrip > 0.f && motion.mayDrip;
                int born = 0;
                for (size_t frame = 0; frame < seeds.size(); ++frame) {
                    e.seed = seeds[frame];
                    Pieces before = AllFree();
                    // Tags each slot with its index, so a slot without a birth can be shown to
                    // come back with its own old content.
                    for (int i = 0; i < kPieceCount; ++i)
                        before[i][SD] = static_cast<float>(i);
                    Pieces next = Step(before, e);
                    for (int i = 0; i < kPieceCount; ++i) {
                        if (next[i][SPAWNED] < 0.5f) {
                            EXPECT_EQ(next[i][LIFE], 0.f);
                            EXPECT_EQ(next[i][SD], static_cast<float>(i));
                            continue;
                        }
                        ++born;
                        EXPECT_TRUE(drips) << "piece " << i << " born from a nearly still body";
                        // A drip needs a draw of at most 0.25; the margin allows for rounding.
                        EXPECT_LE(hashes[frame][i][1], 0.25f + 2e-3f) << "drip draw of piece " << i;
                        // A drip starts straight down at 0.05 with no share of the body's motion
                        // or depth speed, which tells it apart from a launch.
                        EXPECT_EQ(next[i][VX], 0.f);
                        EXPECT_FLOAT_EQ(next[i][VY], -0.05f);
                        EXPECT_EQ(next[i][VZ], 0.f);
                    }
                }
                if (drips)
                    EXPECT_GT(born, 10);
                else
                    EXPECT_EQ(born, 0);
            }
    }
}

// A body whose outline runs down the frame at x = 0.6, moving in the lower three quarters,
// with picture drawn in the upper three quarters: pieces are born only where all three meet.
TEST_F(DebrisSimulation, MovingOutlineOverDrawnPictureSpawnsThereAndNowhereElse) {
    Env e;
    e.m = fx::debris::FrameMaterial(kSparks, 1.f);
    e.amount = 1.f;
    e.useMotion = true;
    // Blue crosses 0.5 at x = 0.6 with a slope of 4, so the body lies to the right. The x
    // tolerance of 0.08125 checked below equals 0.325 in blur.
    e.mask = [](float x, float) {
        return Vec4{0.f, 0.f, std::clamp(0.5f + (x - 0.6f) * 4.f, 0.f, 1.f), 0.f};
    };
    e.phys = [](float, float) { return Vec4{-0.4f, 0.2f, 0.f, 0.f}; };
    // Together with the picture field on the next line this leaves only heights from 0.25 to 0.75
    // open to births.
    e.motion = [](float, float y) { return Vec4{y < 0.75f ? 1.f : 0.f, 0.f, 0.f, 0.f}; };
    e.capture = [](float, float y) { return Vec4{0.5f, 0.5f, 0.5f, y > 0.25f ? 1.f : 0.f}; };
    UploadFields(e);
    const float texel = 1.f / 36.f; // the width of a filtered step in y
    int born = 0;
    for (int frame = 1; frame <= 4; ++frame) {
        e.seed = static_cast<float>(frame) * 0.61803f + 1.f;
        Pieces next = Step(AllFree(), e);
        for (int i = 0; i < kPieceCount; ++i) {
            if (next[i][SPAWNED] < 0.5f)
                continue;
            ++born;
            EXPECT_NEAR(next[i][PX], 0.6f, 0.08125f + 1e-4f) << "piece " << i;
            EXPECT_GT(next[i][PY], 0.25f - texel) << "piece " << i;
            EXPECT_LT(next[i][PY], 0.75f + texel) << "piece " << i;
            // Both the body's motion and its outward normal point to -x here.
            EXPECT_LT(next[i][VX], 0.f) << "flung away from the body, piece " << i;
        }
    }
    EXPECT_GT(born, 100);

    // Without the motion field every height with drawn picture may spawn.
    e.useMotion = false;
    int above = 0;
    for (int frame = 1; frame <= 4; ++frame) {
        e.seed = static_cast<float>(frame) * 0.61803f + 1.f;
        Pieces next = Step(AllFree(), e);
        // Counts births above the band that the motion field had closed; one is enough to show
        // that the field was what closed it.
        for (const Piece& p : next)
            above += p[SPAWNED] > 0.5f && p[PY] > 0.75f + texel;
    }
    EXPECT_GT(above, 0);
}

} // namespace
