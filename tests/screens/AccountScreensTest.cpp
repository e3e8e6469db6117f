// The account screens on the real view stack, scheduler and tweener with a virtual clock:
// the deletion countdown, the leaders table's rows, the login providers and the settings
// switches (preferences in a temporary folder).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/FileSecretStore.h"
#include "runtime/FrameLoop.h"
#include "runtime/PreferenceStore.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Canvas.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/Slider.h"
#include "screens/DeleteAccountView.h"
#include "screens/LeadersRowView.h"
#include "screens/LeadersView.h"
#include "screens/LoginView.h"
#include "screens/SettingsView.h"
#include "services/FeedbackManager.h"
#include "shell/IGameApp.h"
#include "shell/OverlayContainerView.h"
#include "shell/PopupContainerView.h"
#include "shell/ScenesManager.h"
#include "shell/Scheduler.h"
#include "shell/Toggle.h"
#include "shell/Tweener.h"
#include "shell/ZQPrefsStorage.h"
#include "tests/support/TempPrefs.h"
#include "tests/support/ViewStack.h"

namespace zq {
namespace {

// The controller as the screens see it: texts are their keys as they stand.
class RecordingGameApp final : public test::TestGameApp {
public:
    std::string GetI18n(const std::string& key) const override { return key; }
    void SetConsentGiven(bool, bool) override {}
};

using test::PlainView;

// One scene: the menu stand-in first, then the popup under test, wired like the controller does.
struct Scene {
    // The order of these members matters: the loop takes the clock, the scheduler the loop and the
    // tweener the scheduler, so each must be constructed after the one it refers to and is
    // destroyed before it.
    VirtualFrameClock clock{0.02};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    Tweener tweener{scheduler};
    Canvas canvas;
    RecordingGameApp app;
    ScenesManager scenes;
    OverlayContainerView overlay;
    PopupContainerView popup;
    PlainView menu{"MainMenuView"};

