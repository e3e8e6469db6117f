/*
 * Checks how toaster intents queue up, come to the front over an interruptable view and then give
 * way to it again, with the scene manager, scheduler and tweener driven by a virtual clock. A test
 * sets a scene, adds intents through the container, runs frames until the buttons are live, then
 * presses one by its node name. Results are read from two logs, the toaster kinds in shown and the
 * host calls in app.calls, and from the name of the current view. Time moves only through Frames,
 * so a change seen right after an add or a press happened inside that call.
 */
#include "screens/ToasterContainerView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/IGameApp.h"
#include "shell/ScenesManager.h"
#include "shell/Scheduler.h"
#include "shell/Tweener.h"
#include "tests/support/TempPrefs.h"

namespace zq {
namespace {

using P = ZQPrefsStorage;

// Stands in for the host app. Consent, cue and URL calls go into one list as short strings, so a
// test can compare their order as well as their content.
class RecordingApp final : public IGameApp {
public:
    // Together these starting values mean consent is still needed: inside the area and not yet
    // given.
    bool inEea = true;
    bool consentGiven = false;
    std::vector<std::string> calls;

    void StartGame() override {}
    // The key comes back in angle brackets, so an expected text shows which key was looked up
    // without loading translations.
    std::string GetI18n(const std::string& key) const override { return "<" + key + ">"; }
    std::string GetLanguageCode() const override { return "en"; }
    std::string TimeSecsToIntervalText(std::int64_t secs) const override { return std::to_string(secs); }
    bool IsInEEA() const override { return inEea; }
    bool IsConsentGiven() const override { return consentGiven; }
    void SetConsentGiven(bool consented, bool populate) override {
        consentGiven = consented;
        // Two digits follow, consented and then populate: SetConsentGiven(true, false) logs
        // "consent 10".
        calls.push_back(std::string("consent ") + (consented ? "1" : "0") + (populate ? "1" : "0"));
    }
    std::int16_t GetGuestSkinId() override { return 0; }
    bool IsSharedWithFriends() const override { return false; }
    void SetSharedWithFriends(bool) override {}
    std::string GetRevisionCode() const override { return "1"; }
    void PlayFeedback(Cue cue) override { calls.push_back("cue " + std::to_string(static_cast<int>(cue))); }
    void SetAudioState(AudioState) override {}
    void OpenUrl(const std::string& url) override { calls.push_back("open " + url); }
};

// A screen that only says when it is told to appear.
class PlainView final : public BaseView {
public:
    PlainView(std::string name, ViewType type, std::vector<std::string>& log) : BaseView(std::move(name), type), log_(log) {}
    void Init() override {}
    void WillAppear() override { log_.push_back(Name()); }
    void WillDisappear() override {}

private:
    // Held by reference, so the log must outlive the view. Toasters declares appeared ahead of its
    // views, which destroys it after them.
    std::vector<std::string>& log_;
};

// Members are built top to bottom, and several take a reference to an earlier one: loop to clock,
// scheduler to loop, tweener to scheduler, container to app. Keep that order when adding members.
struct Toasters : test::PrefsFixture {
    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    Tweener tweener{scheduler};
    RecordingApp app;
    Node root{"Root"};
    std::vector<std::string> appeared;
    PlainView menu{"MainMenuView", ViewType::INTERRUPTABLE, appeared};
    PlainView loading{"LoadingView", ViewType::STATIONARY, appeared};
    ToasterContainerView container{app, {"https://example.org/privacy", "https://example.org/store"}};
    ScenesManager scenes;
    std::vector<std::string> shown;

    void SetUp() override {
        test::PrefsFixture::SetUp();
        root.Rect().sizeDelta = {1280, 720};
        container.SetViewNode(root.CreateChild("ToasterContainerView"));
        // The views get their shared pointers here, before scenes.Init receives them below.
        for (BaseView* v : std::initializer_list<BaseView*>{&menu, &loading, &container}) {
            v->scenesManager = &scenes;
            v->scheduler = &scheduler;
            v->tweener = &tweener;
        }
        scenes.toasterContainerView = &container;
        // The scene manager learns through this callback whether a toaster is waiting, so the
        // queue itself stays inside the container.
        scenes.toasterWantsToShow = [this] { return container.WantToShow(); };
        container.onToasterShown = [this](const std::string& kind) { shown.push_back(kind); };
        scenes.Init({&menu, &container, &loading});
    }

