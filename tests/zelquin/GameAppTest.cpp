// The whole application, headless on the virtual clock, against the practice server over
// loopback: start-up to the main menu, guest rounds through the menus, the result texts, the
// gateway down and back, a refused player, and a connection lost in the middle of a round.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "account/UserManager.h"
#include "app/zelquin/Autopilot.h"
#include "app/zelquin/EventLog.h"
#include "app/zelquin/GameApp.h"
#include "app/zelquin/GameViewHost.h"
#include "app/zelquin/UiDriver.h"
#include "assets/PropertyManager.h"
#include "render/WorldView.h"
#include "render/WormMeshManager.h"
#include "runtime/FileSecretStore.h"
#include "runtime/FrameLoop.h"
#include "runtime/Input.h"
#include "runtime/PreferenceStore.h"
#include "runtime/Screen.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/HeadlessRenderer.h"
#include "runtime/gfx/SoftwareRenderer.h"
#include "runtime/ui/CachedGroup.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "screens/MainMenuView.h"
#include "screens/ResultView.h"
#include "server/PracticeServer.h"
#include "shell/ScenesManager.h"
#include "shell/ZQPrefsStorage.h"
#include "tests/support/PictureFile.h"
#include "tests/support/PracticeServerFixture.h"
#include "tests/support/RunUntil.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

server::PracticeServerOptions SmallArena(int refuseCode = 0) {
    server::PracticeServerOptions o;
    o.bots = 2;
    o.arenaRadius = 20.0f;
    o.seed = 11;
    o.logLevel = "off";
    o.refuseGuestStartGameCode = refuseCode;
    return o;
}

// One client: the app with an autopilot that steers straight ahead (into the border soon).
struct Client {
    // `consentAnswered`: the player accepted the consent request on an earlier run, so the
    // consent toaster does not come up over the first main menu.
    // `location`: the position the device reports ("lat,lon"); empty: none.
    Client(const std::string& gateway, const std::string& resources, const std::filesystem::path& dataDir,
           bool consentAnswered = true, const std::string& location = {})
        : preferences(PreferenceStore::OpenInMemory()), secrets(dataDir / FileSecretStore::FILE_NAME) {
        ZQPrefsStorage::Bind(*preferences, secrets);
        if (consentAnswered) ZQPrefsStorage::CONSENT_STATE.Set(true);
        screen.SetSize(renderer.Width(), renderer.Height());
        GameApp::Options o;
        o.gatewayHost = gateway;
        o.resourcesHost = resources;
        o.dataDir = dataDir.string();
        o.embeddedGateway = true;
        o.language = "en";
        o.location = location.empty() ? "off" : location;
        o.useGeoClue = false;
        app = std::make_unique<GameApp>(loop, renderer, input, screen, o, &events);
        driver = std::make_unique<UiDriver>(*app);
        app->inputFeeder = [this] {
            driver->Feed();
            if (autopilot) autopilot->Step();
        };
        app->Start();
    }
    ~Client() {
        autopilot.reset();
        driver.reset();
        app.reset();
        ZQPrefsStorage::Unbind();
    }
    void Autoplay(int rounds, BotPlayer::Policy policy = BotPlayer::Policy::HEADING, double roundLimitSec = 0) {
        Autopilot::Options o;
        o.rounds = rounds;
        o.policy = policy;
        o.roundLimitSec = roundLimitSec;
        o.gatewayRetries = 10;
        autopilot = std::make_unique<Autopilot>(*app, *driver, o);
    }
    // Frames until `done`, at most `realSeconds` of wall time; the virtual clock runs about four
    // times faster than the servers' real one, which only shortens the client's own waits.
    template <class F>
    ::testing::AssertionResult RunUntil(std::string_view what, F done, double realSeconds = 60) {
        return test::RunUntil(loop, what, done, {.wallSec = realSeconds, .pause = PAUSE});
    }
    ::testing::AssertionResult WaitForView(const std::string& name, double realSeconds = 60) {
        return RunUntil(
            name, [&] { return driver->IsViewReady(name); }, realSeconds);
    }
    std::string Current() const { return driver->CurrentView(); }

