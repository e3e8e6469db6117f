#include "render/QuadShape.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "runtime/gfx/Texture.h"

namespace zq {
namespace {

// A 16 x 16 region at (8, 8) of a 32 x 32 atlas; the region's quad takes one texel of margin,
// columns and rows 7 to 25.
struct SoftSprite {
    Texture atlas{32, 32};
    Region region{"glow", &atlas, 8, 8, 16, 16, 0.0f, 0.0f, 0, 0};
    // Alpha of region texel (x, y), 0..15 each; everything else stays transparent.
    explicit SoftSprite(const std::function<int(int, int)>& alpha) {
        atlas.Fill({255, 255, 255, 0});
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) atlas.SetPixel(8 + x, 8 + y, {255, 255, 255, static_cast<std::uint8_t>(alpha(x, y))});
    }
};

// The frame's corner position at texel column u and row v, by the region's own linear map.
float CornerX(const Region& r, float u) { return r.vx0 + (u - r.x) / r.w * (r.vx1 - r.vx0); }
float CornerY(const Region& r, float v) { return r.vy1 - (v - r.y) / r.h * (r.vy1 - r.vy0); }

TEST(QuadShapeVisibleFrame, CutsToTheWholeTexelsThatCanShow) {
    struct Case {
        const char* what;
        std::function<int(int, int)> alpha;
        float invisible;
        // Kept texel span of the quad, [left, right] x [top, bottom]; left < 0: nothing drawn.
        float left, right, top, bottom;
    };
    const Case cases[] = {
        // Opaque up to the edge: the margin still samples the edge texels, nothing is cut.
        {"opaque", [](int, int) { return 255; }, 0.5f, 7, 25, 7, 25},
        // Only texels 4..11 (region) opaque: a sample reaches them from half a texel out,
        // widened to whole texels.
        {"opaque core", [](int x, int y) { return x >= 4 && x < 12 && y >= 4 && y < 12 ? 255 : 0; }, 0.5f, 11, 21, 11, 21},
        // A rim of alpha 1 around the core: its outer half samples to half a level or less.
        {"faint rim",
         [](int x, int y) {
             if (x >= 4 && x < 12 && y >= 4 && y < 12) return 255;
             return x >= 3 && x < 13 && y >= 3 && y < 13 ? 1 : 0;
         },
         0.5f, 11, 21, 11, 21},
        // With no alpha tolerated the rim's whole reach stays.
        {"faint rim, exact",
         [](int x, int y) {
             if (x >= 4 && x < 12 && y >= 4 && y < 12) return 255;
             return x >= 3 && x < 13 && y >= 3 && y < 13 ? 1 : 0;
         },
         0.0f, 10, 22, 10, 22},
        // Not centred: one opaque texel in the region's top left corner (columns count from
        // the left, rows from the top of the image).
        {"corner texel", [](int x, int y) { return x == 0 && y == 0 ? 200 : 0; }, 0.5f, 7, 10, 7, 10},
        {"transparent", [](int, int) { return 0; }, 0.5f, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SoftSprite s(c.alpha);
        const auto f = QuadShape::VisibleFrame(s.region, c.invisible);
        if (c.left < 0) {
            EXPECT_FALSE(f) << c.what;
            continue;
        }
        ASSERT_TRUE(f) << c.what;
        const Region& r = s.region;
        EXPECT_FLOAT_EQ(f->vx0, CornerX(r, c.left)) << c.what;
        EXPECT_FLOAT_EQ(f->vx1, CornerX(r, c.right)) << c.what;
        EXPECT_FLOAT_EQ(f->vy1, CornerY(r, c.top)) << c.what;
        EXPECT_FLOAT_EQ(f->vy0, CornerY(r, c.bottom)) << c.what;
        EXPECT_FLOAT_EQ(f->tx0, c.left / 32.0f) << c.what;
        EXPECT_FLOAT_EQ(f->tx1, c.right / 32.0f) << c.what;
        EXPECT_FLOAT_EQ(f->ty0, 1.0f - c.top / 32.0f) << c.what;
        EXPECT_FLOAT_EQ(f->ty1, 1.0f - c.bottom / 32.0f) << c.what;
    }
}

TEST(QuadShapeVisibleFrame, AnUncutSideKeepsTheRegionsNumbersAndTheAtlasEdgeClamps) {
    // Opaque region on the atlas's left edge: its margin lies past the edge and is kept, as
    // clamped sampling repeats the edge texels there.
    Texture atlas(16, 16);
    atlas.Fill({255, 255, 255, 255});
    const Region r("edge", &atlas, 0, 0, 8, 8, 0.0f, 0.0f, 0, 0);
    const auto f = QuadShape::VisibleFrame(r, 0.5f);
    ASSERT_TRUE(f);
    const QuadShape::Frame full = QuadShape::FrameOf(r);
    EXPECT_EQ(f->vx0, full.vx0);
    EXPECT_EQ(f->vx1, full.vx1);
    EXPECT_EQ(f->vy0, full.vy0);
    EXPECT_EQ(f->vy1, full.vy1);
    EXPECT_EQ(f->tx0, full.tx0);
    EXPECT_EQ(f->ty0, full.ty0);

    // A region without an atlas keeps its frame (and draws nothing).
    const Region none("none", nullptr, 0, 0, 8, 8, 0.0f, 0.0f, 0, 0);
    ASSERT_TRUE(QuadShape::VisibleFrame(none, 0.5f));
    EXPECT_FALSE(QuadShape(&none, 255, *QuadShape::VisibleFrame(none, 0.5f)).IsDrawn());
}

}  // namespace
}  // namespace zq
