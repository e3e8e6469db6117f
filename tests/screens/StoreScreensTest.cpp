// The store, skins and wear screens against the practice server: a signed-in player browses
// skin groups and variants, wears and buys with coins (the gateway decides; refusals change
// nothing), and a guest's locks. The scene is drawn offscreen; pictures go to ZQ_SCREENSHOT_DIR
// when it is set.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/AppleSignInManager.h"
#include "account/FacebookAuthBridge.h"
#include "account/GatewayBridgeManager.h"
#include "account/GoogleSignInBridge.h"
#include "account/UserManager.h"
#include "assets/AssetsManager.h"
#include "assets/AvatarStorage.h"
#include "assets/PropertyManager.h"
#include "runtime/FrameLoop.h"
#include "runtime/Input.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/SoftwareRenderer.h"
#include "runtime/net/HttpClient.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Canvas.h"
#include "runtime/ui/EventSystem.h"
#include "runtime/ui/FontLibrary.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "screens/SkinGroupView.h"
#include "screens/SkinsView.h"
#include "screens/StoreItemPanel.h"
#include "screens/StoreView.h"
#include "screens/WavingWormView.h"
#include "screens/WearVariantView.h"
#include "screens/WearView.h"
#include "server/PracticeServer.h"
#include "shell/IGameApp.h"
#include "shell/Localisation.h"
#include "shell/Logger.h"
#include "shell/OverlayContainerView.h"
#include "shell/PopupContainerView.h"
#include "shell/ScenesManager.h"
#include "shell/Scheduler.h"
#include "shell/Tweener.h"
#include "shell/Utils.h"
#include "tests/support/PracticeServerFixture.h"
#include "tests/support/RunUntil.h"
#include "tests/support/TempDir.h"
#include "tests/support/ViewStack.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

// Texts from the bundle of the test's language; outside the consent region, consent given.
class TestApp final : public test::TestGameApp {
public:
    explicit TestApp(Localisation& l) : i18n(l) {
        inEea = false;
        consentGiven = true;
    }
    std::string GetI18n(const std::string& key) const override { return i18n.GetI18n(key); }
    std::string GetLanguageCode() const override { return i18n.GetLanguageCode(); }
    void SetConsentGiven(bool, bool) override {}
    Localisation& i18n;
};

using test::PlainView;

// The practice catalogue copied and changed for one test.
std::string EditedCatalogue(const fs::path& root, const std::function<void(nlohmann::json&)>& edit) {
    const fs::path from = server::PracticeServer::DefaultResourceRoot();
    fs::copy(from, root, fs::copy_options::recursive);
    const fs::path registryPath = root / "dynamic/assets/registry.json";
    std::ifstream in(registryPath);
    nlohmann::json registry = nlohmann::json::parse(in);
    in.close();
    edit(registry);
    registry["revision"] = registry["revision"].get<int>() + 1;
    std::ofstream(registryPath) << registry.dump();
    std::ofstream(root / "dynamic/assets/revision.json") << registry["revision"].get<int>();
    return root.string();
}

