// The debris render pass on real pixels: its picture of hand-made scenes is compared with the
// pass's formulas computed here (support/DebrisModel) and with direct expectations for the
// layering, the glow, the contact shadow and the blinking of digital pieces.
#include "sdk/ffglex/ProgramCache.h"
#include "support/DebrisFixture.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>

namespace {

using debris_model::Picture;
using debris_model::Piece;
using debris_model::Rgba;
using debris_model::Scene;
using fx::debris::DebrisMaterial;
using fx::debris::kDebrisMaterials;
using testing_support::DebrisPassTest;

// Half a step of the 8-bit output, and up to about two steps more from 8-bit textures filtered
// with the rasteriser's fixed-point weights, raised by the lighting's gain.
constexpr float kTolerance = 3.f / 255.f;
// A texel read straight through: only rounding to 8 bits.
constexpr float kExact = 1.5f / 255.f;

struct Material {
    const char* name;
    DebrisMaterial look;
};

// The ten materials, in the order of their table.
const Material kMaterials[] = {
    {"Fragment", kDebrisMaterials[0]},  {"Solid", kDebrisMaterials[1]},
    {"LeafPaper", kDebrisMaterials[2]}, {"Water", kDebrisMaterials[3]},
    {"Viscous", kDebrisMaterials[4]},   {"GasFire", kDebrisMaterials[5]},
    {"Light", kDebrisMaterials[6]},     {"Sparks", kDebrisMaterials[7]},
    {"SandDust", kDebrisMaterials[8]},  {"Digital", kDebrisMaterials[9]},
};

void PrintTo(const Material& m, std::ostream* os) {
    *os << m.name;
}

DebrisMaterial LookOf(const char* name) {
    for (const Material& m : kMaterials)
        if (std::string(m.name) == name)
            return m.look;
    ADD_FAILURE() << "no material " << name;
    return {};
}

Piece LivePiece(float x, float y, float z, float size, float sd) {
    Piece p;
    p.pos[0] = x;
    p.pos[1] = y;
    p.z = z;
    p.size = size;
    p.sd = sd;
    p.life = 1.f;
    return p;
}

Scene PerformerScene(int width, int height, const DebrisMaterial& look) {
    Scene scene;
    scene.effect = testing_support::PerformerPicture(width, height);
    scene.atlas = testing_support::TiledAtlas();
    scene.aspect = static_cast<float>(width) / height;
    scene.ptime = 1.37f;
    scene.look = look;
    return scene;
}

// The pixel under a piece's drawn centre (the perspective moves it away from the frame centre).
std::pair<int, int> CentrePixel(const Piece& p, int width, int height) {
    float persp = 2.f / std::max(2.f + p.z, 0.35f);
    float u = 0.5f + (p.pos[0] - 0.5f) * persp;
    float v = 0.5f + (p.pos[1] - 0.5f) * persp;
    return {static_cast<int>(u * width), static_cast<int>(v * height)};
}

Rgba ClampedToAlpha(Rgba c) {
    c[3] = std::clamp(c[3], 0.f, 1.f);
    for (int k = 0; k < 3; ++k)
        c[k] = std::clamp(c[k], 0.f, c[3]);
    return c;
}

void ExpectNear(const Rgba& got, const Rgba& want, float tolerance, int x, int y) {
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], want[c], tolerance) << "pixel (" << x << ", " << y << ") channel " << c;
}

// Every pixel within `radius` of (cx, cy) shows the effect output unchanged.
void ExpectEffectAround(const Picture& got, const Scene& scene, int cx, int cy, int radius) {
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            ExpectNear(got.At(x, y), ClampedToAlpha(scene.effect.At(x, y)), kExact, x, y);
}

// How a binned walk compares with the full walk: the pixels where they differ, and the pixels
// where the full walk shows pieces over the effect output.
struct WalkComparison {
    int differing = 0, touched = 0;
};
WalkComparison CompareWalks(const Picture& binned, const Picture& walked, const Scene& scene,
                            int width, int height) {
    WalkComparison c;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            c.differing += binned.At(x, y) != walked.At(x, y);
            c.touched += walked.At(x, y) != ClampedToAlpha(scene.effect.At(x, y));
        }
    return c;
}

