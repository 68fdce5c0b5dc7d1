/*
 * Checks the GPU debris passes against a model computed on the CPU. A scene's pictures and pieces
 * are uploaded as textures, a pass draws them into a temporary target, and the target is read back
 * as a picture that ExpectMatchesModel compares pixel by pixel. Uploads are collected in one
 * shared list, which Render and Capture empty before they return. The passes are built in SetUp,
 * so both methods depend on it having succeeded.
 */
#include "support/DebrisFixture.h"

#include "support/FloatTexture.h"

#include "sdk/ffglex/FFGLFBO.h"
#include "sdk/ffglex/ProgramCache.h"

#include <algorithm>
#include <cmath>

namespace testing_support {

using debris_model::Picture;
using debris_model::Rgba;

void DebrisPassTest::SetUp() {
    GLSuiteTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the passes would be built after a failed setup.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(renderPass.Build() && renderPass.Finish());
    ASSERT_TRUE(generalPass.Build(fx::debris::DebrisRenderPass::Walk::General) &&
                generalPass.Finish());
    ASSERT_TRUE(atlasPass.Build() && atlasPass.Finish());
    // The shapes' walks, which a module's frames start one after another.
    while (ffglex::ProgramCache::StartNext(ffglex::CurrentGLContextId())) {
    }
}

// Deleting GL objects needs a current context, so the passes and textures go before the base tears
// down.
void DebrisPassTest::TearDown() {
    renderPass.Release();
    generalPass.Release();
    atlasPass.Release();
    ReleaseTextures();
    GLSuiteTest::TearDown();
}

// Deletes whatever is in the list, including a texture a test uploaded before calling Render or
// Capture. Clearing the list matters because GL may hand out a deleted name again, and a second
// release would then delete someone else's texture.
void DebrisPassTest::ReleaseTextures() {
    for (GLuint t : textures)
        glDeleteTextures(1, &t);
    textures.clear();
}

// The list owns the returned texture: callers must not delete it, and it is valid until the next
// ReleaseTextures.
GLuint DebrisPassTest::UploadPicture(const Picture& picture) {
    std::vector<unsigned char> bytes = picture.Bytes();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The bytes have no padding between rows. An alignment of 8 left set would expect some: a row
    // 3 pixels wide has 12 bytes and would be read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, bytes.data());
    // GL's default minifying filter needs mipmaps; with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    textures.push_back(texture);
    return texture;
}

// Piece i becomes texel i of four textures one row high, so the same column in all four describes
// one piece. The order of the fields in each texel is what the passes read and must change
// together with them.
void DebrisPassTest::UploadStates(const std::vector<debris_model::Piece>& pieces,
                                  GLuint states[4]) {
    std::vector<float> texels[4];
    for (const debris_model::Piece& p : pieces) {
        texels[0].insert(texels[0].end(), {p.pos[0], p.pos[1], p.vel[0], p.vel[1]});
        texels[1].insert(texels[1].end(), {p.life, p.grav, p.ang, p.spin});
        texels[2].insert(texels[2].end(), {p.size, p.sd, p.spawned, p.lifeS});
        texels[3].insert(texels[3].end(), {p.z, p.vz, p.tilt, p.tspd});
    }
    for (int s = 0; s < 4; ++s) {
        glGenTextures(1, &states[s]);
        glBindTexture(GL_TEXTURE_2D, states[s]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, static_cast<GLsizei>(pieces.size()), 1, 0,
                     GL_RGBA, GL_FLOAT, texels[s].data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        textures.push_back(states[s]);
    }
}

namespace {
// Rows stay in GL's order, as in UploadPicture, so no flip is needed between upload and
// comparison. Bytes 0 to 255 become 0 to 1.
Picture ReadTarget(const ffglex::FFGLFBO& target) {
    std::vector<unsigned char> bytes(static_cast<size_t>(target.width) * target.height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Picture picture(target.width, target.height);
    for (size_t i = 0; i < picture.texels.size(); ++i)
        for (int c = 0; c < 4; ++c)
            picture.texels[i][c] = bytes[i * 4 + c] / 255.f;
    return picture;
}

// The passes must leave unit 0 active and no program in use, with no GL error.
void ExpectNoGLError() {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace

GLuint DebrisPassTest::UploadAllPiecesBins() {
    // 24 bits set in each of the four channels: pieces 0 .. 95.
    const int side = fx::debris::BinGrid::kBinGridSize;
    // 16777215 is 2^24 - 1, which a float holds exactly, so no piece's bit is lost to rounding.
    // With the same value in every texel, every bin lists all 96 pieces.
    const std::vector<float> texels(static_cast<size_t>(side) * side * 4, 16777215.f);
    const GLuint texture = testing_support::FloatTexture(side, side, texels, GL_NEAREST);
    textures.push_back(texture);
    return texture;
}

// With walkAll the general pass gets bins that list every piece; otherwise renderPass draws from
// the bins it made itself. Drawing one scene both ways shows whether binning changes the picture.
Picture DebrisPassTest::Render(const debris_model::Scene& scene, int width, int height,
                               bool walkAll, int tilePixels) {
    fx::debris::DebrisRenderInput input;
    input.capture = UploadPicture(scene.effect);
    input.atlas = UploadPicture(scene.atlas);
    UploadStates(scene.pieces, input.states);
    input.lastDt = scene.lastDt;
    input.aspect = scene.aspect;
    input.ptime = scene.ptime;
    input.material = scene.look;
    input.grid = fx::debris::BinGrid::For(width, height, tilePixels);
    // Bin takes the same input as the draw, so the states, grid and scene values are filled in
    // first.
    input.bins = walkAll ? UploadAllPiecesBins() : renderPass.Bin(input, quad);

    ffglex::FFGLFBO target;
    EXPECT_TRUE(target.Create(width, height, GL_RGBA8));
    // Pixels the pass leaves untouched then read back as transparent black.
    target.Clear(0.f, 0.f, 0.f, 0.f);
    (walkAll ? generalPass : renderPass).Run(target, input, quad);
    ExpectNoGLError();
    Picture out = ReadTarget(target);
    target.Release();
    ReleaseTextures();
    return out;
}

// Runs the atlas pass once over previousAtlas and returns the new atlas, leaving the picture
// passed in unchanged.
Picture DebrisPassTest::Capture(const debris_model::Scene& scene, const Picture& previousAtlas) {
    fx::debris::DebrisAtlasInput input;
    input.capture = UploadPicture(scene.effect);
    input.previousAtlas = UploadPicture(previousAtlas);
    GLuint states[4];
    // All four states are uploaded though the pass takes two; ReleaseTextures deletes the others
    // as well.
    UploadStates(scene.pieces, states);
    input.state0 = states[0];
    input.state2 = states[2];
    input.aspect = scene.aspect;

    ffglex::FFGLFBO target;
    // 12 by 8 tiles of 32 pixels, the layout TiledAtlas draws.
    EXPECT_TRUE(target.Create(384, 256, GL_RGBA8));
    atlasPass.Run(target, input, quad);
    ExpectNoGLError();
    Picture out = ReadTarget(target);
    target.Release();
    ReleaseTextures();
    return out;
}

// Returns how many pixels differ from the reference by more than 0.05 in some channel, or 0
// without a reference, so a caller can tell that the scene drew something. The reference must be
// at least as large as the picture.
int DebrisPassTest::ExpectMatchesModel(const Picture& got, const debris_model::Scene& scene,
                                       float tolerance, const Picture* reference) {
    int failures = 0;
    int changed = 0;
    float worst = 0.f;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            bool unstable = false;
            // The model is evaluated at the pixel's centre, where the GPU samples: x = 0 of 64
            // gives 0.0078.
            Rgba want = debris_model::RenderPixel(scene, (x + 0.5f) / got.width,
                                                  (y + 0.5f) / got.height, &unstable);
            const Rgba& have = got.At(x, y);
            float error = 0.f;
            for (int c = 0; c < 4; ++c)
                error = std::max(error, std::fabs(have[c] - want[c]));
            if (reference) {
                float moved = 0.f;
                for (int c = 0; c < 4; ++c)
                    moved = std::max(moved, std::fabs(have[c] - reference->At(x, y)[c]));
                changed += moved > 0.05f ? 1 : 0;
            }
            // Pixels the model marks unstable are not held to the tolerance, but have already been
            // counted as changed.
            if (unstable)
                continue;
            worst = std::max(worst, error);
            // Every failing pixel is counted, but the first five alone are printed, to keep the
            // log readable.
            if (error > tolerance && ++failures <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") got (" << have[0] << ", "
                              << have[1] << ", " << have[2] << ", " << have[3] << ") want ("
                              << want[0] << ", " << want[1] << ", " << want[2] << ", " << want[3]
                              << ")";
        }
    }
    EXPECT_EQ(failures, 0) << "largest difference " << worst;
    return changed;
}

Rgba Premultiplied(float r, float g, float b, float a) {
    return {r * a, g * a, b * a, a};
}

Picture PerformerPicture(int width, int height) {
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float u = (x + 0.5f) / width;
            float v = (y + 0.5f) / height;
            // Opaque for u between 0.18 and 0.46, alpha 0.45 on either side out to 0.08 and 0.56,
            // and clear beyond, so one picture has solid, translucent and empty areas.
            float a = std::fabs(u - 0.32f) < 0.14f   ? 1.f
                      : std::fabs(u - 0.32f) < 0.24f ? 0.45f
                                                     : 0.f;
            picture.At(x, y) =
                Premultiplied(0.2f + 0.6f * u, 0.3f + 0.5f * v, 0.5f + 0.3f * std::sin(6.f * u), a);
        }
    }
    picture.Quantise();
    return picture;
}

Picture TiledAtlas() {
    Picture atlas(384, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 384; ++x) {
            // Tiles are numbered along rows of 12: pixel (70, 40) is in row 1, column 2, so tile
            // 14, with hue 5.18 mod 1 = 0.18.
            int i = (y / 32) * 12 + x / 32;
            float lx = ((x % 32) + 0.5f) / 32.f;
            float ly = ((y % 32) + 0.5f) / 32.f;
            float hue = std::fmod(i * 0.37f, 1.f);
            // Hue tells neighbouring tiles apart, while red rises with x and blue with y inside a
            // tile, so a wrong tile, a shift or a flip changes the colour. Every third tile is
            // translucent.
            atlas.At(x, y) = Premultiplied(0.25f + 0.5f * hue + 0.2f * lx, 0.7f - 0.4f * hue,
                                           0.3f + 0.5f * ly, i % 3 == 0 ? 0.7f : 1.f);
        }
    }
    atlas.Quantise();
    return atlas;
}

} // namespace testing_support