struct StoreScene {
    explicit StoreScene(const std::string& language = "en", const std::function<void(nlohmann::json&)>& edit = {}) {
        practice.emplace([&](server::PracticeServerOptions& o) {
            o.dataDir = (dir.path() / "server").string();
            if (edit) o.resourceRoot = EditedCatalogue(dir.path() / "catalog", edit);
        });

        canvas.fonts = &fonts;
        i18n.InitLanguage(language);
        assets = std::make_unique<AssetsManager>(scheduler, http, practice->ResourceUrl(), (dir.path() / "client").string());
        gateway = std::make_unique<GatewayBridgeManager>(scheduler, http, practice->GatewayUrl());
        OAuthLoopbackFlow::Endpoints google{practice->GatewayUrl() + "/dev/oauth/google/authorize",
                                            practice->GatewayUrl() + "/dev/oauth/google/token", "zelquin-tests",
                                            GoogleSignInBridge::SCOPE};
        googleBridge = std::make_unique<GoogleSignInBridge>(scheduler, http, google,
                                                            [this](const std::string& url) { return Approve(url); });
        facebookBridge = std::make_unique<FacebookAuthBridge>(scheduler, http, OAuthLoopbackFlow::Endpoints{},
                                                              [](const std::string&) { return false; });
        UserManager::Hooks hooks;
        hooks.showGatewayError = [this] { ++gatewayErrors; };
        users = std::make_unique<UserManager>(*gateway, *googleBridge, *facebookBridge, apple, hooks);
        wardrobe = std::make_unique<PropertyManager>(
            *assets, PropertyManager::Account{[this] { return users->IsSignedIn(); },
                                              [this](std::int16_t id, PropertyType t) { return users->HasProperty(id, t); }});

        auto attach = [this](BaseView& view) { test::AttachView(view, scenes, scheduler, tweener, canvas.Root()); };
        attach(overlay);
        attach(popup);
        popup.gameApp = &app;
        store = std::make_unique<StoreView>(app, *wardrobe, *assets, loop);
        skins = std::make_unique<SkinsView>(app, *wardrobe, *users, *assets, loop);
        wear = std::make_unique<WearView>(app, *wardrobe, *users, *assets, loop);
        for (BasePopupView* v : std::initializer_list<BasePopupView*>{store.get(), skins.get(), wear.get()}) {
            attach(*v);
            v->popupContainerView = &popup;
        }
        store->skinsView = skins.get();
        store->wearView = wear.get();
        popup.overlayContainerView = &overlay;
        scenes.overlayContainerView = &overlay;
        scenes.popupContainerView = &popup;
        // The popup frame draws over the screens' backdrop and under their contents.
        popup.ViewNode()->SetSiblingIndex(1);
        users->AddUserUpdatedListener(
            [this] { popup.SetCoinsText(users->IsSignedIn() ? std::to_string(users->GetCoins()) : "0"); });

        inputHook = loop.Add(FrameStage::Input, [this] {
            input.BeginFrame();
            if (feed) feed();
            feed = nullptr;
            canvas.Layout(renderer.Width(), renderer.Height());
            events.Process(loop.Clock().TimeSec(), loop.Clock().DeltaTimeSec());
        });
        pollHook = loop.Add(FrameStage::FixedTick, [this] { http.Poll(); });

        bool loaded = false;
        assets->Reload([&] { loaded = true; });
        EXPECT_TRUE(RunUntil([&] { return loaded && assets->IsLoaded(); }));
        scenes.Init({&main, store.get(), skins.get(), wear.get(), &gatewayDown});
        scenes.SetScene(&main);
    }
    ~StoreScene() { practice->Stop(); }

    // The development identity provider's page, answered as a person would: approve as "Tess".
    bool Approve(const std::string& url) {
        const auto q = url.find('?');
        if (q == std::string::npos) return false;
        HttpClient::RequestOptions o;
        o.method = "POST";
        o.url = url.substr(0, q);
        o.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        o.body = url.substr(q + 1) + "&name=Tess&decision=approve";
        approval = http.Send(std::move(o));
        return true;
    }