struct UpsampleCase {
    int captureWidth, captureHeight;
};

class DebrisRender : public DebrisPassTest {};

TEST_F(DebrisRender, NoLivePieceGivesTheEffectOutputWithColourClampedToAlpha) {
    // The same size, and a half-size capture that the pass upsamples to the viewport.
    for (UpsampleCase size : {UpsampleCase{96, 64}, UpsampleCase{48, 32}}) {
        SCOPED_TRACE(size.captureWidth);
        Scene scene;
        scene.effect = Picture(size.captureWidth, size.captureHeight);
        for (int y = 0; y < size.captureHeight; ++y)
            for (int x = 0; x < size.captureWidth; ++x)
                // Colour above alpha in places, as an unsafe effect might leave it.
                scene.effect.At(x, y) = {(x % 7) / 6.f, 0.8f * (y % 5) / 4.f,
                                         0.5f + 0.5f * std::sin(x * 0.3f), (x + y) % 9 / 8.f};
        scene.effect.Quantise();
        scene.atlas = testing_support::TiledAtlas();
        scene.aspect = 1.5f;
        scene.look = LookOf("Fragment");
        // Dead pieces everywhere, some on the floor, cast nothing.
        for (int i = 0; i < 96; ++i) {
            Piece& p = scene.pieces[static_cast<size_t>(i)];
            p = LivePiece((i % 12 + 0.5f) / 12.f, (i / 12) / 8.f + 0.04f, 0.f, 0.05f, i * 1.1f);
            p.life = 0.f;
        }
        Picture got = Render(scene, 96, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                ExpectNear(got.At(x, y),
                           ClampedToAlpha(scene.effect.Sample((x + 0.5f) / 96, (y + 0.5f) / 64)),
                           kTolerance, x, y);
    }
}

TEST_F(DebrisRender, APieceInFrontCoversThePerformerOneBehindShowsOnlyWhereNotOpaque) {
    const int w = 160, h = 90;
    Scene scene = PerformerScene(w, h, LookOf("Fragment"));
    // The performer is opaque for |u - 0.32| < 0.14 and half transparent out to 0.24.
    Piece inFront = LivePiece(0.32f, 0.7f, -0.3f, 0.07f, 11.3f);
    Piece behind = LivePiece(0.32f, 0.3f, 0.f, 0.07f, 23.9f);
    Piece atThreshold = LivePiece(0.3f, 0.5f, -0.04f, 0.05f, 37.1f);
    Piece outside = LivePiece(0.78f, 0.5f, 0.f, 0.07f, 52.6f);
    Piece inBand = LivePiece(0.51f, 0.3f, 0.f, 0.04f, 64.2f);
    scene.pieces[4] = inFront;
    scene.pieces[17] = behind;
    scene.pieces[30] = atThreshold;
    scene.pieces[61] = outside;
    scene.pieces[88] = inBand;

    Picture got = Render(scene, w, h);
    ExpectMatchesModel(got, scene, kTolerance);

    auto [bx, by] = CentrePixel(behind, w, h);
    ExpectEffectAround(got, scene, bx, by, 4);
    auto [tx, ty] = CentrePixel(atThreshold, w, h);
    ExpectEffectAround(got, scene, tx, ty, 3);

    auto [fx, fy] = CentrePixel(inFront, w, h);
    const Rgba& over = got.At(fx, fy);
    const Rgba& body = scene.effect.At(fx, fy);
    EXPECT_NEAR(over[3], 1.f, kExact);
    EXPECT_GT(std::fabs(over[0] - body[0]) + std::fabs(over[1] - body[1]) +
                  std::fabs(over[2] - body[2]),
              0.1f);

    auto [ox, oy] = CentrePixel(outside, w, h);
    EXPECT_EQ(scene.effect.At(ox, oy)[3], 0.f);
    EXPECT_GT(got.At(ox, oy)[3], 0.9f);

    auto [ix, iy] = CentrePixel(inBand, w, h);
    EXPECT_NEAR(scene.effect.At(ix, iy)[3], 0.45f, kExact);
    EXPECT_GT(got.At(ix, iy)[3], 0.9f);
}

// Bins hold 24 pieces per word; the walk must still go in index order across words, so the
// piece with the higher index lies on top where two overlap.
TEST_F(DebrisRender, LaterPiecesLieOverEarlierOnesAcrossBinWords) {
    const int w = 160, h = 90;
    Scene scene = PerformerScene(w, h, LookOf("Solid"));
    scene.pieces[5] = LivePiece(0.78f, 0.5f, 0.f, 0.08f, 3.1f);
    scene.pieces[50] = LivePiece(0.8f, 0.52f, 0.f, 0.08f, 41.7f);
    scene.pieces[90] = LivePiece(0.76f, 0.48f, 0.f, 0.08f, 17.9f);
    Picture got = Render(scene, w, h);
    ExpectMatchesModel(got, scene, kTolerance);
}

TEST_F(DebrisRender, AnEmissiveGlowAddsLightAndHidesBehindTheOpaquePerformer) {
    const int w = 160, h = 90;
    Scene scene = PerformerScene(w, h, LookOf("Light"));
    Piece inFront = LivePiece(0.32f, 0.65f, -0.3f, 0.06f, 8.4f);
    Piece behind = LivePiece(0.32f, 0.3f, 0.f, 0.03f, 19.2f);
    Piece outside = LivePiece(0.8f, 0.5f, 0.f, 0.06f, 45.5f);
    scene.pieces[2] = inFront;
    scene.pieces[40] = behind;
    scene.pieces[77] = outside;

    Picture got = Render(scene, w, h);
    ExpectMatchesModel(got, scene, kTolerance);

    auto [fx, fy] = CentrePixel(inFront, w, h);
    const Rgba& lit = got.At(fx, fy);
    const Rgba& body = scene.effect.At(fx, fy);
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(lit[c], body[c] - kExact) << "channel " << c;
    EXPECT_GT(lit[0] + lit[1] + lit[2], body[0] + body[1] + body[2] + 0.3f);

    auto [bx, by] = CentrePixel(behind, w, h);
    ExpectEffectAround(got, scene, bx, by, 4);

    auto [ox, oy] = CentrePixel(outside, w, h);
    EXPECT_GT(got.At(ox, oy)[3], 0.5f);
}

TEST_F(DebrisRender, TheContactShadowFallsOnlyOnTheBottomEightPercent) {
    const int w = 160, h = 90;
    Scene scene;
    scene.effect = Picture(w, h);
    // Empty frame with an opaque right quarter that hides whatever lies behind it.
    for (int y = 0; y < h; ++y)
        for (int x = 3 * w / 4; x < w; ++x)
            scene.effect.At(x, y) = testing_support::Premultiplied(0.6f, 0.4f, 0.2f, 1.f);
    scene.atlas = testing_support::TiledAtlas();
    scene.aspect = static_cast<float>(w) / h;
    scene.look = LookOf("Fragment");
    // Nearly dead pieces: the body has faded to nothing, the shadow still counts.
    auto fading = [](float x, float y, float size) {
        Piece p = LivePiece(x, y, 0.f, size, 3.3f);
        p.life = 0.002f;
        return p;
    };
    // Wide enough to reach past the bottom 8 %, where it must stop.
    const Piece low = fading(0.3f, 0.1f, 0.2f);
    const Piece hidden = fading(0.85f, 0.05f, 0.06f);
    scene.pieces[9] = low;
    scene.pieces[10] = hidden;
    scene.pieces[11] = fading(0.6f, 0.3f, 0.06f); // 0.27 above the floor line: no shadow
    scene.pieces[12] = LivePiece(0.5f, 0.06f, 0.f, 0.06f, 1.f);
    scene.pieces[12].life = 0.f; // dead: no shadow

    auto shadowOf = [&](const Piece& p, float u, float v) {
        float px = u * scene.aspect;
        float qx = px - p.pos[0] * scene.aspect; // at z = 0 the drawn centre is the position

        float qy = (v - 0.03f) * 5.f;
        float height = p.pos[1] - 0.03f;
        return std::exp(-(qx * qx + qy * qy) / (2.f * p.size * p.size)) *
               std::exp(-std::max(height, 0.f) * 12.f) * 0.5f;
    };

    Picture got = Render(scene, w, h);
    float darkest = 0.f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float u = (x + 0.5f) / w;
            float v = (y + 0.5f) / h;
            float shadow = v < 0.08f ? std::max(shadowOf(low, u, v), shadowOf(hidden, u, v)) : 0.f;
            const Rgba& f = scene.effect.At(x, y);
            Rgba want = {f[0], f[1], f[2], f[3] + shadow * (1.f - f[3])};
            ExpectNear(got.At(x, y), want, kTolerance, x, y);
            if (f[3] == 0.f)
                darkest = std::max(darkest, got.At(x, y)[3]);
        }
    }
    EXPECT_GT(darkest, 0.15f);
}