    static constexpr std::chrono::milliseconds PAUSE{4};

    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop{clock};
    SoftwareRenderer renderer{640, 360};
    Input input;
    Screen screen;
    EventLog events{clock, ""};
    std::unique_ptr<PreferenceStore> preferences;
    FileSecretStore secrets;
    std::unique_ptr<GameApp> app;
    std::unique_ptr<UiDriver> driver;
    std::unique_ptr<Autopilot> autopilot;
};

// Outside the consent region the player is never asked, and the outside services get their
// consent, however the location's answer and the first menu race each other.
TEST(GameApp, ConsentWaitsForTheLocation) {
    test::PracticeServerFixture server(SmallArena());
    test::TempDir dir;
    Client c(server.GatewayUrl(), server.ResourceUrl(), dir.path(), false, "40.71,-74.00");
    ASSERT_TRUE(c.WaitForView("MainMenuView")) << c.Current();
    ASSERT_TRUE(c.RunUntil(
        "consent passed on", [&] { return c.app->ThirdPartiesConsented(); }, 10));
    const auto& views = c.events.ViewsSeen();
    EXPECT_EQ(std::count(views.begin(), views.end(), "ToasterContainerView"), 0);
}

// Where no browser can be started, the sign-in address is put on the login screen for the
// person to open by hand, and the attempt keeps waiting for it.
TEST(GameApp, WithoutABrowserTheSignInAddressIsShown) {
    test::PracticeServerFixture server(SmallArena());
    test::TempDir dir;
    Client c(server.GatewayUrl(), server.ResourceUrl(), dir.path());
    ASSERT_TRUE(c.WaitForView("MainMenuView")) << c.Current();
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir / "no-programs").c_str(), 1);  // xdg-open cannot start
    auto tap = [&](const std::string& node) {
        return c.RunUntil(node, [&] {
            Node* n = c.driver->Find(node);
            if (!n || !c.driver->IsTappable(n)) return false;
            c.driver->Tap(UiDriver::CenterOf(n));
            return true;
        });
    };
    ASSERT_TRUE(tap("MainMenuView/ButtonLogin"));
    ASSERT_TRUE(c.WaitForView("LoginView"));
    ASSERT_TRUE(tap("LoginView/Content/ButtonGoogle"));
    Label* message = nullptr;
    EXPECT_TRUE(c.RunUntil("the address on the login screen", [&] {
        Node* n = c.driver->Find("LoginView/Content/TextNoBrowser");
        message = n ? n->GetComponent<Label>() : nullptr;
        return n && n->ActiveInHierarchy();
    }, 10));
    ::setenv("PATH", path.c_str(), 1);
    if (const char* shots = std::getenv("ZQ_TEST_SCREENSHOTS")) {
        c.RunUntil("the badge gone", [] { return false; }, 0.5);
        c.app->RenderNow();
        c.renderer.SaveScreenshot(std::string(shots) + "/login-no-browser.png", nullptr);
    }
    ASSERT_NE(message, nullptr);
    EXPECT_NE(message->text.find("No browser opened the sign-in page"), std::string::npos) << message->text;
    EXPECT_NE(message->text.find(server.GatewayUrl() + "/dev/oauth/google/authorize?"), std::string::npos) << message->text;
    EXPECT_FALSE(c.app->GetUserManager().IsSignedIn());
}