    // The gateway and the downloads answer in real time: the limit is a hang guard, not a count
    // of frames that a loaded machine could run out of.
    ::testing::AssertionResult RunUntil(const std::function<bool()>& done) { return test::RunUntil(loop, "the condition", done); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.RunFrame();
    }
    void SignIn() {
        bool over = false;
        users->LoginGoogle([&] { over = true; });
        ASSERT_TRUE(RunUntil([&] { return over; }));
        ASSERT_TRUE(users->IsSignedIn());
        // As the main menu does for a signed-in player: the account's stored look goes on.
        wardrobe->WearProperty(users->GetSkinId(), PropertyType::SKIN);
        wardrobe->WearProperty(users->GetEyesId(), PropertyType::EYES);
        wardrobe->WearProperty(users->GetMouthId(), PropertyType::MOUTH);
        wardrobe->WearProperty(users->GetGlassesId(), PropertyType::GLASSES);
        wardrobe->WearProperty(users->GetHatId(), PropertyType::HAT);
    }
    // A press and release in the middle of the node, through the input path.
    void Tap(Node* node) {
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->ActiveInHierarchy()) << node->name;
        const Vector2 c = node->Rect().WorldRect().center();
        feed = [this, c] { input.FeedMouseButton(0, true, c); };
        loop.RunFrame();
        feed = [this, c] { input.FeedMouseButton(0, false, c); };
        loop.RunFrame();
    }
    void Open(BaseView* view) {
        scenes.SetScene(view);
        Frames(20);  // the slide-in is over
    }
    // Waits for a purchase to settle: the badge has gone.
    ::testing::AssertionResult Settled(BasePopupView& view) {
        return RunUntil([&] { return view.pleaseWaitCapturedBy.empty(); });
    }
    void Shot(const std::string& name) {
        const char* dirEnv = std::getenv("ZQ_SCREENSHOT_DIR");
        if (!dirEnv) return;
        fs::create_directories(dirEnv);
        // Drawn only when a picture is wanted: the rest of the run stays cheap.
        renderer.BeginFrame({0.06f, 0.07f, 0.12f, 1});
        canvas.Draw(renderer, loop.Clock().TimeSec());
        renderer.Present();
        std::string error;
        EXPECT_TRUE(renderer.SaveScreenshot((fs::path(dirEnv) / (name + ".png")).string(), &error)) << error;
    }
    // Coins the server holds for the account (a fresh read of the user data).
    std::int64_t ServerCoins() {
        bool done = false;
        users->UpdateUserData([&] { done = true; });
        EXPECT_TRUE(RunUntil([&] { return done; }));
        return users->GetCoins();
    }

    test::TempDir dir;
    std::optional<test::PracticeServerFixture> practice;
    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    Tweener tweener{scheduler};
    Canvas canvas{{1280, 720}, 0.5f};
    FontLibrary fonts;
    Input input;
    EventSystem events{canvas, input};
    SoftwareRenderer renderer{1280, 720};
    HttpClient http;
    Localisation i18n;
    TestApp app{i18n};
    std::unique_ptr<AssetsManager> assets;
    std::unique_ptr<GatewayBridgeManager> gateway;
    std::unique_ptr<GoogleSignInBridge> googleBridge;
    std::unique_ptr<FacebookAuthBridge> facebookBridge;
    AppleSignInManager apple;
    std::unique_ptr<UserManager> users;
    std::unique_ptr<PropertyManager> wardrobe;
    OverlayContainerView overlay;
    PopupContainerView popup;
    PlainView main{"MainMenuView", ViewType::INTERRUPTABLE};
    PlainView gatewayDown{"ErrorGatewayDownView", ViewType::STATIONARY};
    std::unique_ptr<StoreView> store;
    std::unique_ptr<SkinsView> skins;
    std::unique_ptr<WearView> wear;
    ScenesManager scenes;
    std::shared_ptr<HttpClient::Request> approval;
    std::function<void()> feed;
    int gatewayErrors = 0;
    FrameLoop::Registration inputHook, pollHook;
};

Node* Find(BaseView& view, const std::string& path) { return view.ViewNode()->Find(path); }