TEST_F(DebrisRender, ADigitalPieceBlinksOffInAboutEighteenPercentOfItsSlots) {
    const int w = 64, h = 36;
    Scene scene;
    scene.effect = Picture(w, h);
    scene.atlas = testing_support::TiledAtlas();
    scene.aspect = static_cast<float>(w) / h;
    scene.look = LookOf("Digital");
    const int pieces[] = {0, 5, 11, 19, 23, 31, 38, 44, 51, 59, 66, 72, 80, 86, 90, 95};
    for (int k = 0; k < 16; ++k)
        scene.pieces[pieces[k]] =
            LivePiece(0.1f + 0.27f * (k % 4), 0.14f + 0.24f * (k / 4), 0.f, 0.06f, 13.f * k);

    int samples = 0, off = 0;
    for (int slot = 0; slot < 25; ++slot) {
        scene.ptime = (slot + 0.5f) / 15.f;
        Picture got = Render(scene, w, h);
        if (slot == 0)
            ExpectMatchesModel(got, scene, kTolerance);
        for (int i : pieces) {
            const Piece& p = scene.pieces[static_cast<size_t>(i)];
            // The centre snaps to a grid of the piece's own size.
            float g = p.size;
            float cu = (std::floor(p.pos[0] * scene.aspect / g) + 0.5f) * g / scene.aspect;
            float cv = (std::floor(p.pos[1] / g) + 0.5f) * g;
            float alpha = got.At(static_cast<int>(cu * w), static_cast<int>(cv * h))[3];
            float hash = debris_model::H21(static_cast<float>(i), static_cast<float>(slot));
            if (std::fabs(hash - 0.18f) < 0.01f)
                continue;
            bool blinkedOff = hash < 0.18f;
            if (blinkedOff)
                EXPECT_LT(alpha, kExact) << "piece " << i << " slot " << slot;
            else
                EXPECT_GT(alpha, 0.5f) << "piece " << i << " slot " << slot;
            ++samples;
            off += alpha < 0.5f ? 1 : 0;
        }
    }
    ASSERT_GT(samples, 350);
    // 0.18 with three standard deviations of a binomial count of this size.
    EXPECT_NEAR(static_cast<float>(off) / samples, 0.18f, 0.07f);
}