TEST(GameApp, AGuestPlaysTwoRoundsThroughTheMenus) {
    test::PracticeServerFixture server(SmallArena());
    test::TempDir dir;
    Client c(server.GatewayUrl(), server.ResourceUrl(), dir.path());
    ASSERT_TRUE(c.WaitForView("MainMenuView")) << c.Current();
    EXPECT_TRUE(c.app->IsGameLoaded());
    // A fresh install: arena selected, a guest skin the wardrobe offers.
    EXPECT_EQ(c.app->GetMainMenuView().GetGameMode(), GameMode::ARENA);
    const std::int16_t skin = c.app->GetPropertyManager().GetCurrentItemId(PropertyType::SKIN);
    EXPECT_TRUE(c.app->GetPropertyManager().IsAvailableProperty(skin, PropertyType::SKIN));

    c.Autoplay(2);
    ASSERT_TRUE(c.RunUntil(
        "two autoplayed rounds", [&] { return c.autopilot->IsDone(); }, 180))
        << "stuck on " << c.Current();
    EXPECT_FALSE(c.autopilot->HasFailed()) << c.autopilot->FailureText();
    ASSERT_EQ(c.events.Rounds().size(), 2u);
    for (const auto& round : c.events.Rounds()) {
        EXPECT_EQ(round.ended, "game over");
        EXPECT_EQ(round.gameMode, "ARENA");
    }
    // Loading, the menu, the round and its result, and back to the menu, twice.
    const std::vector<std::string> want = {"LoadingView",  "MainMenuView", "LoadingView", "GameView",   "ResultView",
                                           "MainMenuView", "LoadingView",  "GameView",    "ResultView", "MainMenuView"};
    EXPECT_EQ(c.events.ViewsSeen(), want);
    // The round's settings were stored as it started.
    EXPECT_EQ(ZQPrefsStorage::GAME_MODE.Get(), "ARENA");
    EXPECT_EQ(ZQPrefsStorage::GUEST_SKIN.Get(), c.app->GetPropertyManager().GetCurrentItemId(PropertyType::SKIN));
    // The last result matches the engine's rank.
    const int rank = c.events.Rounds().back().rank;
    ResultView& result = c.app->GetResultView();
    EXPECT_EQ(result.scoreText->text, std::to_string(c.events.Rounds().back().score));
    EXPECT_EQ(result.boardText->text, c.app->GetI18n(rank >= 1 && rank <= 10 ? "index.game.result.placeInBoard"
                                                                             : "index.game.result.tryHit"));
}

// A round that outlasts the autopilot's limit is left through the pause panel, as a player
// would leave it (the spawn grace keeps the worm alive that long), and the run ends on the menu.
TEST(GameApp, TheAutopilotLeavesARoundThatOutlastsItsLimit) {
    test::PracticeServerFixture server(SmallArena());
    test::TempDir dir;
    Client c(server.GatewayUrl(), server.ResourceUrl(), dir.path());
    ASSERT_TRUE(c.WaitForView("MainMenuView")) << c.Current();
    c.Autoplay(1, BotPlayer::Policy::CIRCLE, 1.0);
    ASSERT_TRUE(c.RunUntil("the round left", [&] { return c.autopilot->IsDone(); }, 120)) << "stuck on " << c.Current();
    EXPECT_FALSE(c.autopilot->HasFailed()) << c.autopilot->FailureText();
    EXPECT_EQ(c.autopilot->RoundsLeft(), 1);
    ASSERT_EQ(c.events.Rounds().size(), 1u);
    EXPECT_EQ(c.events.Rounds().back().ended, "left by the player");
    EXPECT_EQ(c.Current(), "MainMenuView");
}

