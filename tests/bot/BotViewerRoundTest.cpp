// A real round drawn headless: the practice server's catalogue through the assets manager,
// the engine on loopback, the world view's camera and culling, the software renderer.
#ifdef ZQ_HAVE_PRACTICE_SERVER

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "render/WorldView.h"
#include "tests/bot/BotRound.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

TEST(WorldViewRound, BotViewerPicturesARoundWithLooksFromTheCatalogue) {
    test::BotRound round([](server::PracticeServerOptions& o) {
        o.bots = 8;
        o.arenaRadius = 40.0f;
        o.seed = 11;
    });
    BotViewer::Options viewOptions;
    viewOptions.screenshotEverySec = 0.5;
    viewOptions.width = 640;
    viewOptions.height = 360;
    ASSERT_TRUE(round.Join(viewOptions, "ARENA", u"painter", 1, 0.8f));  // a slow circle
    BotViewer& viewer = *round.viewer;
    Engine& engine = *round.engine;
    EXPECT_LE(viewer.ScreenshotsSaved(), 1);               // none before the round shows, the first as it does
    test::RunFor(round.loop, 2.0, test::BotRound::PAUSE);  // worms grow in, the camera settles

    // The view rectangle the engine culls with is the camera's.
    const WorldView& view = viewer.View();
    EXPECT_EQ(engine.GetViewBorder(), view.GetCamera().ViewRect());
    const Rect border = engine.GetViewBorder();
    EXPECT_NEAR(border.width / border.height, 640.0f / 360.0f, 1e-3);

    const auto& own = dynamic_cast<const WormMeshManager&>(engine.GetWormThis().MeshManager());
    ASSERT_TRUE(own.IsInitialized());
    EXPECT_GT(own.GetQuadCount(), WormMeshManager::ABILITY_QUADS + own.GetWearQuads());  // head and body
    EXPECT_NE(own.GetSkinMaterial()->GetMainTexture(), nullptr);
    EXPECT_GT(viewer.View().Portions().GetDrawnCount(), 0);
    EXPECT_GE(view.DrawList().LastStats().drawCalls, 5);  // floor, food, the own worm

    // A picture every half second of the round, each a PNG of the requested size in which
    // worms and food light up many pixels well above the floor's brightness.
    EXPECT_GE(viewer.ScreenshotsSaved(), 4);
    std::string error;
    const auto picture = round.LastPicture(&error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->Width(), 640);
    EXPECT_EQ(picture->Height(), 360);
    int bright = 0;
    for (int y = 0; y < picture->Height(); ++y) {
        for (int x = 0; x < picture->Width(); ++x) {
            const Color32 c = picture->GetPixel(x, y);
            if (c.r + c.g + c.b > 300) ++bright;
        }
    }
    EXPECT_GT(bright, 500);

    // ZQ_RENDER_SHOT=path keeps the last picture for a look.
    if (const char* keep = std::getenv("ZQ_RENDER_SHOT"))
        fs::copy_file(viewer.LastScreenshot(), keep, fs::copy_options::overwrite_existing);
    engine.Cleanup();
}

}  // namespace
}  // namespace zq

#endif