    // Converts to whole frames at 60 per second: 0.7 gives 42 and 0.5 gives 30. Adding 0.5 before
    // the cast rounds to nearest, so a product just under a whole number does not lose a frame.
    void Frames(double seconds) { loop.RunFrames(static_cast<int>(seconds * 60.0 + 0.5)); }
    std::string Current() const { return scenes.GetCurrentView()->Name(); }
    // Taps `button` of the toaster on screen once it can be tapped.
    void Press(const std::string& button) {
        // A failed ASSERT returns from Press only; the calling test carries on with its next line.
        ASSERT_NE(container.CurrentToaster(), nullptr);
        Node* node = container.CurrentToaster()->ViewNode()->FindDescendant(button);
        ASSERT_NE(node, nullptr) << button;
        ASSERT_TRUE(node->ActiveInHierarchy()) << button;
        node->GetComponent<Button>()->Press();
    }
    // Needs a toaster on screen that has this label, because the chain is followed without checks.
    std::string Text(const std::string& label) const {
        return container.CurrentToaster()->ViewNode()->FindDescendant(label)->GetComponent<Label>()->text;
    }
};

TEST_F(Toasters, QueuedAtTheTailTheyShowInOrderOverTheMenuThenGoBack) {
    scenes.SetScene(&menu);
    container.AddLastToaster(container.NewLevelUpToasterIntent(7));
    container.AddLastToaster(container.NewCoinsToasterIntent(1250));
    // No frame has run yet: adding to an empty queue over the menu brings the container forward
    // within the call.
    EXPECT_EQ(Current(), "ToasterContainerView");
    EXPECT_EQ(Text("LabelValue"), "7");
    EXPECT_EQ(Text("LabelLevelUp"), "<index.game.toaster.levelup>");
    Frames(1.0);
    Press("ButtonContinue");
    // The first press has already put up the second toaster, and 1250 is shown with a space
    // between the thousands.
    EXPECT_EQ(Text("LabelValue"), "+ 1 250");
    Frames(1.0);
    Press("ButtonContinue");
    // Closing has two stages: the toaster stops being current at once, while its object lives on
    // until the fade ends, which LiveCount checks after 30 more frames.
    EXPECT_EQ(container.CurrentToaster(), nullptr);
    EXPECT_EQ(Current(), "MainMenuView");
    EXPECT_EQ(shown, (std::vector<std::string>{"levelUp", "coins"}));
    Frames(0.5);
    EXPECT_EQ(container.LiveCount(), 0u);  // faded out and destroyed
    // Level-up cue, click, coins cue, click.
    const int levelUp = static_cast<int>(IGameApp::Cue::LevelUp), coins = static_cast<int>(IGameApp::Cue::CoinsReward);
    const int click = static_cast<int>(IGameApp::Cue::Click);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"cue " + std::to_string(levelUp), "cue " + std::to_string(click),
                                                   "cue " + std::to_string(coins), "cue " + std::to_string(click)}));
}

TEST_F(Toasters, WaitForAnInterruptableViewInFront) {
    scenes.SetScene(&loading);
    container.AddLastToaster(container.NewCoinsToasterIntent(20));
    // Half a second passes to show that waiting alone does not bring the toaster up; the change of
    // scene does, without a further frame.
    Frames(0.5);
    EXPECT_EQ(Current(), "LoadingView");
    EXPECT_TRUE(shown.empty());
    scenes.SetScene(&menu);
    EXPECT_EQ(Current(), "ToasterContainerView");
    EXPECT_EQ(shown, (std::vector<std::string>{"coins"}));
}

TEST_F(Toasters, AnIntentAtTheHeadComesNextBeforeOlderOnes) {
    scenes.SetScene(&menu);
    container.AddLastToaster(container.NewCoinsToasterIntent(30));
    container.AddLastToaster(container.NewLevelUpToasterIntent(3));
    // The coins toaster is already on screen, so the head of the queue means next in line: this
    // intent overtakes levelUp but does not replace coins.
    container.AddFirstToaster(container.NewRateAppToasterIntent());
    Frames(0.7);
    Press("ButtonContinue");  // the coins toaster that was already on screen
    Frames(0.7);
    Press("ButtonLater");
    Frames(0.7);
    Press("ButtonContinue");
    EXPECT_EQ(shown, (std::vector<std::string>{"coins", "rateApp", "levelUp"}));
    EXPECT_FALSE(P::ALREADY_RATED.Get(false));  // "later" only closes
}