// The round shows the HUD over the world, and without an autopilot the game view's own
// controls steer: the keyboard turns and hurries the worm; the result state hands them back.
TEST(GameApp, TheRoundShowsTheHudAndItsControlsSteer) {
    // Room enough that the worm, held straight, is still short of the border when the keys
    // take over (the border ends a round even in the spawn grace).
    server::PracticeServerOptions roomy = SmallArena();
    roomy.arenaRadius = 40.0f;
    test::PracticeServerFixture server(roomy);
    test::TempDir dir;
    Client c(server.GatewayUrl(), server.ResourceUrl(), dir.path());
    ASSERT_TRUE(c.WaitForView("MainMenuView")) << c.Current();
    c.Autoplay(1);
    Engine& engine = c.app->GetEngine();
    GameViewHost& host = c.app->GetGameView();
    ASSERT_TRUE(c.RunUntil("the round on screen", [&] {
        return engine.GetState() == Engine::State::STATE_ONLINE && host.IsShown();
    })) << c.Current();

    GameView& view = host.View();
    EXPECT_TRUE(view.IsInitialized());
    EXPECT_TRUE(view.IsPlaying());
    EXPECT_TRUE(view.HudCanvas().Root().ActiveInHierarchy());
    EXPECT_TRUE(view.ScoreTableNode().ActiveInHierarchy());
    EXPECT_TRUE(view.MiniMap().ActiveInHierarchy());
    ASSERT_TRUE(c.RunUntil("a worm label", [&] { return view.WormLabelLayer().ChildCount() > 0; }));
    const std::string ownLabel = "nick_" + std::to_string(engine.GetGameParams().wormThisId);
    EXPECT_NE(view.WormLabelLayer().FindDescendant(ownLabel), nullptr);

    // The autopilot lets go; the arrow key and Up take over.
    auto autopilotSteering = std::move(c.app->steeringSource);
    c.app->steeringSource = nullptr;
    const float before = engine.GetLastSentControlData().direction;
    c.input.FeedKey(Input::Key::Right, true);
    c.input.FeedKey(Input::Key::Up, true);
    for (int i = 0; i < 20 && engine.GetState() == Engine::State::STATE_ONLINE; ++i) c.loop.RunFrame();
    const WormStep sent = engine.GetLastSentControlData();
    c.input.FeedKey(Input::Key::Right, false);
    c.input.FeedKey(Input::Key::Up, false);
    c.app->steeringSource = std::move(autopilotSteering);
    const float turned = std::remainder(sent.direction - before, 2.0f * 3.14159265f);
    EXPECT_GT(std::abs(turned), 0.3f) << "20 frames at 3.6 rad/s";
    EXPECT_TRUE(sent.haste);

    // Leaving the round plays the HUD's 0.2 s fade-out over the world, then stops drawing it.
    int fadeFrames = 0;
    ASSERT_TRUE(c.RunUntil(
        "the end of the round and its fade-out",
        [&] {
            if (!host.IsShown() && host.IsDrawn()) ++fadeFrames;
            return c.autopilot->IsDone() && !host.IsShown() && !host.IsDrawn();
        },
        120))
        << "stuck on " << c.Current() << " after " << fadeFrames << " frames of fade-out";
    EXPECT_EQ(c.events.Rounds().size(), 1u);
    EXPECT_FALSE(view.IsPlaying());
    EXPECT_GE(fadeFrames, 6) << "0.2 s at 60 frames a second";
    EXPECT_LE(fadeFrames, 30);
}

// The floor drawn as the clear colour, where the board covers the view, is the picture the
// board's geometry gives: the same frame drawn both ways differs by rounding at most.
TEST(GameApp, TheFloorInTheClearColourLooksAsTheBoardDrawn) {
    server::PracticeServerOptions wide = SmallArena();
    wide.arenaRadius = 150.0f;  // the view stays inside the board
    test::PracticeServerFixture server(wide);
    test::TempDir dir;
    Client c(server.GatewayUrl(), server.ResourceUrl(), dir.path());
    ASSERT_TRUE(c.WaitForView("MainMenuView")) << c.Current();
    c.Autoplay(1, BotPlayer::Policy::CIRCLE);  // not into the border: the view stays on the board
    Engine& engine = c.app->GetEngine();
    GameViewHost& host = c.app->GetGameView();
    WorldView& world = host.View();
    ASSERT_TRUE(c.RunUntil("the round on screen with the board in the clear colour", [&] {
        return engine.GetState() == Engine::State::STATE_ONLINE && host.IsShown() && world.Background().IsBoardInClearColor();
    })) << c.Current();
    for (int i = 0; i < 30 && engine.GetState() == Engine::State::STATE_ONLINE; ++i) c.loop.RunFrame();
    ASSERT_TRUE(world.Background().IsBoardInClearColor());

    auto picture = [&] {
        c.app->RenderNow();
        std::vector<Color32> p;
        for (int y = 0; y < c.renderer.Height(); ++y)
            for (int x = 0; x < c.renderer.Width(); ++x) p.push_back(c.renderer.PresentedPixel(x, y));
        return p;
    };
    const std::vector<Color32> shortcut = picture();
    const Color32 floor = world.ClearColor().ToColor32();
    world.SetBoardInClearColor(false);
    ASSERT_FALSE(world.Background().IsBoardInClearColor());
    const std::vector<Color32> drawn = picture();
    world.SetBoardInClearColor(true);
    int differing = 0, largest = 0;
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        const int d = std::max(
            {std::abs(drawn[k].r - shortcut[k].r), std::abs(drawn[k].g - shortcut[k].g), std::abs(drawn[k].b - shortcut[k].b)});
        largest = std::max(largest, d);
        if (d > 2) ++differing;
    }
    EXPECT_EQ(differing, 0) << "largest channel difference " << largest;
    // Mostly floor, but the worm, food and the HUD were drawn on it.
    const auto floorPixels = static_cast<std::size_t>(std::count_if(
        shortcut.begin(), shortcut.end(), [&](Color32 p) { return p.r == floor.r && p.g == floor.g && p.b == floor.b; }));
    EXPECT_GT(floorPixels, drawn.size() / 3);
    EXPECT_LT(floorPixels, drawn.size() * 98 / 100);
}

