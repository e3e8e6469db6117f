#include "runtime/gfx/WindowRenderer.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "runtime/gfx/HeadlessRenderer.h"
#include "runtime/gfx/SoftwareRenderer.h"
#include "runtime/gfx/Texture.h"
#include "tests/support/PictureFile.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

// SDL reads the driver name when the video subsystem starts, so each test sets it first.
class WindowRendererTest : public ::testing::Test {
protected:
    // The last argument lets setenv replace a value that is already there, so a driver set in the
    // surrounding shell does not decide the result.
    void UseDriver(const char* name) { ::setenv("SDL_VIDEODRIVER", name, 1); }
    // Runs after the test body, also when an assertion ended it early, so one test's driver does
    // not leak into the next.
    void TearDown() override { ::unsetenv("SDL_VIDEODRIVER"); }
};

TEST_F(WindowRendererTest, NoDisplayIsACleanError) {
    UseDriver("no-such-video-driver");
    EXPECT_THROW(WindowRenderer(WindowRenderer::Options{}), std::runtime_error);
}

TEST_F(WindowRendererTest, DrawsAndScreenshotsThePresentedFrame) {
    UseDriver("dummy");  // a window without a display: SDL falls back to its software renderer
    WindowRenderer::Options options;
    options.width = 48;
    options.height = 32;
    WindowRenderer r(options);
    EXPECT_EQ(r.Width(), 48);
    EXPECT_EQ(r.Height(), 32);

    // The draw passes no texture, so the uv values play no part and the blue comes from the vertex
    // tint alone.
    const Vertex q[4] = {{8, 8, 0, 0, {0, 0, 255, 255}}, {24, 8, 1, 0, {0, 0, 255, 255}},
                         {24, 24, 1, 1, {0, 0, 255, 255}}, {8, 24, 0, 1, {0, 0, 255, 255}}};
    const std::uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    r.BeginFrame(Color::Black());
    r.DrawVertices(nullptr, q, 4, idx, 6, BlendMode::Alpha);
    r.Present();

    test::TempDir dir;
    const auto path = dir / "shot.png";
    std::string error;
    ASSERT_TRUE(r.SaveScreenshot(path.string(), &error)) << error;
    auto img = test::DecodePictureFile(path, &error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->Width(), 48);
    // The quad covers pixels 8..23 on both axes: (16, 16) is well inside and (2, 2) is background.
    // Both are compared exactly, as PNG loses nothing.
    EXPECT_EQ(img->GetPixel(16, 16), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(img->GetPixel(2, 2), (Color32{0, 0, 0, 255}));
}

// A layer counts as held only by the renderer that drew it, once drawn: a renderer made anew
// (maybe at the same address) must not show an old layer's texture as if it held its pixels.
TEST_F(WindowRendererTest, ALayerIsHeldOnlyByTheRendererThatDrewIt) {
    auto layer = Texture::Target(16, 16);
    {
        std::unique_ptr<Renderer> r = HeadlessRenderer::Create(32, 32);
        if (dynamic_cast<SoftwareRenderer*>(r.get())) GTEST_SKIP() << "no accelerated offscreen renderer for layers here";
        EXPECT_FALSE(r->HoldsLayer(*layer));
        r->BeginFrame(Color::Black());
        ASSERT_TRUE(r->BeginLayer(*layer));
        r->EndLayer();
        r->Present();
        EXPECT_TRUE(r->HoldsLayer(*layer));
    }
    std::unique_ptr<Renderer> again = HeadlessRenderer::Create(32, 32);
    EXPECT_FALSE(again->HoldsLayer(*layer));
}

}  // namespace
}  // namespace zq
