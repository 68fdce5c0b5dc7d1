#include "debris/DebrisRenderPass.h"

#include <gtest/gtest.h>

namespace {

using fx::debris::BinGrid;

// The tiles cover the whole output, whole pixels each, and never more of them than the bin
// target holds: a grid that outgrew the target would leave pixels reading bins nobody wrote.
TEST(DebrisBins, TheGridCoversTheOutputInWholePixelTilesWithinTheBinTarget) {
    struct Case {
        int w, h, tile;
    };
    for (Case c :
         {Case{160, 90, 16}, Case{1920, 1080, 16}, Case{4096, 2160, 16}, Case{4097, 100, 17},
          Case{7680, 4320, 30}, Case{100, 9000, 36}, Case{1, 1, 16}, Case{17, 33, 16}}) {
        const BinGrid grid = BinGrid::For(c.w, c.h);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_FLOAT_EQ(c.w / grid.tilesX, static_cast<float>(c.tile));
        EXPECT_FLOAT_EQ(c.h / grid.tilesY, static_cast<float>(c.tile));
        EXPECT_GE(grid.columns * c.tile, c.w);
        EXPECT_LT((grid.columns - 1) * c.tile, c.w);
        EXPECT_GE(grid.rows * c.tile, c.h);
        EXPECT_LT((grid.rows - 1) * c.tile, c.h);
        EXPECT_LE(grid.columns, BinGrid::kBinGridSize);
        EXPECT_LE(grid.rows, BinGrid::kBinGridSize);
    }
}

} // namespace