// The score table and the minimap are shown from offscreen layers while they stay the same:
// the frame looks as when they are drawn directly, when a layer is first drawn, when it is
// shown again as it was, and after a row changed (a stale layer would show the old text).
TEST(GameApp, TheHudFromItsLayersLooksAsDrawnDirectly) {
    server::PracticeServerOptions wide = SmallArena();
    wide.arenaRadius = 150.0f;
    test::PracticeServerFixture server(wide);
    test::TempDir dir;
    Client c(server.GatewayUrl(), server.ResourceUrl(), dir.path());
    ASSERT_TRUE(c.WaitForView("MainMenuView")) << c.Current();
    c.Autoplay(1, BotPlayer::Policy::CIRCLE);
    Engine& engine = c.app->GetEngine();
    GameViewHost& host = c.app->GetGameView();
    GameView& view = host.View();
    ASSERT_TRUE(c.RunUntil("the round on screen with the board filled", [&] {
        const Node* row = view.ScoreTableNode().FindDescendant("score_row_2");
        const Node* name = row ? row->FindDescendant("nickname") : nullptr;
        return engine.GetState() == Engine::State::STATE_ONLINE && host.IsShown() && name &&
               !name->GetComponent<Label>()->text.empty();
    })) << c.Current();
    for (int i = 0; i < 60 && engine.GetState() == Engine::State::STATE_ONLINE; ++i) c.loop.RunFrame();

    // The app's own frames are drawn in software, which has no layers: draw the view again
    // through the accelerated offscreen renderer.
    std::unique_ptr<Renderer> gl = HeadlessRenderer::Create(c.renderer.Width(), c.renderer.Height());
    if (dynamic_cast<SoftwareRenderer*>(gl.get())) GTEST_SKIP() << "no accelerated offscreen renderer for layers here";
    CachedGroup* table = view.ScoreTableNode().GetComponent<CachedGroup>();
    Node* pictureNode = view.MiniMap().FindDescendant("minimap_picture");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(pictureNode, nullptr);
    CachedGroup* picture = pictureNode->GetComponent<CachedGroup>();
    ASSERT_NE(picture, nullptr);

    int shot = 0;
    auto frame = [&](bool layers) {
        table->enabled = picture->enabled = layers;
        gl->BeginFrame(view.ClearColor());
        view.Render(*gl);
        view.RenderHud(*gl);
        gl->Present();
        const auto path = dir.path() / ("frame" + std::to_string(shot++) + ".png");
        std::string error;
        EXPECT_TRUE(gl->SaveScreenshot(path.string(), &error)) << error;
        auto pixels = test::DecodePictureFile(path, &error);
        EXPECT_NE(pixels, nullptr) << error;
        return pixels;
    };
    auto largestDifference = [](const Texture& a, const Texture& b, int* over) {
        int largest = 0;
        *over = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) {
                const Color32 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
                const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
                largest = std::max(largest, d);
                if (d > 2) ++*over;
            }
        return largest;
    };
    auto expectAlike = [&](const Texture& direct, const Texture& layered, const char* when) {
        int over = 0;
        const int largest = largestDifference(direct, layered, &over);
        EXPECT_EQ(over, 0) << when << ": largest channel difference " << largest;
    };

    const auto direct = frame(false);
    const auto drawnOnce = frame(true);
    const auto shownAgain = frame(true);
    ASSERT_TRUE(drawnOnce && shownAgain && direct);
    EXPECT_EQ(table->LayerRenders(), 1u);
    EXPECT_EQ(table->LayerHits(), 1u);
    EXPECT_EQ(picture->LayerHits(), 1u);
    expectAlike(*direct, *drawnOnce, "layer just drawn");
    expectAlike(*direct, *shownAgain, "layer shown again");

    Node* score = view.ScoreTableNode().FindDescendant("score_row_2")->FindDescendant("score");
    ASSERT_NE(score, nullptr);
    score->GetComponent<Label>()->text = "88 888 888";
    const auto changed = frame(true);  // right after a frame shown from the layer
    const auto changedDirect = frame(false);
    EXPECT_EQ(table->LayerRenders(), 2u);
    ASSERT_TRUE(changed && changedDirect);
    int over = 0;
    largestDifference(*direct, *changedDirect, &over);
    EXPECT_GT(over, 20) << "the new score shows";
    expectAlike(*changedDirect, *changed, "after a row changed");
}

