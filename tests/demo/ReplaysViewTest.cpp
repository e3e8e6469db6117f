// The Replays screen over a folder of demos: the rows it lists, a file it cannot play, the keep
// mark, and watching one: speed limits, seeking, the frame step and back to the list.
#include "screens/ReplaysView.h"

#include <gtest/gtest.h>

#include <fstream>

#include "assets/AssetsManager.h"
#include "demo/DemoLibrary.h"
#include "demo/DemoWriter.h"
#include "runtime/FrameLoop.h"
#include "runtime/Input.h"
#include "runtime/Screen.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Canvas.h"
#include "runtime/ui/Node.h"
#include "shell/Localisation.h"
#include "tests/support/TempDir.h"
#include "tests/support/ViewStack.h"

namespace zq {
namespace {

// A round of `frames` 100 ms frames, each with a server frame that moves nothing.
void WriteRound(const std::filesystem::path& p, std::int64_t startMs, int frames) {
    // Writes the demo through DemoWriter itself, so the view reads a file made the way a recording
    // is made.
    DemoHeader h;
    h.gameMode = "TEAM2";
    h.startTimeMs = startMs;
    h.ownWormId = 3;
    DemoWriter w(p, h);
    const std::uint8_t params[] = {0, 16, 0, 3, 0x42, 0x70, 0, 0, 0x45, 0x7a, 0, 0, 0x45, 0xda, 0xc0, 0};
    const std::uint8_t frame[] = {1, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < frames; ++i) {
        // Time starts at 1.0, not 0, so a replay's length is counted from its first frame: 300
        // frames run from 1.0 to 30.9, which gives the 29.9 s expected below.
        w.Frame(1.0 + 0.1 * i, 0.1f);
        // Sent once, ahead of the first server frame.
        if (i == 0) w.Received(params);
        w.Received(frame);
    }
    w.RoundEnded(4321, 2, 9, 0.1f * frames);
    // A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_TRUE(w.Close());
}

TEST(ReplaysView, ListsWatchesAndKeepsRecordedRounds) {
    test::TempDir dir;
    const auto demos = dir / "demos";
    DemoLibrary library(demos);
    std::string why;
    ASSERT_TRUE(library.Ensure(why));
    const auto older = library.NewPath(1798884826000, "TEAM2");
    WriteRound(older, 1798884826000, 50);
    // Starts 100 s after the other round and is expected above it in the list, at row 1 against
    // row 2.
    const auto newer = library.NewPath(1798884926000, "TEAM2");
    WriteRound(newer, 1798884926000, 300);
    const auto junk = demos / "round-29990101-000000-ARENA.zqdemo";  // sorts first
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // view reads the folder.
    std::ofstream(junk) << "not a demo";

    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    Tweener tweener{scheduler};
    ScenesManager scenes;
    Canvas canvas{{1280, 720}, 0.5f};
    AssetsManager assets{scheduler, HttpClient(), "http://127.0.0.1:1", dir.path().string()};
    Localisation i18n;
    i18n.InitLanguage("en");
    Input input;
    Screen screen;
    screen.SetSize(1280, 720);
    test::TestGameApp app;
    ReplaysView view(app, demos, 20, {&assets, &i18n, &input, &screen, nullptr});
    // Attached before Init, and the rows are read only once WillAppear has run.
    test::AttachView(view, scenes, scheduler, tweener, canvas.Root());
    view.Init();
    view.WillAppear();

    // Fatal, because the checks that follow index the rows.
    ASSERT_EQ(view.RowCount(), 3);
    EXPECT_NE(view.RowText(0).find("not a demo file"), std::string::npos) << view.RowText(0);
    EXPECT_NE(view.RowText(1).find("<index.game.main.menu.gm.team2>"), std::string::npos) << view.RowText(1);
    EXPECT_NE(view.RowText(1).find("0:29"), std::string::npos) << view.RowText(1);  // 300 frames of 100 ms
    // Lengths are cut to whole seconds, not rounded: 4.9 s here and 29.9 s above would otherwise
    // show as 0:05 and 0:30.
    EXPECT_NE(view.RowText(2).find("0:04"), std::string::npos) << view.RowText(2);

    EXPECT_FALSE(view.Watch(junk));
    EXPECT_FALSE(view.IsWatching());

    // Keep: the mark is on disk and the button says so.
    Node* keep = view.ViewNode()->Find("List/Rows/Row1/ButtonKeep");
    ASSERT_NE(keep, nullptr);
    keep->GetComponent<Button>()->Press();
    // The view was given the folder and not this library object, so the two share the mark only
    // through the files.
    EXPECT_TRUE(library.IsMarked(newer));

    ASSERT_TRUE(view.Watch(newer));
    ReplayScene& scene = *view.Scene();
    EXPECT_NEAR(scene.DurationSec(), 29.9, 1e-6);
    // Sixty updates of 1/60 s make one second at normal speed; the tolerance allows for recorded
    // frames being 0.1 s apart.
    for (int i = 0; i < 60; ++i) view.Update(1.0 / 60.0);
    EXPECT_NEAR(scene.PositionSec(), 1.0, 0.15);
    EXPECT_EQ(scene.GetEngine().GetState(), Engine::State::STATE_ONLINE);
    // Speeds outside the range are clamped to its nearer end, not refused.
    scene.SetSpeed(100);
    EXPECT_EQ(scene.Speed(), ReplayScene::MAX_SPEED);
    scene.SetSpeed(0.01);
    EXPECT_EQ(scene.Speed(), ReplayScene::MIN_SPEED);
    scene.SeekTo(20.0);
    // The tolerance is just over one recorded frame, so landing on a neighbouring frame is
    // accepted.
    EXPECT_NEAR(scene.PositionSec(), 20.0, 0.11);
    scene.SeekTo(5.0);  // backwards: played again from the start
    EXPECT_NEAR(scene.PositionSec(), 5.0, 0.11);
    // Stepping also pauses: the position moves one 0.1 s frame, from 5.0 to 5.1, and then holds.
    scene.StepFrame();
    EXPECT_TRUE(scene.IsPaused());
    EXPECT_NEAR(scene.PositionSec(), 5.1, 0.11);
    const double paused = scene.PositionSec();
    // A whole second passes while paused, and the position must stay exactly equal, without a
    // tolerance.
    view.Update(1.0);
    EXPECT_EQ(scene.PositionSec(), paused);
    // Far past the 29.9 s length: the seek stops at the end.
    scene.SeekTo(1000);
    EXPECT_TRUE(scene.AtEnd());
    view.StopWatching();
    EXPECT_FALSE(view.IsWatching());
}

}  // namespace
}  // namespace zq