TEST(StoreScreensTest, BuyingASkinSpendsCoinsOwnsAndWearsIt) {
    StoreScene s;
    s.SignIn();
    const std::int64_t coinsBefore = s.users->GetCoins();
    s.Open(s.store.get());
    s.Shot("store_en");
    s.Tap(Find(*s.store, "ButtonSkins"));
    s.Frames(20);
    ASSERT_EQ(s.scenes.GetCurrentView(), s.skins.get());

    // The worn classic skin selects the first group; the tabs step through the groups.
    ASSERT_EQ(s.skins->SkinGroupList().size(), 5u);
    EXPECT_EQ(s.skins->CurrentSkinGroup(), s.skins->SkinGroupList()[0].get());
    s.Tap(Find(*s.skins, "StoreGroupsContainer/SkinGroup_1"));
    EXPECT_EQ(s.skins->CurrentSkinGroup(), s.skins->SkinGroupList()[1].get());
    // Stripes: 8 and 9 are free, 10 costs 200.
    s.Tap(Find(*s.skins, "ButtonNext"));
    s.Tap(Find(*s.skins, "ButtonNext"));
    ASSERT_EQ(s.skins->GetStoreSkinId(), 10);
    const StoreItemPanel& panel = s.skins->ItemPanel();
    EXPECT_TRUE(panel.buyButton->node().ActiveSelf());
    EXPECT_EQ(panel.buyButtonPrice->text, "Buy for 200");
    EXPECT_NE(s.wardrobe->GetCurrentLook().skinId, 10);  // browsing does not wear what is not owned
    s.Frames(15);
    s.Shot("skins_en");

    ASSERT_GE(coinsBefore, 200);
    s.Tap(&panel.buyButton->node());
    EXPECT_FALSE(s.skins->pleaseWaitCapturedBy.empty());
    ASSERT_TRUE(s.Settled(*s.skins));
    EXPECT_EQ(s.users->GetCoins(), coinsBefore - 200);
    EXPECT_TRUE(s.users->HasProperty(10, PropertyType::SKIN));
    EXPECT_EQ(s.wardrobe->GetCurrentLook().skinId, 10);
    EXPECT_FALSE(panel.buyButton->node().ActiveSelf());
    EXPECT_TRUE(panel.ownedMark->node().ActiveSelf());
    EXPECT_EQ(s.gatewayErrors, 0);

    // Buying it again is refused by the gateway: nothing changes.
    const std::int64_t coinsAfter = s.users->GetCoins();
    s.skins->BuySkin(10);
    ASSERT_TRUE(s.Settled(*s.skins));
    EXPECT_EQ(s.ServerCoins(), coinsAfter);

    // The next round starts in the bought skin: the gateway takes the look and keeps it for the
    // game server's hello.
    std::optional<bool> started;
    s.gateway->Pub_User_Action_StartGame(
        s.users->GetAccessToken(), GameMode::ARENA, 0, "Tess", s.wardrobe->GetCurrentLook(),
        [&](const std::string&) { started = false; }, [&](std::int32_t) { started = false; },
        [&](const JsonResult::StartGameResult&) { started = true; });
    ASSERT_TRUE(s.RunUntil([&] { return started.has_value(); }));
    EXPECT_TRUE(*started);
    s.ServerCoins();
    EXPECT_EQ(s.users->GetSkinId(), 10);
}

TEST(StoreScreensTest, TheSignedInPlayersPictureComesFromTheirAccount) {
    StoreScene s;
    s.SignIn();
    ASSERT_FALSE(s.users->GetAvatarUrl().empty());
    AvatarStorage avatars(s.scheduler);
    std::shared_ptr<Sprite> picture;
    avatars.GetAvatar("this", s.users->GetAvatarUrl(), false, [&](const std::shared_ptr<Sprite>& p) { picture = p; });
    ASSERT_TRUE(s.RunUntil([&] { return picture != nullptr; }));
    EXPECT_GT(picture->PixelSize().x, 0.0f);
}

TEST(StoreScreensTest, TooFewCoinsBuyNothingAndSaySo) {
    StoreScene s;
    s.SignIn();
    const std::int64_t coins = s.users->GetCoins();
    s.Open(s.skins.get());
    s.Tap(Find(*s.skins, "StoreGroupsContainer/SkinGroup_4"));
    // Legends: 26 and 27 are locked with causes, 28 costs 2500, 29 costs 4000.
    const StoreItemPanel& panel = s.skins->ItemPanel();
    ASSERT_EQ(s.skins->GetStoreSkinId(), 26);
    EXPECT_TRUE(panel.lockedBar->ActiveSelf());
    EXPECT_FALSE(panel.lockedBarText->text.empty());
    EXPECT_NE(panel.lockedBarText->text, s.app.GetI18n("index.game.popup.menu.store.locked"));
    s.Tap(Find(*s.skins, "ButtonPrev"));
    ASSERT_EQ(s.skins->GetStoreSkinId(), 29);  // wraps to the last
    EXPECT_EQ(panel.buyButtonPrice->text, "Buy for 4 000");
    ASSERT_LT(coins, 4000);
    const auto look = s.wardrobe->GetCurrentLook();
    s.Tap(&panel.buyButton->node());
    EXPECT_TRUE(s.skins->pleaseWaitCapturedBy.empty());
    s.Frames(30);
    EXPECT_EQ(s.ServerCoins(), coins);
    EXPECT_FALSE(s.users->HasProperty(29, PropertyType::SKIN));
    EXPECT_EQ(s.wardrobe->GetCurrentLook(), look);
    // The player is told what is missing, with the error cue; the next item clears the note.
    EXPECT_TRUE(panel.tooFewCoinsText->node().ActiveSelf());
    EXPECT_NE(panel.tooFewCoinsText->text.find(Utils::SpaceSeparatedThousands(4000 - coins)), std::string::npos);
    EXPECT_EQ(s.app.cues.back(), IGameApp::Cue::Error);
    s.Tap(Find(*s.skins, "ButtonPrev"));
    EXPECT_FALSE(panel.tooFewCoinsText->node().ActiveSelf());
}

