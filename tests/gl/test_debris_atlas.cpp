// The debris atlas pass on real pixels: the tile of a piece born this frame takes the effect
// output around its birth place, every other tile keeps the previous atlas, and a piece carries
// its birth picture wherever it flies.
#include "support/DebrisFixture.h"

#include <cmath>

namespace {

using debris_model::Picture;
using debris_model::Piece;
using debris_model::Rgba;
using debris_model::Scene;
using testing_support::DebrisPassTest;

// 8-bit storage and the rasteriser's fixed-point filter weights.
constexpr float kTolerance = 2.5f / 255.f;

Piece Born(float x, float y, float size) {
    Piece p;
    p.pos[0] = x;
    p.pos[1] = y;
    p.size = size;
    p.life = 1.f;
    p.spawned = 1.f;
    p.sd = 17.f;
    return p;
}

// A busy picture, so that a wrong offset or scale inside a tile shows.
Picture Stripes(int width, int height, float phase) {
    Picture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float u = (x + 0.5f) / width;
            float v = (y + 0.5f) / height;
            picture.At(x, y) = testing_support::Premultiplied(
                0.5f + 0.5f * std::sin(25.f * u + phase), 0.5f + 0.5f * std::cos(19.f * v), u * v,
                0.4f + 0.6f * u);
        }
    picture.Quantise();
    return picture;
}

void ExpectAtlasNear(const Picture& got, const Picture& want, float tolerance) {
    int failures = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 384; ++x)
            for (int c = 0; c < 4; ++c)
                if (std::fabs(got.At(x, y)[c] - want.At(x, y)[c]) > tolerance && ++failures <= 5)
                    ADD_FAILURE() << "texel (" << x << ", " << y << ") channel " << c << " got "
                                  << got.At(x, y)[c] << " want " << want.At(x, y)[c];
    EXPECT_EQ(failures, 0);
}

class DebrisAtlas : public DebrisPassTest {};

TEST_F(DebrisAtlas, ATileKeepsThePictureOfItsPieceBirthPlace) {
    const int w = 160, h = 90;
    Scene scene;
    scene.effect = Stripes(w, h, 0.f);
    scene.aspect = static_cast<float>(w) / h;
    scene.pieces[0] = Born(0.3f, 0.6f, 0.05f);
    scene.pieces[13] = Born(0.7f, 0.2f, 0.12f);
    scene.pieces[95] = Born(0.02f, 0.97f, 0.08f); // reaches over the frame's edge
    Piece flying = Born(0.5f, 0.5f, 0.06f);
    flying.spawned = 0.f;
    scene.pieces[50] = flying;
    const Picture previous = testing_support::TiledAtlas();

    Picture first = Capture(scene, previous);
    Picture want(384, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 384; ++x)
            want.At(x, y) = debris_model::AtlasTexel(scene, previous, x, y);
    ExpectAtlasNear(first, want, kTolerance);
    // The capture really replaced tile 13 (column 1, row 1).
    EXPECT_GT(std::fabs(first.At(40, 40)[0] - previous.At(40, 40)[0]) +
                  std::fabs(first.At(40, 40)[3] - previous.At(40, 40)[3]),
              0.05f);

    // Next frame: nobody is born, the effect output has changed, the pieces have moved. The
    // atlas stays as it was.
    scene.effect = Stripes(w, h, 2.f);
    for (Piece& p : scene.pieces) {
        p.spawned = 0.f;
        p.pos[0] += 0.1f;
    }
    ExpectAtlasNear(Capture(scene, first), first, 0.f);

    // Drawn elsewhere, the piece still shows its birth place.
    scene.atlas = first;
    scene.look = fx::debris::kDebrisMaterials[0]; // Fragment
    for (Piece& p : scene.pieces)
        p.life = 0.f;
    scene.pieces[13].life = 1.f;
    Picture drawn = Render(scene, w, h);
    int changed = ExpectMatchesModel(drawn, scene, 5.f / 255.f, &scene.effect);
    EXPECT_GT(changed, 50);
}

} // namespace