// From frame to frame pieces die and others are born in their slots: each frame's binned
// picture, drawn from the list of the pieces alive in that frame, is what walking all 96 draws,
// from a frame without any piece on.
TEST_F(DebrisRender, BinnedFramesFollowThePiecesAsTheyDieAndAreBorn) {
    const int w = 160, h = 90;
    Scene scene = PerformerScene(w, h, LookOf("Fragment"));
    std::mt19937 random(99u);
    auto uniform = [&random](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    for (int frame = 0; frame < 5; ++frame) {
        int alive = 0;
        for (int i = 0; i < 96; ++i) {
            Piece& p = scene.pieces[static_cast<size_t>(i)];
            const int phase = (i + frame) % 3;
            if (frame == 0 || phase == 2)
                p.life = 0.f;
            else if (phase == 0)
                p = LivePiece(uniform(0.05f, 0.95f), uniform(0.05f, 0.95f), uniform(-0.5f, 0.5f),
                              uniform(0.02f, 0.06f), uniform(0.f, 100.f));
            else
                p.life = std::max(p.life - 0.25f, 0.f);
            alive += p.life > 0.f;
        }
        const Picture walked = Render(scene, w, h, true);
        const auto [differing, touched] = CompareWalks(Render(scene, w, h), walked, scene, w, h);
        EXPECT_EQ(differing, 0) << "frame " << frame << " with " << alive << " pieces alive";
        if (frame > 0) {
            EXPECT_GT(touched, 50) << "frame " << frame << " should show its pieces";
        }
    }
}

// The walk built for Gas Fire's shape leaves out the lighting, which its material's glow of one
// half never takes: a material of that shape that glows less is lit, and draws what the full walk
// draws, as the material itself does.
TEST_F(DebrisRender, TheGlowShapeDrawsWhatTheFullWalkDrawsWhetherLitOrNot) {
    const int w = 160, h = 90;
    for (float additive : {0.5f, 0.2f}) {
        DebrisMaterial look = LookOf("GasFire");
        ASSERT_EQ(look.mShape, fx::debris::DebrisRenderPass::kGlowShape);
        look.mAdditive = additive;
        Scene scene = PerformerScene(w, h, look);
        for (int i = 0; i < 12; ++i)
            scene.pieces[static_cast<size_t>(i)] = LivePiece(
                0.1f + 0.07f * i, 0.2f + 0.05f * (i % 5), -0.3f + 0.06f * i, 0.05f, 3.f * i);
        const Picture walked = Render(scene, w, h, true);
        const auto [differing, touched] = CompareWalks(Render(scene, w, h), walked, scene, w, h);
        EXPECT_EQ(differing, 0) << "glow " << additive;
        EXPECT_GT(touched, 200) << "glow " << additive;
    }
}

// Every material's shape, lit or glowing, blurred with motion, end of life and depth, in front
// of and behind the performer and near the floor, against the formulas.
class DebrisShapes : public DebrisPassTest, public ::testing::WithParamInterface<Material> {};

TEST_P(DebrisShapes, MatchTheFormulasAndComposeValidPremultipliedColour) {
    const int w = 160, h = 90;
    Scene scene = PerformerScene(w, h, GetParam().look);
    auto piece = [](float x, float y, float z, float size, float sd, float life, float vx, float vy,
                    float ang, float tilt) {
        Piece p = LivePiece(x, y, z, size, sd);
        p.life = life;
        p.vel[0] = vx;
        p.vel[1] = vy;
        p.ang = ang;
        p.tilt = tilt;
        return p;
    };
    scene.pieces[3] = piece(0.7f, 0.62f, 0.f, 0.09f, 12.3f, 1.f, 0.3f, -0.2f, 0.5f, 0.3f);
    // Flying at the camera over the body, seen from its back side.
    scene.pieces[20] = piece(0.3f, 0.42f, -0.4f, 0.08f, 40.7f, 0.8f, -0.2f, 0.5f, 1.2f, 2.5f);
    // Far, and at the end of its life.
    scene.pieces[47] = piece(0.82f, 0.3f, 0.9f, 0.1f, 77.2f, 0.35f, 0.f, -0.6f, -0.7f, 0.1f);
    // Fading out on the floor.
    scene.pieces[60] = piece(0.57f, 0.1f, 0.f, 0.08f, 5.5f, 0.22f, 0.5f, 0.f, 0.f, 0.f);
    // At rest, a little towards the camera, overlapping piece 3, turned to catch the key light's
    // highlight.
    scene.pieces[95] = piece(0.64f, 0.72f, -0.2f, 0.07f, 90.87f, 0.6f, 0.f, 0.f, 2.2f, 0.45f);
    scene.pieces[30] = piece(0.5f, 0.5f, 0.f, 0.1f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f); // dead

    Picture got = Render(scene, w, h);
    Picture bare(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bare.At(x, y) = ClampedToAlpha(scene.effect.At(x, y));
    int drawn = ExpectMatchesModel(got, scene, kTolerance, &bare);
    EXPECT_GT(drawn, 100) << "the pieces should be plainly visible";

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_LE(got.At(x, y)[c], got.At(x, y)[3] + kExact)
                    << "pixel (" << x << ", " << y << ") channel " << c;
}

// Walking only the pieces binned to each pixel's screen tile, with the program built for the
// material's shape, draws exactly what walking all 96 with the program for every shape draws:
// random states of every material, with pieces alive and dead, near and far, fast and at rest,
// on and off the frame and down on the floor where they cast the contact shadow, and scenes with
// every slot alive and with none. The shape's program was requested when the pass was built:
// drawing starts no build and waits for none.
TEST_P(DebrisShapes, TileBinsDrawWhatTheFullWalkDraws) {
    const int w = 160, h = 90;
    const int builds = ffglex::ProgramCache::Builds();
    const int blockingBuilds = ffglex::ProgramCache::BlockingBuilds();
    std::mt19937 random(1234u + static_cast<unsigned>(GetParam().look.mShape) * 77u +
                        static_cast<unsigned>(GetParam().look.mLife * 10.f));
    auto uniform = [&random](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    int drawnScenes = 0;
    for (int trial = 0; trial < 8; ++trial) {
        // Trial 6 has all 96 pieces alive, trial 7 none (down to a life of exactly 0).
        const float lifeLo = trial == 6 ? 0.001f : -0.3f;
        const float lifeHi = trial == 7 ? 0.f : 1.f;
        Scene scene = PerformerScene(w, h, GetParam().look);
        scene.lastDt = uniform(1.f / 240.f, 1.f / 15.f);
        scene.ptime = uniform(0.f, 100.f);
        for (Piece& p : scene.pieces) {
            p.pos[0] = uniform(-0.2f, 1.2f);
            p.pos[1] = trial % 2 ? uniform(-0.05f, 0.25f) : uniform(-0.2f, 1.2f);
            p.vel[0] = uniform(-3.f, 3.f);
            p.vel[1] = uniform(-3.f, 3.f);
            p.life = trial == 7 && &p == &scene.pieces.front() ? 0.f : uniform(lifeLo, lifeHi);
            p.ang = uniform(-4.f, 4.f);
            p.size = uniform(0.002f, 0.06f);
            p.sd = uniform(0.f, 100.f);
            p.z = uniform(-1.5f, 1.5f);
            p.tilt = uniform(-4.f, 4.f);
        }
        const Picture walked = Render(scene, w, h, true);
        // The tiles the module uses, and tiles so small that every bound is tried close up.
        for (int tile : {fx::debris::BinGrid::kBinTilePixels, 2}) {
            const Picture binned = Render(scene, w, h, false, tile);
            int differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (binned.At(x, y) != walked.At(x, y) && ++differing <= 3)
                        ADD_FAILURE() << "trial " << trial << " tile " << tile << " pixel (" << x
                                      << ", " << y << ")";
            EXPECT_EQ(differing, 0) << "trial " << trial << " tile " << tile;
        }
        int touched = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                touched += walked.At(x, y) != ClampedToAlpha(scene.effect.At(x, y));
        drawnScenes += touched > 50;
    }
    EXPECT_GE(drawnScenes, 3) << "the random pieces should be plainly visible";
    EXPECT_EQ(ffglex::ProgramCache::Builds(), builds);
    EXPECT_EQ(ffglex::ProgramCache::BlockingBuilds(), blockingBuilds);
}

INSTANTIATE_TEST_SUITE_P(Materials, DebrisShapes, ::testing::ValuesIn(kMaterials),
                         [](const ::testing::TestParamInfo<Material>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