TEST(StoreScreensTest, WearingEyesAndAHatThroughTheVariants) {
    StoreScene s;
    s.SignIn();
    s.Open(s.store.get());
    s.Tap(Find(*s.store, "ButtonWear"));
    s.Frames(20);
    ASSERT_EQ(s.scenes.GetCurrentView(), s.wear.get());
    ASSERT_EQ(s.wear->CurrentWearType(), &s.wear->EYES);
    // Eyes [[0,1,2],[3,4,5],[6,7,8]]: the free ones wear at once when picked.
    s.Tap(&s.wear->Markers()[2]->ViewNode());
    EXPECT_EQ(s.wardrobe->GetCurrentLook().eyesId, 2);
    EXPECT_TRUE(s.wear->Markers()[2]->IsFilled());
    EXPECT_FALSE(s.wear->Markers()[0]->IsFilled());
    // Next group keeps the variant position: item 5 (priced, not worn).
    s.Tap(Find(*s.wear, "ButtonNext"));
    EXPECT_EQ(s.wear->GetStoreItem()->id, 5);
    EXPECT_EQ(s.wardrobe->GetCurrentLook().eyesId, 2);
    EXPECT_EQ(s.wear->ItemPanel().buyButtonPrice->text, "Buy for 280");

    // Hats [[0],[1,2],[3,4],...]: a single variant hides the markers; hat 4 is locked.
    s.Tap(Find(*s.wear, "ButtonHat"));
    EXPECT_EQ(s.wear->CurrentWearType(), &s.wear->HAT);
    EXPECT_FALSE(s.wear->WearVariantContainer()->ActiveSelf());
    s.Tap(Find(*s.wear, "ButtonNext"));
    s.Tap(Find(*s.wear, "ButtonNext"));
    EXPECT_TRUE(s.wear->WearVariantContainer()->ActiveSelf());
    s.Tap(&s.wear->Markers()[1]->ViewNode());
    EXPECT_EQ(s.wear->GetStoreItem()->id, 4);
    EXPECT_TRUE(s.wear->ItemPanel().lockedBar->ActiveSelf());
    // Hat 1 costs 225: buy it and wear it.
    s.Tap(Find(*s.wear, "ButtonPrev"));
    s.Tap(&s.wear->Markers()[0]->ViewNode());
    ASSERT_EQ(s.wear->GetStoreItem()->id, 1);
    const std::int64_t coins = s.users->GetCoins();
    s.Tap(&s.wear->ItemPanel().buyButton->node());
    ASSERT_TRUE(s.Settled(*s.wear));
    EXPECT_EQ(s.users->GetCoins(), coins - 225);
    EXPECT_EQ(s.wardrobe->GetCurrentLook().hatId, 1);
    EXPECT_EQ(s.wardrobe->GetCurrentLook().eyesId, 2);  // the unsaved choice stays on
    s.Frames(15);
    s.Shot("wear_en");
    // The gold hats: 3 is for sale, 4 is locked and shown as a phantom.
    s.Tap(Find(*s.wear, "ButtonNext"));
    ASSERT_EQ(s.wear->GetStoreItem()->id, 3);
    EXPECT_EQ(s.wardrobe->GetCurrentLook().hatId, 1);
    s.Frames(10);
    s.Shot("wear_hat_en");
}

TEST(StoreScreensTest, GatewayDownDuringAPurchaseShowsItsScreenAndKeepsEverything) {
    StoreScene s;
    s.SignIn();
    s.Open(s.skins.get());
    s.Tap(Find(*s.skins, "StoreGroupsContainer/SkinGroup_1"));
    s.Tap(Find(*s.skins, "ButtonNext"));
    s.Tap(Find(*s.skins, "ButtonNext"));
    ASSERT_EQ(s.skins->GetStoreSkinId(), 10);
    const auto look = s.wardrobe->GetCurrentLook();
    const std::int64_t coins = s.users->GetCoins();
    s.practice->Stop();
    s.Tap(&s.skins->ItemPanel().buyButton->node());
    ASSERT_TRUE(s.Settled(*s.skins));
    s.Frames(5);
    EXPECT_EQ(s.scenes.GetCurrentView(), &s.gatewayDown);
    EXPECT_EQ(s.users->GetCoins(), coins);
    EXPECT_FALSE(s.users->HasProperty(10, PropertyType::SKIN));
    EXPECT_EQ(s.wardrobe->GetCurrentLook(), look);
}

