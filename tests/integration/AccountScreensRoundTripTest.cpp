// The account screens end to end on the practice server: sign in from the login screen (the test
// plays the browser against the development identity provider), the profile, the leaders in
// every ordering, the settings switches across a restart, log out, sign in again and delete the
// account behind its countdown. Saves a picture of each screen.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "account/AppleSignInManager.h"
#include "account/FacebookAuthBridge.h"
#include "account/GatewayBridgeManager.h"
#include "account/GoogleSignInBridge.h"
#include "account/UserManager.h"
#include "assets/AvatarStorage.h"
#include "runtime/FileSecretStore.h"
#include "runtime/FrameLoop.h"
#include "runtime/PreferenceStore.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/SoftwareRenderer.h"
#include "runtime/gfx/Texture.h"
#include "runtime/net/HttpClient.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Canvas.h"
#include "runtime/ui/FontLibrary.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "screens/DeleteAccountView.h"
#include "screens/LeadersRowView.h"
#include "screens/LeadersView.h"
#include "screens/LoginView.h"
#include "screens/ProfileView.h"
#include "screens/SettingsView.h"
#include "server/PracticeServer.h"
#include "services/FeedbackManager.h"
#include "shell/HttpUtils.h"
#include "shell/IGameApp.h"
#include "shell/OverlayContainerView.h"
#include "shell/PopupContainerView.h"
#include "shell/ScenesManager.h"
#include "shell/Scheduler.h"
#include "shell/Toggle.h"
#include "shell/Tweener.h"
#include "shell/ZQPrefsStorage.h"
#include "tests/support/PracticeServerFixture.h"
#include "tests/support/RunUntil.h"
#include "tests/support/TempDir.h"
#include "tests/support/ViewStack.h"

namespace zq {
namespace {

// Texts are the last part of their key.
class App final : public test::TestGameApp {
public:
    // A key without a dot comes back whole: rfind then gives npos, and npos + 1 wraps to 0. For
    // example, "x.y.guest" becomes "guest".
    std::string GetI18n(const std::string& key) const override { return key.substr(key.rfind('.') + 1); }
    void SetConsentGiven(bool, bool) override {}
};

using test::PlainView;

std::filesystem::path PictureDir() {
    const char* dir = std::getenv("ZQ_SCREENSHOT_DIR");
    // A variable that is set but empty counts as unset; pictures then go under the test temp
    // folder.
    std::filesystem::path p = dir && *dir ? dir : std::filesystem::path(::testing::TempDir()) / "zq-account-screens";
    // Called again for each picture; a folder that already exists is not an error.
    std::filesystem::create_directories(p);
    return p;
}

// One client: its preferences in `dataDir`, the account screens over the practice gateway, a
// stand-in main menu that a user change returns to (as the controller does).
struct Client {
    // Members are initialised in the order they are declared, which this list follows. The body
    // then sets the views' pointers by hand, and must finish that before the Init calls at its
    // end.
    Client(const std::filesystem::path& dataDir, const std::string& gatewayUrl)
        : prefs(PreferenceStore::Open(dataDir / PreferenceStore::FILE_NAME)),
          secrets(dataDir / FileSecretStore::FILE_NAME),
          bound((ZQPrefsStorage::Bind(*prefs, secrets), true)),
          gateway(scheduler, http, gatewayUrl),
          google(scheduler, http, Endpoints(gatewayUrl, "google"), Browser()),
          facebook(scheduler, http, Endpoints(gatewayUrl, "facebook"), Browser()),
          user(gateway, google, facebook, apple, Hooks()),
          avatars(scheduler),
          feedback(clock, nullptr) {
        canvas.fonts = &fonts;
        auto guest = std::make_shared<Texture>(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) guest->SetPixel(x, y, {120, 130, 170, 255});
        guest->Apply();
        // One shared avatar sprite, which the profile and the leaders both use for players without
        // a picture.
        guestAvatar = Sprite::FromTexture(guest);

        login.userManager = &user;
        login.googleSignInBridge = &google;
        login.facebookAuthBridge = &facebook;
        login.appleSignInManager = &apple;
        profile.userManager = &user;
        profile.avatarStorage = &avatars;
        profile.guestAvatar = guestAvatar;
        leaders.gatewayBridgeManager = &gateway;
        leaders.avatarStorage = &avatars;
        leaders.guestAvatar = guestAvatar;
        leaders.errorGatewayDownView = &gatewayDown;
        settings.userManager = &user;
        settings.feedbackManager = &feedback;
        settings.deleteAccountView = &deletion;
        settings.withdrawConsentView = &withdraw;
        settings.productLabel = "Zelquin ";
        settings.appVersion = "0.1.0";
        deletion.userManager = &user;

        // Attaches the containers and plain views; the popups are attached in the loop below,
        // where they also get their app and popup container.
        for (BaseView* v : std::initializer_list<BaseView*>{&overlay, &popup, &menu, &gatewayDown, &withdraw}) Wire(*v);
        popup.gameApp = &app;
        popup.overlayContainerView = &overlay;
        scenes.overlayContainerView = &overlay;
        scenes.popupContainerView = &popup;
        // The views the scene manager is to run. The overlay and popup containers are not among
        // them, since they are handed to it as its containers.
        std::vector<BaseView*> views{&menu, &withdraw};
        for (BasePopupView* p : std::initializer_list<BasePopupView*>{&deletion, &leaders, &profile, &login, &settings}) {
            Wire(*p);
            p->gameApp = &app;
            p->popupContainerView = &popup;
            views.push_back(p);
        }
        views.push_back(&gatewayDown);
        // The containers are initialised here because they are not in the list passed to
        // scenes.Init, and before it, so that they are ready when the views are set up.
        overlay.Init();
        popup.Init();
        scenes.Init(views);
        scenes.SetScene(&menu);
        // Any change of user brings the menu back if an interruptable view is in front. A
        // stationary view such as gatewayDown is left alone, and the menu itself is not opened a
        // second time. The listener holds `this`, so a Client must stay where it was built.
        user.AddUserChangedListener([this] {
            BaseView* front = scenes.GetCurrentView();
            if (front && front->type == ViewType::INTERRUPTABLE && front != &menu) scenes.SetScene(&menu);
        });
    }
    // Runs before the members are destroyed, so the preferences are unbound while the stores
    // behind them still exist. The test's second Client then binds its own.
    ~Client() { ZQPrefsStorage::Unbind(); }

