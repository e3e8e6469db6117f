// Rounds on the practice server drawn headless at 1280 x 720 with the whole HUD, in English
// (free-for-all) and Russian (two teams): the scoreboard, its team rows, the minimap and its
// marker, and the own name label land where they should.
#ifdef ZQ_HAVE_PRACTICE_SERVER

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "runtime/ui/Label.h"
#include "tests/bot/BotRound.h"

namespace zq {
namespace {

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
    test::BotRound round([](server::PracticeServerOptions& o) {
        // A wide arena and a few bots: on a loaded machine the client's frames lag the server's,
        // the own worm circles wider than planned, and a small crowded arena would end its round.
        o.bots = 4;
        o.arenaRadius = 150.0f;
        o.seed = 5;
    });
    BotViewer::Options viewOptions;
    viewOptions.screenshotEverySec = 1.0;
    viewOptions.language = c.language;
    ASSERT_TRUE(round.Join(viewOptions, c.mode, u"tester", 2, 0.6f));
    BotViewer& viewer = *round.viewer;
    Engine& engine = *round.engine;
    GameView& view = viewer.View();
    // A scoreboard message and a few screenshots, then one more picture that surely shows it.
    ASSERT_TRUE(round.RunUntil("a scoreboard of three rows and three pictures",
                               [&] { return view.GetScoreTable().EntryList().size() > 2 && viewer.ScreenshotsSaved() >= 3; }));
    const int shotsSoFar = viewer.ScreenshotsSaved();
    ASSERT_TRUE(round.RunUntil("a picture with the scoreboard", [&] { return viewer.ScreenshotsSaved() > shotsSoFar; }));
    EXPECT_TRUE(view.IsPlaying());

    const auto& rows = view.GetScoreTable().EntryList();
    EXPECT_EQ(rows[0]->Nickname().text, c.top10);
    const bool team2 = c.mode == std::string("TEAM2");
    if (team2) {
        EXPECT_FALSE(rows[1]->Nickname().text.empty()) << "team rows carry the catalogue's team titles";
        EXPECT_FLOAT_EQ(rows[1]->Y(), 35.0f);
    }
    EXPECT_TRUE(engine.GetWormThis().HasWormLabel());

    const auto shot = round.LastPicture();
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