// Glow quads cut to the part of the sprite that can show, and drawn in bands beside the middle
// that the opaque bases drawn after them cover, draw the picture the whole quads do:
// the same frame drawn both ways by a rasteriser that samples at sub-pixel precision (SDL's
// software one snaps corners to half pixels and texels to whole ones, so any change of corners
// moves its picture) differs by rounding at most.
TEST(GameApp, TheGlowCutToItsVisiblePartLooksAsTheWholeGlow) {
    std::unique_ptr<Renderer> gl = HeadlessRenderer::Create(640, 360, HeadlessRenderer::Kind::Best);
    if (dynamic_cast<SoftwareRenderer*>(gl.get())) GTEST_SKIP() << "no accelerated offscreen renderer here";
    test::PracticeServerFixture server(SmallArena());
    test::TempDir dir;
    Client c(server.GatewayUrl(), server.ResourceUrl(), dir.path());
    ASSERT_TRUE(c.WaitForView("MainMenuView")) << c.Current();
    c.Autoplay(1, BotPlayer::Policy::CIRCLE);
    Engine& engine = c.app->GetEngine();
    GameViewHost& host = c.app->GetGameView();
    ASSERT_TRUE(c.RunUntil("the round on screen", [&] {
        return engine.GetState() == Engine::State::STATE_ONLINE && host.IsShown();
    })) << c.Current();
    for (int i = 0; i < 30 && engine.GetState() == Engine::State::STATE_ONLINE; ++i) c.loop.RunFrame();
    ASSERT_EQ(engine.GetState(), Engine::State::STATE_ONLINE);

    // Every worm's mesh rebuilt for this same frame, its glows cut (to their visible part, less
    // the middle bands the bases drawn after them cover) or whole.
    int bandedGlows = 0;
    auto rebuild = [&](bool cut) {
        std::vector<Worm*> worms{&engine.GetWormThis()};
        for (auto& [id, worm] : engine.GetWormsDict()) worms.push_back(worm.get());
        int built = 0;
        bandedGlows = 0;
        for (Worm* worm : worms) {
            auto* mesh = dynamic_cast<WormMeshManager*>(&worm->MeshManager());
            if (!mesh || !mesh->IsInitialized()) continue;
            mesh->SetGlowCutToVisible(cut);
            mesh->UpdateMesh(engine.GetViewBorder());
            built += mesh->GetQuadCount() > 0 ? 1 : 0;
            bandedGlows += mesh->GetSplitGlowCount();
        }
        return built;
    };
    auto picture = [&](const std::string& name) {
        gl->BeginFrame(host.View().ClearColor());
        host.Render(*gl);
        gl->Present();
        const auto path = dir.path() / name;
        std::string error;
        EXPECT_TRUE(gl->SaveScreenshot(path.string(), &error)) << error;
        auto pixels = test::DecodePictureFile(path, &error);
        EXPECT_NE(pixels, nullptr) << error;
        return pixels;
    };
    ASSERT_GT(rebuild(true), 0) << "no worm in view";
    EXPECT_GT(bandedGlows, 20) << "too few glows drawn as bands to compare";
    const auto cut = picture("cut.png");
    rebuild(false);
    const auto whole = picture("whole.png");
    rebuild(true);
    ASSERT_TRUE(cut && whole);
    int differing = 0, largest = 0, changed = 0;
    const auto a = cut->Pixels(), b = whole->Pixels();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (k % 4 == 3) continue;
        const int d = std::abs(a[k] - b[k]);
        largest = std::max(largest, d);
        if (d > 2) ++differing;
        if (d > 0) ++changed;
    }
    EXPECT_EQ(differing, 0) << "largest channel difference " << largest << ", " << changed << " channels changed";
}