    // Static, because the constructor's initialiser list calls it before the object is complete.
    // For "google" the paths are /dev/oauth/google/authorize and /dev/oauth/google/token; any
    // other provider gets the Facebook scope.
    static OAuthLoopbackFlow::Endpoints Endpoints(const std::string& gw, const std::string& provider) {
        return {gw + "/dev/oauth/" + provider + "/authorize", gw + "/dev/oauth/" + provider + "/token", "zelquin-test",
                provider == "google" ? GoogleSignInBridge::SCOPE : FacebookAuthBridge::SCOPE};
    }
    OAuthLoopbackFlow::OpenBrowser Browser() {
        // Opens no browser: the address is kept for ApproveInBrowser, and true reports it as
        // opened.
        return [this](const std::string& url) {
            browserUrls.push_back(url);
            return true;
        };
    }
    UserManager::Hooks Hooks() {
        UserManager::Hooks h;
        // The test reads this counter at the end and expects no gateway error to have been shown.
        h.showGatewayError = [this] { gatewayErrors++; };
        return h;
    }
    void Wire(BaseView& v) { test::AttachView(v, scenes, scheduler, tweener, canvas.Root()); }

    // Frames of 50 ms of game time, each a few milliseconds of real time for the network.
    template <class F>
    ::testing::AssertionResult RunUntil(F done, double realSeconds = 60.0) {
        // The limit is in real seconds, so a server that does not answer fails the test instead of
        // hanging it.
        return test::RunUntil(loop, "the condition", done, {.wallSec = realSeconds, .pause = std::chrono::milliseconds(2)});
    }
    // Runs a fixed stretch of game time, for steps with no condition to wait for: 10 frames are
    // 0.5 s. The sleep leaves the network some real time as well.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            loop.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Picture(const std::string& name) {
        Frames(10);  // let the slides and fades end
        renderer.BeginFrame({0.07f, 0.08f, 0.12f, 1});
        // Drawn at the game clock's time, which does not move while the picture is taken.
        canvas.Draw(renderer, clock.TimeSec());
        renderer.Present();
        std::string error;
        const auto path = PictureDir() / (name + ".png");
        EXPECT_TRUE(renderer.SaveScreenshot(path.string(), &error)) << error;
    }