TEST(StoreScreensTest, AGuestSeesLocksAndBrowsesOnlyGuestItems) {
    StoreScene s("de");
    s.Open(s.skins.get());
    const StoreItemPanel& panel = s.skins->ItemPanel();
    s.Tap(Find(*s.skins, "StoreGroupsContainer/SkinGroup_1"));
    // Stripes are not for guests: free 8 shows as a free item to buy (price 0), not worn.
    ASSERT_EQ(s.skins->GetStoreSkinId(), 8);
    EXPECT_NE(s.wardrobe->GetCurrentLook().skinId, 8);
    EXPECT_EQ(panel.buyButtonPrice->text, "Kaufen für 0");
    // Buying it as a guest: the badge shows and clears itself, since no gateway call is made.
    s.Tap(&panel.buyButton->node());
    EXPECT_FALSE(s.skins->pleaseWaitCapturedBy.empty());
    s.Frames(240);
    EXPECT_FALSE(s.skins->pleaseWaitCapturedBy.empty());
    ASSERT_TRUE(s.Settled(*s.skins));
    EXPECT_NE(s.wardrobe->GetCurrentLook().skinId, 8);
    s.Tap(Find(*s.skins, "StoreGroupsContainer/SkinGroup_0"));
    s.Tap(Find(*s.skins, "ButtonNext"));
    EXPECT_EQ(s.wardrobe->GetCurrentLook().skinId, s.skins->GetStoreSkinId());
    s.Frames(15);
    s.Shot("skins_de");
    s.Open(s.wear.get());
    s.Frames(15);
    s.Shot("wear_de");
    s.Open(s.store.get());
    s.Shot("store_de");
}

TEST(StoreScreensTest, CatalogueOddities) {
    StoreScene s("en", [](nlohmann::json& r) {
        auto& groups = r["skinGroupArrayDict"];
        groups[2]["list"].push_back(9);  // skin 9 is in the stripes and the spots groups
        groups[3]["list"].push_back(9);
        groups[3]["list"].push_back(777);  // not a skin of the catalogue
        r["skinArrayDict"][27]["nonbuyableCause"] = "no.such.text";
        r["eyesVariantArray"][1].push_back(999);  // not in the eyes map
        r["hatDict"]["2"].erase("prime");
    });
    s.SignIn();
    s.wardrobe->WearProperty(9, PropertyType::SKIN);
    s.Open(s.skins.get());
    // The first group holding the worn skin is chosen, with the pointer on it.
    EXPECT_EQ(s.skins->CurrentSkinGroup(), s.skins->SkinGroupList()[1].get());
    EXPECT_EQ(s.skins->CurrentSkinGroup()->pointer, 1);
    const StoreItemPanel& panel = s.skins->ItemPanel();
    const std::string genericLock = s.app.GetI18n("index.game.popup.menu.store.locked");
    // An id the catalogue lacks: locked with the generic text, drawn with the fallback skin.
    s.Tap(Find(*s.skins, "StoreGroupsContainer/SkinGroup_3"));
    s.Tap(Find(*s.skins, "ButtonPrev"));
    ASSERT_EQ(s.skins->GetStoreSkinId(), 777);
    EXPECT_TRUE(panel.lockedBar->ActiveSelf());
    EXPECT_FALSE(panel.buyButton->node().ActiveSelf());
    EXPECT_EQ(panel.lockedBarText->text, genericLock);
    EXPECT_EQ(s.wardrobe->GetCurrentLook().skinId, 9);
    // A cause that is not a catalogue text: the generic text too; a known one replaces it.
    s.Tap(Find(*s.skins, "StoreGroupsContainer/SkinGroup_4"));
    ASSERT_EQ(s.skins->GetStoreSkinId(), 26);
    EXPECT_NE(panel.lockedBarText->text, genericLock);
    s.Tap(Find(*s.skins, "ButtonNext"));
    ASSERT_EQ(s.skins->GetStoreSkinId(), 27);
    EXPECT_EQ(panel.lockedBarText->text, genericLock);

    // The eyes group with an unknown id keeps its three known variants.
    ASSERT_EQ(s.wear->EYES.variantArray.size(), 3u);
    EXPECT_EQ(s.wear->EYES.variantArray[1], (std::vector<std::int16_t>{3, 4, 5}));
    s.Open(s.wear.get());
    s.Tap(Find(*s.wear, "ButtonHat"));
    s.Tap(Find(*s.wear, "ButtonNext"));
    ASSERT_EQ(s.wear->Markers().size(), 3u);  // grown for the eyes, two shown for the hats
    EXPECT_TRUE(s.wear->Markers()[1]->ViewNode().ActiveSelf());
    EXPECT_FALSE(s.wear->Markers()[2]->ViewNode().ActiveSelf());
    EXPECT_EQ(s.wear->Markers()[1]->Tint(), Color::White());  // hat 2 has no colour of its own
    EXPECT_NE(s.wear->Markers()[0]->Tint(), Color::White());
}

