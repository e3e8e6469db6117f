/*
 * Draws small scenes with the software renderer and compares single pixels with colours worked out
 * by hand. A typical test begins a frame, draws quads through the helpers, presents, and then
 * reads pixels back; Present has to come before the reading, because only the presented frame can
 * be read. Counters of skipped draws, dropped triangles and texture uploads cover the work saved,
 * which the picture alone cannot show. The last tests save a frame as a picture file and try sizes
 * the constructor must refuse.
 */
#include "runtime/gfx/SoftwareRenderer.h"

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "runtime/gfx/Texture.h"
#include "tests/support/PictureFile.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

constexpr Color32 kRed{255, 0, 0, 255};
// Two triangles sharing the diagonal from top-left to bottom-right. Corner 1 (top-right) belongs
// to the first only and corner 3 (bottom-left) to the second only, which the tests on dropped
// triangles rely on.
const std::uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// A pixel-space quad, corners clockwise from top-left, uv covering the whole texture (v up).
std::array<Vertex, 4> Quad(float x0, float y0, float x1, float y1, Color32 tint) {
    // The top corners get v = 1 and the bottom ones v = 0, since y grows downwards on the output
    // while v grows upwards.
    return {{{x0, y0, 0, 1, tint}, {x1, y0, 1, 1, tint}, {x1, y1, 1, 0, tint}, {x0, y1, 0, 0, tint}}};
}

// A null texture draws the quad in its tints alone.
void Draw(Renderer& r, const Texture* t, const std::array<Vertex, 4>& q, BlendMode blend = BlendMode::Alpha) {
    r.DrawVertices(t, q.data(), 4, kQuadIndices, 6, blend);
}

// The default tolerance of 2 per channel absorbs rounding in blending and tinting.
bool Near(Color32 a, Color32 b, int tolerance = 2) {
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance && d(a.a, b.a) <= tolerance;
}