    // The person at the browser approves the sign-in under `name`.
    void ApproveInBrowser(const std::string& name) {
        // The address appears only once the sign-in code has asked for a browser, some frames
        // after the button press.
        ASSERT_TRUE(RunUntil([&] { return !browserUrls.empty(); }));
        const std::string url = browserUrls.back();
        // Emptied after use, so that the next sign-in waits for its own address and does not pick
        // up this one.
        browserUrls.clear();
        const auto q = url.find('?');
        ASSERT_NE(q, std::string::npos);
        HttpClient::RequestOptions post;
        post.method = "POST";
        // The address is split at the question mark: the front part is posted to, and the query
        // moves into the form body with the name and the decision added. ".../authorize?a=1"
        // becomes a post to ".../authorize" with a body starting "a=1&".
        post.url = url.substr(0, q);
        post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        post.body = url.substr(q + 1) + "&" + HttpUtils::EncodeForm({{"name", name}, {"decision", "approve"}});
        auto request = browser.Send(post);
        ASSERT_TRUE(RunUntil([&] {
            // This client has to be polled by hand. Doing so inside RunUntil keeps the frames
            // going; a blocking wait would stop the loop the sign-in code is scheduled on.
            browser.Poll();
            return request->IsDone();
        }));
        EXPECT_TRUE(request->IsSuccess()) << request->Error();
    }

    // 50 ms of game time per frame, whatever the real time taken; the frame counts in the test are
    // based on this.
    VirtualFrameClock clock{0.05};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    Tweener tweener{scheduler};
    std::unique_ptr<PreferenceStore> prefs;
    FileSecretStore secrets;
    // Exists for its initialiser, which calls ZQPrefsStorage::Bind through the comma operator. Its
    // place matters: after the two stores it binds, and before the managers and views, so that
    // they are built with the stored preferences already in reach.
    bool bound;
    HttpClient http;
    // Plays the person's browser, apart from the `http` that the gateway and the sign-in bridges
    // use.
    HttpClient browser;
    std::vector<std::string> browserUrls;
    int gatewayErrors = 0;
    // The gateway and the sign-in bridges are declared before `user`, which is built from them.
    GatewayBridgeManager gateway;
    GoogleSignInBridge google;
    FacebookAuthBridge facebook;
    AppleSignInManager apple;
    UserManager user;
    AvatarStorage avatars;
    FeedbackManager feedback;
    std::shared_ptr<Sprite> guestAvatar;