TEST(StoreScreensTest, VariantGroupsAreCheckedAgainstTheirMap) {
    AssetsRegistry::WearDict dict;
    for (std::int16_t id : {1, 2, 3, 4, 5}) dict.Insert(id, AssetsRegistry::Wear{});
    const Logger& log = Logger::GetLogger("StoreScreensTest");
    struct Case {
        AssetsRegistry::VariantArray in, out;
    };
    const Case cases[] = {
        {{{1, 2, 3}, {4, 5}}, {{1, 2, 3}, {4, 5}}},
        {{{1, 9, 3}, {4, 5}}, {{1, 3}, {4, 5}}},  // an unknown id in a group of several goes
        {{{8, 9}, {4}}, {{4}}},                   // a group left empty goes
        {{{42}, {}, {2, 1}}, {{42}, {2, 1}}},     // a single id needs no map entry; empty groups go
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WearView::CheckedVariantArray(PropertyType::HAT, &c.in, &dict, log), c.out);
    }
    EXPECT_TRUE(WearView::CheckedVariantArray(PropertyType::HAT, nullptr, &dict, log).empty());
    const AssetsRegistry::VariantArray some{{1, 2}};
    EXPECT_TRUE(WearView::CheckedVariantArray(PropertyType::HAT, &some, nullptr, log).empty());
}

TEST(StoreScreensTest, BeforeAnyCatalogueNothingIsShownAndSwipesDoNothing) {
    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    Tweener tweener{scheduler};
    test::TempDir dir;
    AssetsManager assets(scheduler, HttpClient(), "http://127.0.0.1:1", dir.path().string());
    PropertyManager wardrobe(assets);
    Localisation i18n;
    i18n.InitLanguage("en");
    TestApp app(i18n);
    GatewayBridgeManager gateway(scheduler, HttpClient(), "http://127.0.0.1:1");
    GoogleSignInBridge google(scheduler, HttpClient(), {}, [](const std::string&) { return false; });
    FacebookAuthBridge facebook(scheduler, HttpClient(), {}, [](const std::string&) { return false; });
    AppleSignInManager apple;
    UserManager users(gateway, google, facebook, apple, {});
    SkinsView skins(app, wardrobe, users, assets, loop);
    WearView wear(app, wardrobe, users, assets, loop);
    for (BaseView* v : std::initializer_list<BaseView*>{&skins, &wear}) {
        v->scheduler = &scheduler;
        v->tweener = &tweener;
        v->Init();
    }
    EXPECT_TRUE(skins.SkinGroupList().empty());
    wear.SetWearType(&wear.HAT);
    EXPECT_FALSE(wear.GetStoreItem().has_value());
    const auto look = wardrobe.GetCurrentLook();
    skins.WormViewNextClick();
    wear.WormViewNextClick();
    wear.WormViewPrevClick();
    EXPECT_FALSE(wear.GetStoreItem().has_value());
    EXPECT_EQ(wardrobe.GetCurrentLook(), look);
}

}  // namespace
}  // namespace zq
