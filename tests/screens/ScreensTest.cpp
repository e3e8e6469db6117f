// Screen pieces without a server: the loading screen's progress and tap counting, the worm
// previews' geometry and swipes, and the wardrobe before any catalogue is loaded.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "assets/AssetsManager.h"
#include "assets/PropertyManager.h"
#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/Slider.h"
#include "screens/LoadingView.h"
#include "screens/LogoView.h"
#include "screens/WalkingWormView.h"
#include "screens/WavingWormView.h"
#include "shell/IGameApp.h"
#include "shell/Scheduler.h"
#include "shell/Tweener.h"
#include "tests/support/TempDir.h"
#include "tests/support/ViewStack.h"

namespace zq {
namespace {

using FakeApp = test::TestGameApp;

struct Scene {
    Scene() : assets(scheduler, HttpClient(), "", dir.path().string(), (dir.path() / "builtin").string()) { root.Rect().sizeDelta = {1280, 720}; }
    test::TempDir dir;
    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    Tweener tweener{scheduler};
    AssetsManager assets;
    FakeApp app;
    Node root{"Root"};

    // Gives the loading screen its scheduler, tweener and a stretched node, then starts it.
    void Mount(LoadingView& view) {
        view.scheduler = &scheduler;
        view.tweener = &tweener;
        Node* node = root.CreateChild("LoadingView");
        node->Rect().SetStretch();
        view.SetViewNode(node);
        view.Init();
    }
};

TEST(LoadingView, ProgressShowsWholePercentsAndSkipsRepeats) {
    Scene s;
    LoadingView view(s.app, s.assets, s.loop);
    s.Mount(view);
    struct Case {
        float progress;
        std::string text;
        float slider;
    };
    const Case cases[] = {{0.456f, "45 %", 0.456f}, {0.459f, "45 %", 0.456f}, {1.2f, "100 %", 1.0f}, {INFINITY * 0.0f, "0 %", 0.0f}};
    for (const Case& c : cases) {
        view.SetProgressParams("FETCH_REGISTRY", c.progress);
        EXPECT_EQ(view.ProgressText()->text, c.text) << c.progress;
        EXPECT_FLOAT_EQ(view.ProgressBar()->Value(), c.slider) << c.progress;
    }
    EXPECT_EQ(view.ProgressStepText(), "FETCH_REGISTRY");
    EXPECT_EQ(view.Worms().size(), static_cast<std::size_t>(LoadingView::WORM_COUNT));
}

TEST(LoadingView, ALongFrameAdvancesTheOrbitsByATenthOfASecond) {
    Scene s;
    LoadingView view(s.app, s.assets, s.loop);
    s.Mount(view);
    view.Update(0.5f);
    EXPECT_FLOAT_EQ(view.LocalTimeSec(), 0.1f);
    // With no catalogue the worms get evenly spaced hues.
    view.RandomizeWorms();
    const Color a = view.Worms()[0]->skinTint, b = view.Worms()[4]->skinTint;
    EXPECT_NE(a.r + a.g * 2 + a.b * 4, b.r + b.g * 2 + b.b * 4);
}

// Before the first layout every orbit point is the centre: the worms wait, hidden, for a size
// and then start well outside the ring, never on the title.
TEST(LoadingView, WormsArePlacedOnceTheScreenHasASize) {
    Scene s;
    s.root.Rect().sizeDelta = {0, 0};
    LoadingView view(s.app, s.assets, s.loop);
    s.Mount(view);
    view.Update(0.016f);
    EXPECT_FALSE(view.WormsPlaced());
    for (const WalkingWormView* worm : view.Worms()) EXPECT_FALSE(worm->ViewNode().ActiveSelf());
    s.root.Rect().sizeDelta = {1280, 720};
    view.Update(0.016f);
    ASSERT_TRUE(view.WormsPlaced());
    for (const WalkingWormView* worm : view.Worms()) {
        EXPECT_TRUE(worm->ViewNode().ActiveSelf());
        // Far outside the screen, not at the centre.
        const auto& p = worm->Points();
        EXPECT_GT(std::hypot(p[p.size() - 2], p[p.size() - 1]), 720.0f);
    }
}

// Taps within 0.5 s of the previous one count up; a slower one starts again from 1.
TEST(LogoView, CountsQuickTapsAndStartsAgainAfterAPause) {
    Scene s;
    LogoView logo(s.root, s.app, s.clock);
    const struct {
        double atSec;
        int count;
    } taps[] = {{0.0, 1}, {0.3, 2}, {0.7, 3}, {1.1, 4}, {1.8, 1}, {2.2, 2}};
    for (const auto& tap : taps) {
        while (s.clock.TimeSecPrecise() < tap.atSec - 1e-9) s.clock.Tick();
        logo.HandleClick();
        EXPECT_EQ(logo.ClickCount(), tap.count) << tap.atSec;
    }
    EXPECT_EQ(logo.Wordmark().text, "<index.game.logo>");
}

TEST(WalkingWormView, UnfoldsFromAPointIntoATrailingBody) {
    Scene s;
    Node* node = s.root.CreateChild("Walker");
    node->Rect().SetStretch();
    WalkingWormView worm(*node, s.assets);
    EXPECT_EQ(worm.SegmentCount(), 40);
    EXPECT_FLOAT_EQ(worm.Radius(), 720.0f / 30.0f);
    worm.SetPosition(0, 0);
    const auto before = worm.Points();
    worm.MoveHeadTo(0, 0);  // to where the head already is: nothing moves
    EXPECT_EQ(worm.Points(), before);
    for (int i = 1; i <= 60; ++i) worm.MoveHeadTo(10.0f * static_cast<float>(i), 0);
    const auto& p = worm.Points();
    EXPECT_FLOAT_EQ(p[0], 600.0f);
    for (int j = 1; j < 40; ++j) EXPECT_LT(p[static_cast<std::size_t>(2 * j)], p[static_cast<std::size_t>(2 * j - 2)]) << j;
}

TEST(WavingWormView, SizeSegmentsAndOneSwipePerDrag) {
    Scene s;
    Node* node = s.root.CreateChild("Waver");
    node->Rect().SetFixed({0.5f, 0.5f}, {800, 200});
    WavingWormView worm(*node, s.assets);
    EXPECT_FLOAT_EQ(worm.Radius(), 50.0f);
    EXPECT_EQ(worm.SegmentCount(), 25);
    worm.Tick(0.0f, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(worm.Segments()[0].baseImage->node().Rect().anchoredPosition.x, 300.0f);
    EXPECT_FLOAT_EQ(worm.Segments()[24].baseImage->node().Rect().anchoredPosition.x, -300.0f);

    node->Rect().sizeDelta = {30, 200};  // 2·30/50 − 7 < 1: still one segment
    worm.Tick(0.1f, 1.0f / 60.0f);
    EXPECT_EQ(worm.SegmentCount(), 1);

    int left = 0, right = 0;
    worm.AddSwipeLeftListener([&] { ++left; });
    worm.AddSwipeRightListener([&] { ++right; });
    worm.OnBeginDrag({500, 100});
    worm.OnDrag({470, 100}, -30, 0.5f);  // slow and short: nothing yet
    worm.OnDrag({440, 100}, -30, 0.5f);  // 60 px to the left
    worm.OnDrag({600, 100}, 160, 0.5f);  // the same drag back to the right: no second swipe
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 0);
}

TEST(PropertyManager, BeforeTheCatalogueLoadsAnyItemCanBeWorn) {
    Scene s;
    PropertyManager wardrobe(s.assets);
    int heard = 0;
    wardrobe.AddOnWearListener([&] { ++heard; });
    EXPECT_EQ(heard, 1);  // learns the current look at once
    EXPECT_EQ(wardrobe.GetCurrentItemId(PropertyType::HAT), PropertyManager::NOT_CHOSEN);
    wardrobe.WearProperty(5, PropertyType::HAT);
    EXPECT_EQ(wardrobe.GetCurrentItemId(PropertyType::HAT), 5);
    EXPECT_EQ(heard, 2);
    wardrobe.WearProperty(5, PropertyType::HAT);  // the same id again: nobody is told
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(wardrobe.GetValuable(5, PropertyType::HAT), nullptr);
    EXPECT_FALSE(wardrobe.IsAvailableProperty(5, PropertyType::SKIN));
    for (int i = 0; i < 20; ++i) {
        const std::int16_t id = wardrobe.GetRandomFreeSkinId();
        EXPECT_TRUE(id >= 32 && id <= 35) << id;
    }
    wardrobe.NextSkin();  // no catalogue: nothing to step through
    EXPECT_EQ(heard, 2);
}

}  // namespace
}  // namespace zq