    void Wire(BaseView& view) { test::AttachView(view, scenes, scheduler, tweener, canvas.Root()); }
    // Connects everything first and only then calls Init, with the menu at the head of the list
    // and as the current scene. The popups passed in are wired but not opened; a test opens one
    // with scenes.SetScene and runs a frame.
    void Start(std::vector<BasePopupView*> popups) {
        Wire(overlay);
        Wire(popup);
        Wire(menu);
        popup.gameApp = &app;
        popup.overlayContainerView = &overlay;
        scenes.overlayContainerView = &overlay;
        scenes.popupContainerView = &popup;
        std::vector<BaseView*> views{&menu};
        for (BasePopupView* p : popups) {
            Wire(*p);
            p->gameApp = &app;
            p->popupContainerView = &popup;
            views.push_back(p);
        }
        overlay.Init();
        popup.Init();
        scenes.Init(views);
        scenes.SetScene(&menu);
        loop.RunFrame();
    }
    // The cast cuts off the fraction, so 0.5 is added to round to the nearest frame; a quotient
    // just under a whole number would otherwise lose one. 4.0 s becomes 200 frames and 9.5 s
    // becomes 475. The 0.02 must match the step given to the clock above.
    void Seconds(double s) { loop.RunFrames(static_cast<int>(s / 0.02 + 0.5)); }
};

bool Shown(const Button* b) { return b->node().ActiveInHierarchy(); }

TEST(DeleteAccountView, YesAppearsAndActsOnlyAfterTenSecondsAndEachVisitRestarts) {
    Scene s;
    DeleteAccountView view;
    s.Start({&view});
    s.scenes.SetScene(&view);
    s.loop.RunFrame();
    EXPECT_EQ(view.textTimer->text, ".. 10 ..");
    EXPECT_EQ(s.app.cues.back(), IGameApp::Cue::Error);
    EXPECT_FALSE(Shown(view.buttonYes));

    s.Seconds(4.0);
    // One frame and then 4 s have passed, about 4.02 s, which leaves about 5.98 s: the label
    // rounds up to 6. For the same reason it still read 10 after the first frame.
    EXPECT_EQ(view.textTimer->text, ".. 6 ..");
    EXPECT_FALSE(Shown(view.buttonYes));
    // Called directly, past the hidden button, so the handler itself has to refuse while the
    // countdown runs. The current view staying the same shows that it did.
    view.YesClick();  // however it is reached, yes does nothing yet
    EXPECT_EQ(s.scenes.GetCurrentView(), &view);

    // Leave and come back: the countdown starts over with yes hidden.
    s.scenes.Back();
    s.Seconds(0.5);
    s.scenes.SetScene(&view);
    s.loop.RunFrame();
    EXPECT_EQ(view.textTimer->text, ".. 10 ..");
    s.Seconds(9.5);
    // About 0.48 s is left and the label says 1, not 0, so the last number stands until the time
    // is really up.
    EXPECT_EQ(view.textTimer->text, ".. 1 ..");
    EXPECT_FALSE(Shown(view.buttonYes));
    EXPECT_FALSE(view.IsCountdownOver());
    // This brings the visit to about 10.52 s, past the ten seconds that count from the second
    // opening; the 4 s of the first visit are not added.
    s.Seconds(1.0);
    EXPECT_TRUE(view.IsCountdownOver());
    EXPECT_TRUE(Shown(view.buttonYes));
    EXPECT_FALSE(view.labelTimer->node().ActiveSelf());

    // Nobody signed in: yes just goes back.
    view.YesClick();
    EXPECT_EQ(s.scenes.GetCurrentView(), &s.menu);
}

// Builds three lists whose names start with different words, so the text in a row tells which list
// it came from. The values fall from n to 1, already in descending order. With n = 20 the first
// entries hold level 20, high score 20 000, and 20 headshots with 30 000 kills.
LeadersJson Leaders(std::size_t n) {
    LeadersJson j;
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<std::int64_t>(n - i);
        j.byLevel.push_back({"L" + std::to_string(i), "", "level" + std::to_string(i), v, 0, 0, 0});
        j.byHighScore.push_back({"H" + std::to_string(i), "", "score" + std::to_string(i), 1, v * 1000, 0, 0});
        j.byKillsAndHeadShots.push_back({"K" + std::to_string(i), "", "kills" + std::to_string(i), 1, 0, v, v * 1500});
    }
    return j;
}

// Rows that are not needed stay in Rows() but are inactive, so the size of that list says nothing
// about how many are shown.
std::size_t ActiveRows(const LeadersView& v) {
    std::size_t n = 0;
    for (const LeadersRowView* r : v.Rows()) n += r->node().ActiveSelf() ? 1 : 0;
    return n;
}

TEST(LeadersView, AtMostAHundredRowsMadeOnceAlternatingAndHiddenBeyondTheList) {
    Scene s;
    LeadersView view;
    s.Start({&view});
    // More entries than the table may show, so the limit of 100 is what decides the row count.
    view.leadersJson = Leaders(150);
    view.SetLeadersSortBy(view.LEVEL);
    // An ASSERT, because the lines below index up to row 99 and must not run on a shorter list.
    ASSERT_EQ(view.Rows().size(), 100u);
    EXPECT_EQ(ActiveRows(view), 100u);
    EXPECT_EQ(view.Rows()[0]->place->text, "1");
    EXPECT_EQ(view.Rows()[99]->place->text, "100");
    EXPECT_EQ(view.Rows()[0]->nameText->text, "level0");
    EXPECT_EQ(view.Rows()[0]->level->text, "150");
    // Rows 0 and 2 share a colour and row 1 differs, which is the alternation checked on its first
    // three rows.
    const Color bright = view.Rows()[0]->node().GetComponent<Image>()->color;
    const Color dark = view.Rows()[1]->node().GetComponent<Image>()->color;
    EXPECT_NE(bright, dark);
    EXPECT_EQ(view.Rows()[2]->node().GetComponent<Image>()->color, bright);

    view.leadersJson = Leaders(20);
    view.SetLeadersSortBy(view.KILLS);
    EXPECT_EQ(view.Rows().size(), 100u);  // none destroyed
    EXPECT_EQ(ActiveRows(view), 20u);
    // Index 20 is the first row past the 20 entries; it was active with the longer list and must
    // have been switched off.
    EXPECT_FALSE(view.Rows()[20]->node().ActiveSelf());
    EXPECT_EQ(view.Rows()[0]->headshotsKills->text, "20 / 30 000");
    view.SetLeadersSortBy(view.HIGHSCORE);
    EXPECT_EQ(view.Rows()[0]->highScore->text, "20 000");
    // Compared by address: the current sort is one of the view's own descriptors, not a copy with
    // equal contents.
    EXPECT_EQ(view.currentSortByDescriptor, &view.HIGHSCORE);
}

TEST(LoginView, ProvidersWithoutSupportAreHiddenAndRefused) {
    Scene s;
    LoginView view;  // no bridges: nothing but Facebook is supported
    s.Start({&view});
    EXPECT_FALSE(view.buttonGoogle->node().ActiveSelf());
    EXPECT_FALSE(view.buttonApple->node().ActiveSelf());
    EXPECT_TRUE(view.buttonFacebook->node().ActiveSelf());
    EXPECT_FALSE(view.buttonOther->node().ActiveSelf());
    // The hidden buttons cannot be pressed, so the handlers are called directly to check that they
    // refuse by themselves.
    view.GoogleClick();
    EXPECT_EQ(s.app.cues.back(), IGameApp::Cue::Error);
    view.AppleClick();
    EXPECT_EQ(s.app.cues.back(), IGameApp::Cue::Error);
    // Neither refused login may leave the waiting badge held.
    EXPECT_TRUE(view.pleaseWaitCapturedBy.empty());
}

using Prefs = test::TempPrefs;

TEST(SettingsView, FreshInstallSwitchesAreStoredWhenFlipped) {
    // Declared before the scene and the view so that it is destroyed after them.
    Prefs prefs;
    Scene s;
    SettingsView view;
    // The label brings its own trailing space here, and the line below must still show a single
    // one before the version.
    view.productLabel = "Zelquin ";
    view.appVersion = "0.1.0";
    view.privacyPolicyUrl = "https://example.org/privacy";
    s.Start({&view});
    EXPECT_TRUE(view.ShouldShowPlayerNames());
    // The game has sound: its switches show and start on.
    EXPECT_TRUE(view.toggleMusic->node().ActiveInHierarchy());
    EXPECT_TRUE(view.toggleSfx->State());
    EXPECT_TRUE(view.toggleMuteInBackground->State());
    EXPECT_FALSE(view.toggleHaptics->node().ActiveInHierarchy());  // no haptics here
    EXPECT_FALSE(view.toggleFullscreen->node().ActiveInHierarchy());  // no window to switch
    EXPECT_EQ(view.clientInfo->text, "Zelquin 0.1.0 (104)");

    // Every switch is stored the moment it flips, without a round.
    view.toggleShowPlayerNames->HandleToggle();
    EXPECT_FALSE(view.ShouldShowPlayerNames());
    // The argument is what Get returns when nothing is stored. Asking with true and getting false
    // therefore proves that the flip was written.
    EXPECT_FALSE(ZQPrefsStorage::SHOW_PLAYER_NAMES.Get(true));
    EXPECT_EQ(s.app.cues.back(), IGameApp::Cue::Click);
    view.toggleMusic->HandleToggle();
    EXPECT_FALSE(ZQPrefsStorage::MUSIC_ENABLED.Get(true));

    // Consent withdrawal only inside the region; the link opens the configured address.
    s.app.inEea = false;
    // The region was changed after the first setup, so the view is opened to take it up before the
    // button is checked.
    s.scenes.SetScene(&view);
    s.loop.RunFrame();
    EXPECT_FALSE(view.buttonWithdrawConsent->node().ActiveSelf());
    view.WithdrawConsentClick();
    EXPECT_EQ(s.app.cues.back(), IGameApp::Cue::Error);
    view.DeleteAccountClick();  // a guest
    EXPECT_EQ(s.app.cues.back(), IGameApp::Cue::Error);
    view.PrivacyPolicyClick();
    // The whole list is compared, so this also shows that the refused clicks before it opened no
    // address.
    EXPECT_EQ(s.app.opened, std::vector<std::string>{"https://example.org/privacy"});
}

TEST(SettingsView, SoundSwitchesAndLevelsReachTheGameAndSurviveARestart) {
    Prefs prefs;
    {
        Scene s;
        FeedbackManager feedback(s.clock, nullptr);
        SettingsView view;
        view.feedbackManager = &feedback;
        s.Start({&view});
        // Nothing is stored yet, so 70 and 80 are the starting levels.
        EXPECT_EQ(feedback.GetMusicVolume(), 70);
        EXPECT_EQ(feedback.GetSfxVolume(), 80);
        EXPECT_TRUE(feedback.IsSFXEnabled());
        view.toggleSfx->HandleToggle();
        view.toggleMuteInBackground->HandleToggle();
        // Sliders run from 0 to 1 and volumes from 0 to 100, so 0.25 is heard as 25.
        view.sliderMusicVolume->SetValue(0.25f);
        view.sliderSfxVolume->SetValue(0.5f);
        view.sliderSfxVolume->SetValue(0.0f);  // dragged on down
        EXPECT_FALSE(feedback.IsSFXEnabled());
        EXPECT_EQ(feedback.GetMusicVolume(), 25);  // heard at once
        EXPECT_EQ(feedback.GetSfxVolume(), 0);
        // -1 is no possible volume, so getting it back means nothing has been stored yet.
        EXPECT_EQ(ZQPrefsStorage::SFX_VOLUME.Get(-1), -1);  // stored once the slider rests
        s.Seconds(0.6);
        // The 0.6 s are 30 frames, long enough for the delayed write. It holds 0, the last
        // position, not the 50 passed on the way.
        EXPECT_EQ(ZQPrefsStorage::SFX_VOLUME.Get(-1), 0);
        // Only one frame, 0.02 s, runs between this change and leaving, too little for the delayed
        // write, so the 30 below must come from leaving the view.
        view.sliderMusicVolume->SetValue(0.3f);
        s.scenes.SetScene(&view);
        s.loop.RunFrame();
        s.scenes.Back();  // leaving stores what is pending
        EXPECT_EQ(ZQPrefsStorage::MUSIC_VOLUME.Get(-1), 30);
    }
    // The next start reads them back from the file.
    auto reopened = PreferenceStore::Open(prefs.dir / PreferenceStore::FILE_NAME);
    // Reads through a second store opened on the same file, so the values checked below have to
    // come from the disk and not from the first store's memory.
    ZQPrefsStorage::Bind(*reopened, prefs.secrets);
    Scene s;
    FeedbackManager feedback(s.clock, nullptr);
    SettingsView view;
    view.feedbackManager = &feedback;
    s.Start({&view});
    EXPECT_FALSE(view.toggleSfx->State());
    EXPECT_FALSE(feedback.IsSFXEnabled());
    // Music was never switched off above, only its level moved, so it must still be on.
    EXPECT_TRUE(feedback.IsBackgroundMusicEnabled());
    EXPECT_FALSE(view.toggleMuteInBackground->State());
    EXPECT_FLOAT_EQ(view.sliderMusicVolume->Value(), 0.3f);
    EXPECT_EQ(feedback.GetMusicVolume(), 30);
    EXPECT_EQ(feedback.GetSfxVolume(), 0);
    // The binding is shared by the whole program, and reopened is destroyed when this test ends.
    // Without this line it would still refer to that store.
    ZQPrefsStorage::Bind(*prefs.prefs, prefs.secrets);
}

// A controller that can be plugged in and out.
class PluggableHaptics final : public Haptics {
public:
    // Read anew at each IsSupported call, so a test plugs the controller in or out by changing it
    // between visits.
    bool present = false;
    bool IsSupported() const override { return present; }
    void PlayPreset(Preset) override {}
    void PlayEmphasis(float, float) override {}
    void PlayConstant(float, float, float) override {}
};

TEST(SettingsView, HapticsSwitchFollowsAControllerPluggedInLaterAndRowsCloseUp) {
    Prefs prefs;
    // Stored before the view exists and while no controller is present, so the choice has to wait
    // until one turns up.
    ZQPrefsStorage::HAPTICS_ENABLED.Set(true);
    Scene s;
    PluggableHaptics haptics;
    FeedbackManager feedback(s.clock, &haptics);
    SettingsView view;
    view.feedbackManager = &feedback;
    view.productLabel = "Zelquin";  // no trailing space: one is put in
    view.appVersion = "0.1.0";
    view.onFullscreenChanged = [](bool) {};
    s.Start({&view});
    EXPECT_EQ(view.clientInfo->text, "Zelquin 0.1.0 (104)");
    EXPECT_FALSE(view.toggleHaptics->node().ActiveInHierarchy());
    EXPECT_FALSE(feedback.IsHapticsEnabled());
    // The fullscreen row serves as a marker: its height is noted while the haptics row is absent
    // and compared after each change.
    const float fullscreenWithoutHaptics = view.RowOf(view.toggleFullscreen)->Rect().anchoredPosition.y;

    // Plugged in: the next visit shows the switch with the stored choice, and applies it.
    haptics.present = true;
    s.scenes.SetScene(&view);
    s.loop.RunFrame();
    EXPECT_TRUE(view.toggleHaptics->node().ActiveInHierarchy());
    EXPECT_TRUE(view.toggleHaptics->State());
    EXPECT_TRUE(feedback.IsHapticsEnabled());
    // Heights grow upwards, so a smaller y means the row moved down to make room for the haptics
    // switch.
    EXPECT_LT(view.RowOf(view.toggleFullscreen)->Rect().anchoredPosition.y, fullscreenWithoutHaptics);

    // Unplugged: hidden and off, the stored choice kept for the next controller.
    s.scenes.Back();
    s.Seconds(0.5);
    haptics.present = false;
    s.scenes.SetScene(&view);
    s.loop.RunFrame();
    EXPECT_FALSE(view.toggleHaptics->node().ActiveInHierarchy());
    EXPECT_FALSE(feedback.IsHapticsEnabled());
    // Asked with false as the fallback, so true can only be the stored choice: switching haptics
    // off for lack of a controller must not overwrite it.
    EXPECT_TRUE(ZQPrefsStorage::HAPTICS_ENABLED.Get(false));
    // An exact comparison: the row has to return to the very place it had before.
    EXPECT_EQ(view.RowOf(view.toggleFullscreen)->Rect().anchoredPosition.y, fullscreenWithoutHaptics);
}

}  // namespace
}  // namespace zq