::testing::AssertionResult PixelIs(const SoftwareRenderer& r, int x, int y, Color32 want) {
    // Returning an AssertionResult lets the caller's EXPECT_TRUE print the position and both
    // colours on a mismatch.
    const Color32 got = r.PresentedPixel(x, y);
    if (Near(got, want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << int(got.r) << "," << int(got.g)
                                         << "," << int(got.b) << "," << int(got.a) << " want " << int(want.r) << ","
                                         << int(want.g) << "," << int(want.b) << "," << int(want.a);
}

TEST(SoftwareRenderer, UntexturedQuadCoversExactlyItsPixels) {
    SoftwareRenderer r(64, 48);
    EXPECT_EQ(r.Width(), 64);
    EXPECT_EQ(r.Height(), 48);
    r.BeginFrame(Color::Black());
    // Edges are half-open: x from 10 to 30 fills columns 10 to 29, and y from 8 to 20 fills rows 8
    // to 19. The probes below sit on the outermost filled pixels and one pixel beyond each side.
    Draw(r, nullptr, Quad(10, 8, 30, 20, kRed));
    r.Present();
    const Color32 black{0, 0, 0, 255};
    EXPECT_TRUE(PixelIs(r, 10, 8, kRed));
    EXPECT_TRUE(PixelIs(r, 29, 19, kRed));
    EXPECT_TRUE(PixelIs(r, 20, 14, kRed));
    EXPECT_TRUE(PixelIs(r, 9, 14, black));
    EXPECT_TRUE(PixelIs(r, 30, 14, black));
    EXPECT_TRUE(PixelIs(r, 20, 7, black));
    EXPECT_TRUE(PixelIs(r, 20, 20, black));
}

TEST(SoftwareRenderer, TextureTopRowIsVOneAndTintModulates) {
    SoftwareRenderer r(40, 40);
    Texture t(2, 2);
    // With filtering off, each probe reads one texel unmixed, so the expected colours are exact
    // texel colours.
    t.SetBilinear(false);
    t.SetPixel(0, 0, {255, 0, 0, 255});
    t.SetPixel(1, 0, {0, 255, 0, 255});
    // Row 1 lies below row 0, so this blue texel must appear at the lower left of the quad.
    t.SetPixel(0, 1, {0, 0, 255, 255});
    t.SetPixel(1, 1, {255, 255, 255, 255});
    r.BeginFrame(Color::Black());
    Draw(r, &t, Quad(0, 0, 20, 20, {255, 255, 255, 255}));
    Draw(r, &t, Quad(20, 20, 40, 40, {128, 128, 128, 255}));  // tint modulates
    r.Present();
    EXPECT_TRUE(PixelIs(r, 5, 5, {255, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(r, 15, 5, {0, 255, 0, 255}));
    EXPECT_TRUE(PixelIs(r, 5, 15, {0, 0, 255, 255}));
    EXPECT_TRUE(PixelIs(r, 15, 15, {255, 255, 255, 255}));
    // Each channel is texel times tint over 255: red gives 255 * 128 / 255 = 128, and green and
    // blue stay 0.
    EXPECT_TRUE(PixelIs(r, 25, 25, {128, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(r, 35, 35, {128, 128, 128, 255}));
}

TEST(SoftwareRenderer, AlphaAndAdditiveBlending) {
    SoftwareRenderer r(32, 16);
    r.BeginFrame(Color(0.2f, 0.2f, 0.2f, 1.0f));  // 51
    Draw(r, nullptr, Quad(0, 0, 16, 16, {255, 0, 0, 128}), BlendMode::Alpha);
    Draw(r, nullptr, Quad(16, 0, 32, 16, {100, 0, 0, 255}), BlendMode::Additive);
    r.Present();
    EXPECT_TRUE(PixelIs(r, 8, 8, {153, 25, 25, 255}));  // 255*.5 + 51*.5, 51*.5
    // Additive adds the source to what is there: 100 + 51 = 151 in red, 0 + 51 in green and blue.
    EXPECT_TRUE(PixelIs(r, 24, 8, {151, 51, 51, 255}));
}

// Triangles that cannot change a pixel (every tint fully transparent, or beside the output) are
// left out, a draw of nothing else is left out whole; one seen corner keeps a triangle.
TEST(SoftwareRenderer, OnlyTrianglesThatCannotChangeAPixelAreLeftOut) {
    struct Case {
        const char* what;
        // In the corner order of Quad: top-left, top-right, bottom-right, bottom-left.
        std::array<std::uint8_t, 4> alphas;
        BlendMode blend;
        float x;
        // A draw left out whole counts once as skipped and adds nothing to dropped; dropped counts
        // triangles left out of a draw that still goes ahead.
        unsigned skipped, dropped;
        int seenX, seenY;  // a pixel that changes, when any does
    };
    // With only the bottom-left corner seen, the first triangle (0, 1, 2) is clear and is dropped,
    // while the second colours pixel (1, 14). The bottom-right corner belongs to both triangles,
    // so seeing it keeps both. An x of 16 starts the quad exactly where the 16-pixel output ends.
    const Case cases[] = {
        {"alpha, all clear", {0, 0, 0, 0}, BlendMode::Alpha, 0, 1, 0, -1, -1},
        {"additive, all clear", {0, 0, 0, 0}, BlendMode::Additive, 0, 1, 0, -1, -1},
        {"one triangle clear", {0, 0, 0, 255}, BlendMode::Alpha, 0, 0, 1, 1, 14},
        {"one corner seen by both", {0, 0, 255, 0}, BlendMode::Alpha, 0, 0, 0, 14, 14},
        {"beside the output", {255, 255, 255, 255}, BlendMode::Alpha, 16, 1, 0, -1, -1},
    };
    for (const Case& k : cases) {
        SoftwareRenderer r(16, 16);
        r.BeginFrame(Color::Black());
        auto q = Quad(k.x, 0, k.x + 16, 16, {200, 100, 50, 0});
        for (int i = 0; i < 4; ++i) q[static_cast<std::size_t>(i)].tint.a = k.alphas[static_cast<std::size_t>(i)];
        Draw(r, nullptr, q, k.blend);
        r.Present();
        EXPECT_EQ(r.SkippedDraws(), k.skipped) << k.what;
        EXPECT_EQ(r.DroppedTriangles(), k.dropped) << k.what;
        if (k.seenX >= 0) {
            // PixelIs has a tolerance of 2, so the pixel must differ from black by more than that
            // to count as changed.
            EXPECT_FALSE(PixelIs(r, k.seenX, k.seenY, {0, 0, 0, 255})) << k.what;
        }
        // The top-right corner lies in the first triangle only.
        if (k.dropped > 0) {
            EXPECT_TRUE(PixelIs(r, 14, 1, {0, 0, 0, 255})) << k.what;
        }
    }
}

// Opaque draws go unblended; a draw with any see-through part, in a tint or in its texture,
// still blends with what is under it.
TEST(SoftwareRenderer, SeeThroughPartsStillBlendWhereOpaqueDrawsDoNot) {
    Texture solid(2, 2), holed(2, 2);
    solid.Fill(kRed);
    holed.Fill(kRed);
    // One clear texel, at the top left, is enough to make draws with this texture blend, although
    // the tints are opaque.
    holed.SetPixel(0, 0, {255, 0, 0, 0});
    for (Texture* t : {&solid, &holed}) t->SetBilinear(false);
    struct Case {
        const char* what;
        const Texture* texture;
        std::uint8_t cornerAlpha;  // of the top-left corner; the others are opaque
        Color32 topLeft;
    };
    const Case cases[] = {
        {"flat, opaque", nullptr, 255, kRed},
        {"flat, one corner clear", nullptr, 0, {0, 0, 255, 255}},
        {"opaque texture", &solid, 255, kRed},
        {"texture with a clear texel", &holed, 255, {0, 0, 255, 255}},
    };
    for (const Case& k : cases) {
        SoftwareRenderer r(16, 16);
        r.BeginFrame(Color(0, 0, 1, 1));
        auto q = Quad(0, 0, 16, 16, kRed);
        // The centre of pixel (0, 0) lies 0.5/16 of the way along the diagonal, so a clear corner
        // gives it an alpha of about 8 out of 255: red 8 over blue 247, inside the tolerance of 12
        // used below.
        q[0].tint.a = k.cornerAlpha;
        Draw(r, k.texture, q);
        r.Present();
        // Pixel centres sit half a pixel inside the corners the tints are given at.
        EXPECT_TRUE(Near(r.PresentedPixel(0, 0), k.topLeft, 12)) << k.what;
        // The opposite corner keeps its opaque tint in every case, so red must win there whether
        // or not the draw blended.
        EXPECT_TRUE(Near(r.PresentedPixel(15, 15), kRed, 12)) << k.what;
    }
}

TEST(SoftwareRenderer, ClipLimitsDrawingAndEmptyClipHidesAll) {
    SoftwareRenderer r(32, 32);
    r.BeginFrame(Color::Black());
    // Position and size, so it covers pixels 8 to 15 in both directions; 7 and 16 are probed as
    // the first ones outside.
    const Rect clip(8, 8, 8, 8);
    r.SetClip(&clip);
    Draw(r, nullptr, Quad(0, 0, 32, 32, kRed));
    const Rect empty(0, 0, 0, 0);
    // An empty rectangle hides everything and is not taken as "no clip"; only a null pointer lifts
    // the clip. If the green quad got through, it would cover the red checked at (8, 8).
    r.SetClip(&empty);
    Draw(r, nullptr, Quad(0, 0, 32, 32, {0, 255, 0, 255}));
    r.SetClip(nullptr);
    Draw(r, nullptr, Quad(30, 30, 32, 32, {0, 0, 255, 255}));
    r.Present();
    EXPECT_TRUE(PixelIs(r, 8, 8, kRed));
    EXPECT_TRUE(PixelIs(r, 15, 15, kRed));
    EXPECT_TRUE(PixelIs(r, 7, 7, {0, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(r, 16, 16, {0, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(r, 31, 31, {0, 0, 255, 255}));
}

TEST(SoftwareRenderer, PositionsAreReadThroughTheirOwnStride) {
    // Positions from a separate packed array, uv and tint from the vertices.
    SoftwareRenderer r(16, 16);
    // All four corners sit at the origin, so using the vertices' own positions would draw nothing.
    const auto q = Quad(0, 0, 0, 0, kRed);
    const float xy[8] = {4, 4, 12, 4, 12, 12, 4, 12};
    r.BeginFrame(Color::Black());
    // The stride is two floats, the packed size of one x, y pair, and not the size of a Vertex.
    r.DrawGeometry(nullptr, xy, 2 * sizeof(float), q.data(), 4, kQuadIndices, 6, BlendMode::Alpha);
    r.Present();
    EXPECT_TRUE(PixelIs(r, 8, 8, kRed));
    EXPECT_TRUE(PixelIs(r, 2, 2, {0, 0, 0, 255}));
}

TEST(SoftwareRenderer, UploadsATextureOnlyWhenItChanges) {
    SoftwareRenderer r(8, 8);
    Texture t(1, 1);
    t.Fill(kRed);
    r.BeginFrame(Color::Black());
    Draw(r, &t, Quad(0, 0, 8, 8, {255, 255, 255, 255}));
    Draw(r, &t, Quad(0, 0, 8, 8, {255, 255, 255, 255}));
    // The second draw reuses the first upload. Uploads are counted as draws are made, so the count
    // can be read before Present.
    EXPECT_EQ(r.UploadCount(), 1u);
    t.Fill({0, 255, 0, 255});
    // Apply after the Fill makes the next draw upload the texture again, taking the count from 1
    // to 2.
    t.Apply();
    Draw(r, &t, Quad(0, 0, 8, 8, {255, 255, 255, 255}));
    r.Present();
    EXPECT_EQ(r.UploadCount(), 2u);
    EXPECT_TRUE(PixelIs(r, 4, 4, {0, 255, 0, 255}));

    // A second renderer gets its own copy; the texture outlives both without touching freed memory.
    {
        // Lives only in this block, so the first renderer draws the texture again after this one
        // is destroyed.
        SoftwareRenderer other(8, 8);
        other.BeginFrame(Color::Black());
        Draw(other, &t, Quad(0, 0, 8, 8, {255, 255, 255, 255}));
        other.Present();
        EXPECT_TRUE(PixelIs(other, 4, 4, {0, 255, 0, 255}));
        // Uploads are counted per renderer: this one starts from zero and needs its own.
        EXPECT_EQ(other.UploadCount(), 1u);
    }
    r.BeginFrame(Color::Black());
    Draw(r, &t, Quad(0, 0, 8, 8, {255, 255, 255, 255}));
    r.Present();
    EXPECT_TRUE(PixelIs(r, 4, 4, {0, 255, 0, 255}));
}

TEST(SoftwareRenderer, ScreenshotIsThePresentedFrameAsPng) {
    // Width and height differ, so swapping them in the saved file would be noticed.
    SoftwareRenderer r(24, 12);
    r.BeginFrame(Color::Black());
    Draw(r, nullptr, Quad(0, 0, 12, 12, kRed));
    r.Present();
    r.BeginFrame(Color::White());  // a frame in progress is not what the screenshot shows
    test::TempDir dir;
    const auto path = dir / "shot.png";
    std::string error;
    ASSERT_TRUE(r.SaveScreenshot(path.string(), &error)) << error;
    auto img = test::DecodePictureFile(path, &error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->Width(), 24);
    EXPECT_EQ(img->Height(), 12);
    // Compared exactly: the fill is opaque and PNG is lossless.
    EXPECT_EQ(img->GetPixel(3, 3), kRed);
    EXPECT_EQ(img->GetPixel(20, 3), (Color32{0, 0, 0, 255}));

    // A folder that does not exist gives false and a message, not an exception.
    EXPECT_FALSE(r.SaveScreenshot("/nonexistent-dir/x.png", &error));
    EXPECT_FALSE(error.empty());
}

TEST(SoftwareRenderer, RejectsBadSizes) {
    // Zero and negative sizes are both refused, tried once on the width and once on the height.
    EXPECT_THROW(SoftwareRenderer(0, 10), std::invalid_argument);
    EXPECT_THROW(SoftwareRenderer(10, -1), std::invalid_argument);
}

}  // namespace
}  // namespace zq
