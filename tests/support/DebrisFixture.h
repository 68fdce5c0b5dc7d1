#pragma once
// A headless GL context that drives the debris atlas and render passes directly: scenes are
// uploaded as the textures the passes read, drawn into a small 8-bit target and read back.
#include "debris/DebrisAtlasPass.h"
#include "debris/DebrisRenderPass.h"
#include "support/DebrisModel.h"
#include "support/GLSuiteTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace testing_support {

class DebrisPassTest : public GLSuiteTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The render pass's picture of `scene` in a width x height RGBA8 target, with the pass's own
    // bins in tiles of tilePixels and its program for the scene's shape or, with walkAll, bins
    // that hold every piece in every tile and the general program that draws every shape.
    debris_model::Picture Render(const debris_model::Scene& scene, int width, int height,
                                 bool walkAll = false,
                                 int tilePixels = fx::debris::BinGrid::kBinTilePixels);
    // The atlas pass's output: `scene.effect` captured into a copy of `previousAtlas`.
    debris_model::Picture Capture(const debris_model::Scene& scene,
                                  const debris_model::Picture& previousAtlas);

    // Every stable pixel of `got` within `tolerance` of the model; returns how many pixels
    // differ from `reference` by more than 0.05 (to show the scene drew something).
    int ExpectMatchesModel(const debris_model::Picture& got, const debris_model::Scene& scene,
                           float tolerance, const debris_model::Picture* reference = nullptr);

    fx::debris::DebrisRenderPass renderPass;
    fx::debris::DebrisRenderPass generalPass;
    fx::debris::DebrisAtlasPass atlasPass;

private:
    GLuint UploadPicture(const debris_model::Picture& picture);
    void UploadStates(const std::vector<debris_model::Piece>& pieces, GLuint states[4]);
    GLuint UploadAllPiecesBins();
    void ReleaseTextures();

    std::vector<GLuint> textures;
};

// Straight colour made premultiplied.
debris_model::Rgba Premultiplied(float r, float g, float b, float a);
// A performer-like effect output: an opaque body left of centre, a half-transparent band round
// it and empty frame elsewhere, each in smoothly varying colour.
debris_model::Picture PerformerPicture(int width, int height);
// An atlas whose tiles each show their own smooth gradient.
debris_model::Picture TiledAtlas();

} // namespace testing_support
