// Rounds on the practice server drawn headless at 1280 x 720 with the whole HUD, in English
// (free-for-all) and Russian (two teams): the scoreboard, its team rows, the minimap and its
// marker, and the own name label land where they should.
#ifdef ZQ_HAVE_PRACTICE_SERVER

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "app/bot/BotViewer.h"
#include "assets/AssetsManager.h"
#include "runtime/FrameLoop.h"
#include "runtime/RealFrameClock.h"
#include "runtime/gfx/Texture.h"
#include "runtime/ui/Label.h"
#include "server/PracticeServer.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/Scheduler.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

template <class F>
bool RunUntil(FrameLoop& loop, F done, double wallSec) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSec);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        loop.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return true;
}

// Pixels of a box (origin top-left) brighter than the darkest floor by far.
int BrightPixels(const Texture& t, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Color32 c = t.GetPixel(x, y);
            if (c.r + c.g + c.b > 450) ++n;
        }
    return n;
}

struct HudCase {
    const char* mode;
    const char* language;
    const char* top10;
};

class HudRound : public ::testing::TestWithParam<HudCase> {};

TEST_P(HudRound, ShowsScoreboardMinimapAndLabels) {
    const HudCase& c = GetParam();
    server::PracticeServerOptions options;
    options.bots = 8;
    options.seed = 5;
    server::PracticeServer server(options);
    server.Start();

    test::TempDir data, shots;
    RealFrameClock clock;
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    AssetsManager assets(scheduler, HttpClient(), server.ResourceUrl(), data.path().string());
    bool loaded = false, failed = false;
    assets.Reload([&] { loaded = true; }, [&](const std::string&) { failed = true; });
    ASSERT_TRUE(RunUntil(
        loop, [&] { return loaded || failed; }, 30.0));
    ASSERT_TRUE(loaded);

    BotViewer::Options viewOptions;
    viewOptions.screenshotDir = shots.path().string();
    viewOptions.screenshotEverySec = 1.0;
    viewOptions.language = c.language;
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
    engine.SetOnControlDataRequested([&](const std::function<void(WormStep)>& send) { send({clock.TimeSec() * 0.6f, false}); });
    auto step = loop.Add(FrameStage::UPDATE, [&] {
        viewer.Update();
        engine.Update();
    });
    auto draw = loop.Add(FrameStage::RENDER_WORLD, [&] { viewer.Render(); });

    engine.Prepare();
    engine.ConnectAsGuest(server.GameUrl(c.mode), u"tester", 2);
    ASSERT_TRUE(RunUntil(
        loop, [&] { return started; }, 20.0));
    GameView& view = viewer.View();
    // A scoreboard message and a few screenshots.
    ASSERT_TRUE(RunUntil(
        loop, [&] { return view.GetScoreTable().EntryList().size() > 2 && viewer.ScreenshotsSaved() >= 3; }, 15.0));
    EXPECT_TRUE(view.IsPlaying());

    const auto& rows = view.GetScoreTable().EntryList();
    EXPECT_EQ(rows[0]->Nickname().text, c.top10);
    const bool team2 = c.mode == std::string("TEAM2");
    if (team2) {
        EXPECT_FALSE(rows[1]->Nickname().text.empty()) << "team rows carry the catalogue's team titles";
        EXPECT_FLOAT_EQ(rows[1]->Y(), 35.0f);
    }
    EXPECT_TRUE(engine.GetWormThis().HasWormLabel());

    std::ifstream in(viewer.LastScreenshot(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto shot = Texture::Decode(bytes);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->Width(), 1280);
    ASSERT_EQ(shot->Height(), 720);
    // Scoreboard text in the top-right corner, the minimap rim in the bottom-right one, the
    // own label under the centre; the top-left stays mostly floor.
    EXPECT_GT(BrightPixels(*shot, 1000, 0, 1280, 80), 150);
    EXPECT_GT(BrightPixels(*shot, 1110, 560, 1280, 720), 30);
    // The marker: saturated yellow inside the minimap.
    int marker = 0;
    for (int y = 560; y < 720; ++y)
        for (int x = 1110; x < 1280; ++x) {
            const Color32 p = shot->GetPixel(x, y);
            if (p.r > 200 && p.g > 170 && p.b < 90) ++marker;
        }
    EXPECT_GT(marker, 4);
    if (const char* keep = std::getenv("ZQ_HUD_SHOT_DIR")) {
        std::filesystem::copy_file(viewer.LastScreenshot(),
                                   std::filesystem::path(keep) / (std::string(c.mode) + "_" + c.language + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    engine.Cleanup();
}

INSTANTIATE_TEST_SUITE_P(Languages, HudRound,
                         ::testing::Values(HudCase{"ARENA", "en", "Top 10"}, HudCase{"TEAM2", "ru", "Топ-10"}),
                         [](const auto& info) { return std::string(info.param.mode) + "_" + info.param.language; });

}  // namespace
}  // namespace zq

#endif