TEST(GameApp, ResultTextsFollowTheRank) {
    test::PracticeServerFixture server(SmallArena());
    test::TempDir dir;
    Client c(server.GatewayUrl(), server.ResourceUrl(), dir.path());
    ASSERT_TRUE(c.WaitForView("MainMenuView"));
    struct Case {
        int rank;
        std::string place, board;
    };
    const Case cases[] = {
        {3, "index.game.result.place.i3", "index.game.result.placeInBoard"},
        {10, "index.game.result.place.i10", "index.game.result.placeInBoard"},
        {11, "", "index.game.result.tryHit"},
        {0, "", "index.game.result.tryHit"},
    };
    for (const Case& k : cases) {
        c.app->ShowFinalResults(120, k.rank);
        ResultView& r = c.app->GetResultView();
        EXPECT_EQ(r.placeText->text, k.place.empty() ? "" : c.app->GetI18n(k.place)) << k.rank;
        EXPECT_FALSE(k.place.empty() && !r.placeText->text.empty());
        EXPECT_EQ(r.boardText->text, c.app->GetI18n(k.board)) << k.rank;
        EXPECT_FALSE(r.boardText->text.empty()) << "the bundle has " << k.board;
        EXPECT_EQ(r.messageText->text, c.app->GetI18n("index.game.result.your"));
        EXPECT_EQ(r.scoreText->text, "120");
    }
    EXPECT_EQ(c.Current(), "GameView");
    EXPECT_EQ(c.app->GetGameView().GetMode(), GameViewHost::Mode::Result);
}

TEST(GameApp, TheGatewayDownThenBackReachesTheMenuOnRetry) {
    test::PracticeServerFixture server(SmallArena());
    server.Stop();  // nothing listens there now
    test::TempDir dir;
    Client c(server.GatewayUrl(), server.ResourceUrl(), dir.path());
    ASSERT_TRUE(c.WaitForView("ErrorGatewayDownView")) << c.Current();
    EXPECT_FALSE(c.app->IsGameLoaded());

    server.Restart();
    c.Autoplay(0);  // it only presses retry until the menu shows
    ASSERT_TRUE(c.WaitForView("MainMenuView", 90)) << c.Current();
    EXPECT_TRUE(c.app->IsGameLoaded());
}

TEST(GameApp, ARefusedPlayerLandsOnTheRestrictedScreen) {
    test::PracticeServerFixture server(SmallArena(1460));
    test::TempDir dir;
    Client c(server.GatewayUrl(), server.ResourceUrl(), dir.path());
    ASSERT_TRUE(c.WaitForView("MainMenuView"));
    c.Autoplay(1);
    ASSERT_TRUE(c.RunUntil("the refusal", [&] { return c.autopilot->IsDone(); })) << c.Current();
    EXPECT_EQ(c.Current(), "RestrictedView");
    EXPECT_TRUE(c.autopilot->HasFailed());
    // It stays: nothing on it leads anywhere.
    test::RunFor(c.loop, 4.0, Client::PAUSE);
    EXPECT_EQ(c.Current(), "RestrictedView");
}

TEST(GameApp, AConnectionLostMidRoundShowsTheErrorAndRetryReturnsToTheMenu) {
    test::PracticeServerFixture server(SmallArena());
    test::TempDir dir;
    Client c(server.GatewayUrl(), server.ResourceUrl(), dir.path());
    ASSERT_TRUE(c.WaitForView("MainMenuView"));
    c.app->GetMainMenuView();
    c.driver->Tap(UiDriver::CenterOf(c.driver->Find("MainMenuView/ButtonGuestPlay")));
    ASSERT_TRUE(c.RunUntil("the round view", [&] { return c.Current() == "GameView"; })) << c.Current();
    server.Stop();
    ASSERT_TRUE(c.WaitForView("ErrorWebSocketView")) << c.Current();
    ASSERT_EQ(c.events.Rounds().size(), 1u);
    EXPECT_EQ(c.events.Rounds()[0].ended, "connection lost");
    c.driver->Tap(UiDriver::CenterOf(c.driver->Find("ErrorWebSocketView/Panel/ButtonContinue")));
    EXPECT_TRUE(c.WaitForView("MainMenuView")) << c.Current();
}

}  // namespace
}  // namespace zq
