/*
 * Checks the numbers a Region derives from its pixel rectangle, its placement and the atlas size.
 * The drawn quad and its texture coordinates include a margin of one pixel on each side, while the
 * sprite uses the bare rectangle. Dispose drops both the atlas and the sprite.
 */
#include <gtest/gtest.h>

#include "assets/Region.h"
#include "runtime/gfx/Texture.h"

namespace zq {
namespace {

TEST(RegionTest, GeometryOfAPlacedRectangle) {
    Region r("t:eyes", nullptr, 10, 20, 42, 80, 75.0f, 64.0f, 128, 128);
    EXPECT_FLOAT_EQ(r.x, 9);
    EXPECT_FLOAT_EQ(r.y, 19);
    EXPECT_FLOAT_EQ(r.w, 44);
    EXPECT_FLOAT_EQ(r.h, 82);
    EXPECT_EQ(r.ps, 128);
    // The quad is 44 wide and centred at 75 in a frame of 128, so its left edge is 75 - 22 = 53.
    // Relative to the frame's middle and half size that is (53 - 64) / 64 = -0.171875.
    EXPECT_FLOAT_EQ(r.vx0, -0.171875f);
    EXPECT_FLOAT_EQ(r.vx1, 0.515625f);
    EXPECT_FLOAT_EQ(r.vy0, -0.640625f);
    EXPECT_FLOAT_EQ(r.vy1, 0.640625f);
    // Without an atlas the whole texture.
    EXPECT_FLOAT_EQ(r.tx0, 0);
    EXPECT_FLOAT_EQ(r.tx1, 1);
    EXPECT_FLOAT_EQ(r.ty0, 1);
    EXPECT_FLOAT_EQ(r.ty1, 0);
    EXPECT_EQ(r.GetSprite(), nullptr);
}

TEST(RegionTest, ZeroPlacementIsCentredWithAOnePixelMargin) {
    Region r("c", nullptr, 0, 0, 64, 64, 0.0f, 0.0f, 0, 0);
    EXPECT_FLOAT_EQ(r.px, 32);
    EXPECT_FLOAT_EQ(r.py, 32);
    EXPECT_EQ(r.ps, 64);
    EXPECT_FLOAT_EQ(r.vx0, -1 - 2.0f / 64);
    EXPECT_FLOAT_EQ(r.vx1, 1 + 2.0f / 64);
    EXPECT_FLOAT_EQ(r.vy0, -1 - 2.0f / 64);
    EXPECT_FLOAT_EQ(r.vy1, 1 + 2.0f / 64);
    EXPECT_FLOAT_EQ(r.vx0, -r.vx1);
    // A zero-sized region still has a frame of width 1 (no division by zero).
    auto empty = Region::NewEmpty();
    EXPECT_EQ(empty->ps, 1);
    EXPECT_TRUE(empty->name.empty());
}

TEST(RegionTest, TextureCoordinatesAndSpriteOnAnAtlas) {
    Texture atlas(256, 128);
    Region r("a:b", &atlas, 46, 0, 20, 48, 109.0f, 63.0f, 128, 128);
    EXPECT_FLOAT_EQ(r.tx0, 45.0f / 256);
    EXPECT_FLOAT_EQ(r.tx1, 67.0f / 256);
    // Texture v runs upward while the rectangle's y runs downward. With y = 0 the margin starts at
    // -1, so v goes slightly beyond 1.
    EXPECT_FLOAT_EQ(r.ty0, 1.0f + 1.0f / 128);
    EXPECT_FLOAT_EQ(r.ty1, 1.0f - 49.0f / 128);
    const AssetSprite* s = r.GetSprite();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, r.GetSprite());  // made once
    EXPECT_EQ(s->texture, &atlas);
    // Sprite rectangles count from the bottom: 128 - 0 - 48 = 80.
    EXPECT_EQ(s->rect, Rect(46, 128 - 0 - 48, 20, 48));
    EXPECT_FLOAT_EQ(s->pivot.x, (64.0f - 109.0f) / 20 + 0.5f);
    EXPECT_FLOAT_EQ(s->pivot.y, 0.5f - (64.0f - 63.0f) / 48);
    EXPECT_FLOAT_EQ(s->pixelsPerUnit, 128);
    EXPECT_EQ(s->name, "a:b");
    r.Dispose();
    EXPECT_EQ(r.GetAtlas(), nullptr);
    EXPECT_EQ(r.GetSprite(), nullptr);
}

}  // namespace
}  // namespace zq
