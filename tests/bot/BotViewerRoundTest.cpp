// A real round drawn headless: the practice server's catalogue through the assets manager,
// the engine on loopback, the world view's camera and culling, the software renderer.
#ifdef ZQ_HAVE_PRACTICE_SERVER

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "app/bot/BotViewer.h"
#include "assets/AssetsManager.h"
#include "render/WorldView.h"
#include "runtime/FrameLoop.h"
#include "runtime/RealFrameClock.h"
#include "runtime/gfx/Texture.h"
#include "server/PracticeServer.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/Scheduler.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        std::random_device rd;
        path = fs::temp_directory_path() / ("zq_render_" + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

template <class F>
bool RunUntil(FrameLoop& loop, F done, double wallSec) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSec);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        loop.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    return true;
}

TEST(WorldViewRound, BotViewerPicturesARoundWithLooksFromTheCatalogue) {
    server::PracticeServerOptions options;
    options.bots = 8;
    options.arenaRadius = 40.0f;
    options.seed = 11;
    server::PracticeServer server(options);
    server.Start();

    TempDir data;
    RealFrameClock clock;
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    AssetsManager assets(scheduler, HttpClient(), server.ResourceUrl(), data.path.string());
    bool loaded = false, failed = false;
    assets.Reload([&] { loaded = true; }, [&](const std::string&) { failed = true; });
    ASSERT_TRUE(RunUntil(
        loop, [&] { return loaded || failed; }, 30.0));
    ASSERT_TRUE(loaded && assets.IsLoaded());

    TempDir shots;
    BotViewer::Options viewOptions;
    viewOptions.screenshotDir = shots.path.string();
    viewOptions.screenshotEverySec = 0.5;
    viewOptions.width = 640;
    viewOptions.height = 360;
    BotViewer viewer(clock, assets, viewOptions);
    Engine::Scene scene;
    scene.clock = &clock;
    scene.scheduler = &scheduler;
    viewer.InstallInto(scene);
    Engine engine(scene);
    MessageProcessor processor(engine);
    engine.SetMessageProcessor(&processor);
    viewer.Attach(engine);
    bool started = false;
    engine.SetOnGameStarted([&] { started = true; });
    engine.SetOnControlDataRequested([&](const std::function<void(WormStep)>& send) {
        send({clock.TimeSec() * 0.8f, false});  // a slow circle
    });
    auto step = loop.Add(FrameStage::UPDATE, [&] {
        viewer.Update();
        engine.Update();
    });
    auto draw = loop.Add(FrameStage::RENDER_WORLD, [&] { viewer.Render(); });

    engine.Prepare();
    engine.ConnectAsGuest(server.GameUrl(), u"painter", 1);
    ASSERT_TRUE(RunUntil(
        loop, [&] { return started; }, 20.0));
    EXPECT_LE(viewer.ScreenshotsSaved(), 1);            // none before the round shows, the first as it does
    const double until = clock.TimeSecPrecise() + 2.0;  // worms grow in, the camera settles
    RunUntil(
        loop, [&] { return clock.TimeSecPrecise() > until; }, 10.0);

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
    std::ifstream in(viewer.LastScreenshot(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const auto picture = Texture::Decode(bytes, &error);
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