TEST_F(Toasters, RatingButtons) {
    struct Case {
        const char* button;
        bool rated;
        bool opensStore;
    };
    for (const Case c : {Case{"ButtonRateNow", true, true}, Case{"ButtonDont", true, false}, Case{"ButtonLater", false, false}}) {
        // The cases share one fixture, so the stored answer and the call log are reset; otherwise
        // the "open" entry from ButtonRateNow would still be found in the later cases.
        P::ALREADY_RATED.Set(false);
        app.calls.clear();
        scenes.SetScene(&menu);
        container.AddFirstToaster(container.NewRateAppToasterIntent());
        Frames(0.7);
        Press(c.button);
        EXPECT_EQ(P::ALREADY_RATED.Get(false), c.rated) << c.button;
        const bool opened = std::find(app.calls.begin(), app.calls.end(), "open https://example.org/store") != app.calls.end();
        EXPECT_EQ(opened, c.opensStore) << c.button;
        EXPECT_EQ(Current(), "MainMenuView");
        // Gives the closing toaster time to fade out before the next case adds its own.
        Frames(0.5);
    }
}

TEST_F(Toasters, ConsentAcceptAppearsAfterTwoSecondsAndRecordsTheAnswer) {
    scenes.SetScene(&menu);
    container.AddFirstToaster(container.NewConsentAcceptanceToasterIntent());
    // The node is looked up while still inactive, so the same pointer can be checked before and
    // after the delay.
    Node* accept = container.CurrentToaster()->ViewNode()->FindDescendant("ButtonAccept");
    // 1.9 s is 114 frames, just short of the two seconds; the 30 frames further down bring the
    // total to 144, or 2.4 s.
    Frames(1.9);
    EXPECT_FALSE(accept->ActiveInHierarchy());
    Press("LabelPrivacyPolicy");
    EXPECT_EQ(Current(), "ToasterContainerView");  // the link leaves the toaster up
    Frames(0.5);
    EXPECT_TRUE(accept->ActiveInHierarchy());
    Press("ButtonAccept");
    EXPECT_EQ(Current(), "MainMenuView");
    EXPECT_NE(std::find(app.calls.begin(), app.calls.end(), "open https://example.org/privacy"), app.calls.end());
    EXPECT_NE(std::find(app.calls.begin(), app.calls.end(), "consent 11"), app.calls.end());
}

TEST_F(Toasters, AConsentToasterNoLongerNeededDismissesItselfAndTheNextComesAtOnce) {
    for (const bool outside : {true, false}) {
        app.inEea = !outside;
        // First pass: outside the area with no consent. Second pass: inside it with consent given.
        // Either one alone makes the question unnecessary.
        app.consentGiven = !outside;  // inside the area with consent given, or outside it
        shown.clear();
        scenes.SetScene(&menu);
        container.AddLastToaster(container.NewConsentAcceptanceToasterIntent());
        container.AddLastToaster(container.NewCoinsToasterIntent(40));
        // The consent toaster still reports itself as shown before it goes, so both kinds are
        // listed although no frame has run.
        EXPECT_EQ(shown, (std::vector<std::string>{"consent", "coins"}));
        EXPECT_EQ(Text("LabelValue"), "+ 40");
        Frames(0.7);
        Press("ButtonContinue");
        EXPECT_EQ(Current(), "MainMenuView");
        Frames(0.5);
    }
}

TEST_F(Toasters, ALoneSelfDismissingToasterLeavesTheMenuInFront) {
    app.inEea = false;
    scenes.SetScene(&menu);
    container.AddFirstToaster(container.NewConsentAcceptanceToasterIntent());
    EXPECT_EQ(Current(), "MainMenuView");
    // The container was brought forward and sent back within one call, so two opposite fades were
    // started; these frames let them settle before the node is checked.
    Frames(0.5);
    EXPECT_FALSE(container.WantToShow());
    EXPECT_FALSE(container.ViewNode()->ActiveSelf());  // its fade-out won over its fade-in
}

}  // namespace
}  // namespace zq
