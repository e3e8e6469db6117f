// The overdraw figure: triangle areas clipped to the output and the clip rectangle, fully
// transparent triangles counted apart, and every call passed on to the renderer inside.
#include "runtime/gfx/PixelCountingRenderer.h"

#include <gtest/gtest.h>

#include "runtime/gfx/SoftwareRenderer.h"

namespace zq {
namespace {

TEST(PixelCountingRenderer, ClipsTrianglesToTheOutput) {
    struct Case {
        const char* what;
        float a[2], b[2], c[2];
        double area;
    };
    const Case cases[] = {
        {"inside", {10, 10}, {30, 10}, {10, 30}, 200},
        {"past the right edge by half", {90, 0}, {110, 0}, {90, 20}, 200 - 50},
        {"outside", {-30, -30}, {-10, -30}, {-30, -10}, 0},
        {"covering the whole output", {-1000, -1000}, {3000, -1000}, {-1000, 3000}, 100 * 50},
        {"degenerate", {10, 10}, {20, 20}, {30, 30}, 0},
    };
    for (const Case& k : cases) {
        EXPECT_NEAR(PixelCountingRenderer::ClippedTriangleArea(k.a, k.b, k.c, 0, 0, 100, 50), k.area, 1e-6) << k.what;
    }
}

TEST(PixelCountingRenderer, CountsAFrameAndPassesItOn) {
    SoftwareRenderer inner(100, 50);
    PixelCountingRenderer counter(inner);
    const Color32 white{255, 255, 255, 255}, clear{255, 255, 255, 0};
    // Two full-output quads, one of them fully transparent, and a quad clipped to its left half.
    const Vertex v[] = {{0, 0, 0, 0, white},   {100, 0, 0, 0, white}, {100, 50, 0, 0, white}, {0, 50, 0, 0, white},
                        {0, 0, 0, 0, clear},   {100, 0, 0, 0, clear}, {100, 50, 0, 0, clear}, {0, 50, 0, 0, clear},
                        {20, 10, 0, 0, white}, {40, 10, 0, 0, white}, {40, 20, 0, 0, white},  {20, 20, 0, 0, white}};
    const std::uint16_t quads[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    const std::uint16_t small[] = {8, 9, 10, 8, 10, 11};
    counter.BeginFrame(Color(0, 0, 0));
    counter.DrawVertices(nullptr, v, 12, quads, 12, BlendMode::Alpha);
    const Rect clip{0, 0, 30, 50};
    counter.SetClip(&clip);
    counter.DrawVertices(nullptr, v, 12, small, 6, BlendMode::Alpha);
    counter.SetClip(nullptr);
    counter.Present();
    const auto& c = counter.GetCounts();
    EXPECT_EQ(c.frames, 1);
    EXPECT_EQ(c.drawCalls, 2);
    EXPECT_NEAR(c.shadedPixels, 2 * 5000 + 100, 1e-6);
    EXPECT_NEAR(c.transparentPixels, 5000, 1e-6);
    EXPECT_NEAR(counter.OverdrawPerFrame(), 2.02, 1e-9);
    // The picture was drawn: the opaque white quad is on the inner renderer's frame.
    const Color32 p = inner.PresentedPixel(50, 25);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 255);
}

}  // namespace
}  // namespace zq