    // Declared before the canvas that points to it, so it is destroyed after it.
    FontLibrary fonts;
    Canvas canvas{{1280, 720}, 0.5f};
    SoftwareRenderer renderer{1280, 720};
    App app;
    ScenesManager scenes;
    OverlayContainerView overlay;
    PopupContainerView popup;
    // Plain views in place of the real screens. Their types matter: the user-changed listener
    // replaces interruptable views and leaves stationary ones.
    PlainView menu{"MainMenuView", ViewType::INTERRUPTABLE};
    PlainView withdraw{"WithdrawConsentView", ViewType::INTERRUPTABLE};
    PlainView gatewayDown{"ErrorGatewayDownView", ViewType::STATIONARY};
    // The screens are declared last and so destroyed first, while the managers and containers they
    // point to still exist.
    DeleteAccountView deletion;
    LeadersView leaders;
    ProfileView profile;
    LoginView login;
    SettingsView settings;
};

// Runs one whole sign-in from the login screen. A failed ASSERT in a helper ends only that helper,
// so the caller carries on to its own checks.
void SignIn(Client& c, const std::string& name, bool withGoogle) {
    c.scenes.SetScene(&c.login);
    c.Frames(2);
    (withGoogle ? c.login.buttonGoogle : c.login.buttonFacebook)->Press();
    c.ApproveInBrowser(name);
    ASSERT_TRUE(c.RunUntil([&] { return c.user.IsSignedIn(); }));
    EXPECT_EQ(c.user.GetUsername(), name);
    // Only the latest cue is checked; earlier ones may have been added by previous steps.
    EXPECT_EQ(c.app.cues.back(), IGameApp::Cue::Congrats);
    EXPECT_EQ(c.scenes.GetCurrentView(), &c.menu);  // the user change left the login popup
}

TEST(AccountScreens, SignInProfileLeadersSettingsRestartLogoutAndDeletion) {
    // Declared outside both client blocks, so accounts made by the first client are still there
    // for the second.
    test::PracticeServerFixture server;
    // Both clients keep their preferences and secrets in this folder, which is what carries the
    // switches and the sign-in across the restart.
    test::TempDir dir;
    std::string deletedUserId, deletedAccessToken;
    {
        // The closing brace of this block is the shutdown: the client is destroyed before the next
        // one opens the same files.
        Client c(dir.path(), server.GatewayUrl());
        c.Frames(2);
        ASSERT_FALSE(c.user.IsSignedIn());
        c.scenes.SetScene(&c.login);
        EXPECT_TRUE(c.login.buttonGoogle->node().ActiveSelf());
        EXPECT_TRUE(c.login.buttonFacebook->node().ActiveSelf());
        // The Apple button is the one of the three that must stay hidden here.
        EXPECT_FALSE(c.login.buttonApple->node().ActiveSelf());
        c.Picture("login");

        // Two other players, so that the tables have rows to order.
        SignIn(c, "Bob", false);
        SignIn(c, "Chloe", true);
        // Ann comes last and so is the user whose profile and settings are checked next.
        SignIn(c, "Ann", true);

        c.scenes.SetScene(&c.profile);
        c.Frames(4);
        EXPECT_EQ(c.profile.textUsername->text, "Ann");
        EXPECT_EQ(c.profile.textLevel->text, std::to_string(c.user.GetLevel()));
        EXPECT_EQ(c.profile.textExperience->text,
                  std::to_string(c.user.GetExpOnLevel()) + " / " + std::to_string(c.user.GetExpToNext()));
        EXPECT_EQ(c.profile.textGamesPlayed->text, "0");
        // Looks for the comma and the first two digits of the year, so the check does not depend
        // on the day the test runs.
        EXPECT_NE(c.profile.textRegistrationDate->text.find(", 20"), std::string::npos) << c.profile.textRegistrationDate->text;
        c.Picture("profile");

        c.scenes.SetScene(&c.leaders);
        // Three accounts have signed in by now, so at least three rows are due once the server
        // answers.
        ASSERT_TRUE(c.RunUntil([&] { return c.leaders.Rows().size() >= 3; }));
        EXPECT_EQ(c.leaders.currentSortByDescriptor, &c.leaders.LEVEL);
        c.Picture("leaders-level");
        c.leaders.HIGHSCORE.button->Press();
        // The ordering changes with the press itself; no frame is run in between.
        EXPECT_EQ(c.leaders.currentSortByDescriptor, &c.leaders.HIGHSCORE);
        c.Picture("leaders-highscore");
        c.leaders.KILLS.button->Press();
        EXPECT_EQ(c.leaders.currentSortByDescriptor, &c.leaders.KILLS);
        std::vector<std::string> names;
        for (const LeadersRowView* r : c.leaders.Rows()) {
            // Rows that are not active are passed over, so only the entries on show are counted.
            if (r->node().ActiveSelf()) names.push_back(r->nameText->text);
        }
        // Exactly the three players who signed in, Bob, Chloe and Ann.
        EXPECT_EQ(names.size(), 3u);
        c.Picture("leaders-kills");
        // The next visit keeps the ordering.
        c.scenes.Back();
        c.Frames(4);
        c.scenes.SetScene(&c.leaders);
        ASSERT_TRUE(c.RunUntil([&] { return c.leaders.Rows()[0]->node().ActiveSelf(); }));
        EXPECT_EQ(c.leaders.currentSortByDescriptor, &c.leaders.KILLS);

        // Settings: the account line and buttons, the switches.
        c.scenes.SetScene(&c.settings);
        c.Frames(10);
        // The line shows the user id here, and "guest" after the logout further down.
        EXPECT_EQ(c.settings.userInfo->text, c.user.GetUserId());
        EXPECT_TRUE(c.settings.buttonLogout->node().ActiveSelf());
        EXPECT_TRUE(c.settings.buttonDeleteAccount->node().ActiveSelf());
        EXPECT_TRUE(c.settings.buttonWithdrawConsent->node().ActiveSelf());
        c.Picture("settings");
        c.settings.toggleShowPlayerNames->HandleToggle();
        c.settings.toggleMusic->HandleToggle();
        c.settings.toggleSfx->HandleToggle();
        c.settings.toggleHaptics->HandleToggle();
        // Sound starts on: the flips turn it off.
        EXPECT_FALSE(c.feedback.IsBackgroundMusicEnabled());
        EXPECT_FALSE(c.feedback.IsSFXEnabled());
        // What the round start does with the names switch.
        ZQPrefsStorage::SHOW_PLAYER_NAMES.Set(c.settings.ShouldShowPlayerNames());
        c.settings.buttonWithdrawConsent->Press();
        EXPECT_EQ(c.scenes.GetCurrentView(), &c.withdraw);
        c.scenes.Back();
        c.Frames(4);
    }
    {
        // A restart: the switches come back, and so does the sign-in.
        Client c(dir.path(), server.GatewayUrl());
        // No sign-in is driven here: the session has to come back from what the first client
        // stored.
        ASSERT_TRUE(c.RunUntil([&] { return c.user.IsSignedIn(); }));
        // The settings screen has not been opened in this client, so the switches must be restored
        // without it being shown.
        EXPECT_FALSE(c.settings.ShouldShowPlayerNames());
        EXPECT_FALSE(c.settings.toggleMusic->State());
        EXPECT_FALSE(c.settings.toggleSfx->State());
        EXPECT_FALSE(c.feedback.IsBackgroundMusicEnabled());
        EXPECT_FALSE(c.feedback.IsSFXEnabled());
        // Without haptics on this machine the haptics switch stays off.
        EXPECT_FALSE(c.settings.toggleHaptics->State());

        // Log out, then sign in again and delete.
        c.scenes.SetScene(&c.settings);
        c.Frames(2);
        c.settings.buttonLogout->Press();
        ASSERT_TRUE(c.RunUntil([&] { return !c.user.IsSignedIn(); }));
        // The logout changes the user, and the listener in Client brings the menu to the front.
        EXPECT_EQ(c.scenes.GetCurrentView(), &c.menu);
        c.Frames(10);
        EXPECT_EQ(c.settings.userInfo->text, "guest");
        EXPECT_FALSE(c.settings.buttonLogout->node().ActiveSelf());
        EXPECT_FALSE(c.settings.buttonDeleteAccount->node().ActiveSelf());

        // Through the Facebook bridge this time, where Ann first came in through Google.
        SignIn(c, "Ann", false);
        deletedUserId = c.user.GetUserId();
        // Copied before the deletion, since the client is a guest afterwards and the server is
        // still to be asked with this token.
        deletedAccessToken = c.user.GetAccessToken();
        c.scenes.SetScene(&c.settings);
        c.Frames(2);
        c.settings.buttonDeleteAccount->Press();
        ASSERT_EQ(c.scenes.GetCurrentView(), &c.deletion);
        // Far short of the countdown, so the Yes button must still be hidden.
        c.Frames(20);  // 1 s
        c.Picture("delete-account");
        EXPECT_FALSE(c.deletion.buttonYes->node().ActiveSelf());
        // Calls the handler directly, because the early click must be ignored by YesClick itself
        // and not just by the button being hidden.
        c.deletion.YesClick();  // too early: nothing happens
        c.Frames(5);
        EXPECT_TRUE(c.user.IsSignedIn());
        ASSERT_TRUE(c.RunUntil([&] { return c.deletion.buttonYes->node().ActiveSelf(); }));
        // This is the client's whole game time, including the frames run before the popup opened.
        EXPECT_GE(c.clock.TimeSecPrecise(), 10.0);
        c.Picture("delete-account-armed");
        c.deletion.buttonYes->Press();
        // Checked straight after the press, with no frames in between: the client becomes a guest
        // at once, without waiting for the server's answer.
        EXPECT_FALSE(c.user.IsSignedIn());
        EXPECT_EQ(c.user.GetUserId(), "guest");
        EXPECT_EQ(c.scenes.GetCurrentView(), &c.menu);

        // The account is gone on the server: its token no longer opens it. The deletion reaches
        // the server while the menu comes back, and the server may answer another connection's
        // request first, so ask until it is through (a deletion that never happens still fails).
        bool refused = false;
        // Stops at the first refusal. Up to 50 tries with two frames between them give the
        // deletion time to arrive.
        for (int attempt = 0; attempt < 50 && !refused; ++attempt) {
            bool done = false;
            // Whichever callback comes ends the wait, but only the one with the error number
            // counts as a refusal; the others lead to another try.
            c.gateway.Pub_User_Action_GetUserData(
                deletedAccessToken, [&](const std::string&) { done = true; }, [&](std::int32_t) { refused = done = true; },
                [&](const JsonResult::UserDataResult&) { done = true; });
            ASSERT_TRUE(c.RunUntil([&] { return done; }));
            if (!refused) c.Frames(2);
        }
        EXPECT_TRUE(refused);
        // The refusals above went to the callbacks passed in with the request, so the error hook
        // must not have been called in this client.
        EXPECT_EQ(c.gatewayErrors, 0);
    }
}

}  // namespace
}  // namespace zq
