/*
 * Builds the settings popup, fills its controls from stored preferences and writes each change
 * back, passing most of them on to the feedback manager or the window. Init fixes the order: build
 * the nodes, set the texts, load the stored values, then bind the listeners. After that, code that
 * sets a switch itself raises quiet_ around the change, so the handlers react to the player's
 * changes alone. Volumes take effect at once but are stored with a delay. Rows that do not apply
 * to the device are hidden, and LayoutRows closes the gaps.
 */
#include "screens/SettingsView.h"

#include <algorithm>
#include <cmath>

#include "account/UserManager.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/RectMask.h"
#include "runtime/ui/ScrollRect.h"
#include "runtime/ui/Slider.h"
#include "services/FeedbackManager.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/ScenesManager.h"
#include "shell/Toggle.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"
#include "shell/ZQPrefsStorage.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("SettingsView");

// Heights and gaps add up to the spacing used below: rows sit 84 apart, action buttons 98.
constexpr float ROW_HEIGHT = 72.0f;
constexpr float ROW_GAP = 12.0f;
constexpr float ACTION_HEIGHT = 84.0f;
constexpr float ACTION_GAP = 14.0f;

std::string BoolText(bool value) { return value ? "true" : "false"; }

Toggle* MakeSwitch(Node* row, Tweener& tweener) {
    // The toggle must stay a direct child of its row, because RowOf finds the row as the toggle's
    // parent.
    Node* t = row->CreateChild("Toggle");
    UiKit::Place(t, {1, 0.5f}, {120, 48}, {-24, 0}, {1, 0.5f});
    auto* back = t->AddComponent<Image>();
    back->sprite = UiKit::RoundedSprite();
    back->type = Image::Type::Sliced;
    back->borderScale = 1.4f;
    Node* knob = t->CreateChild("Checkmark");
    knob->Rect().SetStretch();
    auto* k = knob->AddComponent<Image>();
    k->sprite = UiKit::CircleSprite();
    // The knob lets the pointer through to the background, which is the toggle's target graphic.
    k->raycastTarget = false;
    auto* toggle = t->AddComponent<Toggle>();
    toggle->background = back;
    toggle->checkmark = k;
    toggle->colorOn = UiKit::PlayColor();
    toggle->colorOff = UiKit::Hex(0x6b7080);
    toggle->targetGraphic = back;
    // Comes last, once the graphics and colours it works with have been set.
    toggle->Awake(&tweener);
    return toggle;
}

// Stacks a thin track with its fill, a round handle and an invisible image that catches the
// pointer, then hands fill and handle to the Slider to move.
Slider* MakeSlider(Node* row) {
    Node* s = row->CreateChild("Slider");
    UiKit::Place(s, {1, 0.5f}, {220, 36}, {-24, 0}, {1, 0.5f});
    Node* track = s->CreateChild("Track");
    // Insets of 12 above and below leave a track 12 high inside the 36 of the slider.
    track->Rect().SetStretch(0, 12, 0, 12);
    auto* trackImage = track->AddComponent<Image>();
    trackImage->sprite = UiKit::RoundedSprite();
    trackImage->type = Image::Type::Sliced;
    trackImage->color = UiKit::Hex(0x6b7080);
    Node* fill = track->CreateChild("Fill");
    // Pinned to the left edge with no width of its own; the slider gets this rectangle as
    // fillRect.
    fill->Rect().anchorMin = {0, 0};
    fill->Rect().anchorMax = {0, 1};
    fill->Rect().sizeDelta = {0, 0};
    auto* fillImage = fill->AddComponent<Image>();
    fillImage->color = UiKit::PlayColor();
    fillImage->raycastTarget = false;
    Node* handle = s->CreateChild("Handle");
    handle->Rect().anchorMin = {0, 0};
    handle->Rect().anchorMax = {0, 1};
    // As wide as the slider is high, which keeps the circle round.
    handle->Rect().sizeDelta = {36, 0};
    auto* handleImage = handle->AddComponent<Image>();
    handleImage->sprite = UiKit::CircleSprite();
    handleImage->raycastTarget = false;
    auto* hit = s->AddComponent<Image>();
    hit->color = UiKit::Hex(0x000000, 0.0f);  // the whole rect takes the pointer
    auto* slider = s->AddComponent<Slider>();
    slider->fillRect = &fill->Rect();
    slider->handleRect = &handle->Rect();
    slider->targetGraphic = handleImage;
    return slider;
}

// The fade of a button shown or hidden by the account state.
std::string FadeSubject(const char* button) { return std::string(SettingsView::TWEEN_SUBJECT) + "_" + button; }
}  // namespace

// Lays out switches on the left 55 percent, actions on the rest and two info lines along the
// bottom. Button captions stay empty until Init sets them.
void SettingsView::Build() {
    Node* content = ViewNode()->CreateChild("Content");
    content->Rect().SetStretch(80, 60, 80, 140);
    canvasGroup_ = content->AddComponent<CanvasGroup>();

    // Switches on the left half: a scrolling list of rows.
    Node* switches = content->CreateChild("Switches");
    switches->Rect().anchorMin = {0, 0};
    switches->Rect().anchorMax = {0.55f, 1};
    switches->Rect().SetOffsetMin({0, 90});
    switches->Rect().SetOffsetMax({0, 0});
    // Clips the rows to this area, since the list can be taller than it.
    switches->AddComponent<RectMask>();
    auto* scroll = switches->AddComponent<ScrollRect>();
    rowsContent_ = switches->CreateChild("Rows");
    // Hung from the top edge with the pivot at the top, so the list grows downwards. Its height
    // starts at zero and is set by LayoutRows.
    rowsContent_->Rect().anchorMin = {0, 1};
    rowsContent_->Rect().anchorMax = {1, 1};
    rowsContent_->Rect().pivot = {0.5f, 1};
    rowsContent_->Rect().sizeDelta = {0, 0};
    scroll->content = &rowsContent_->Rect();
    // The order of these calls is the order on screen, because LayoutRows walks the rows as they
    // were added.
    toggleShowPlayerNames = AddSwitchRow("RowShowPlayerNames", "index.game.popup.menu.settings.showPlayerNames");
    toggleHaptics = AddSwitchRow("RowHaptics", "index.game.popup.menu.settings.hapticsEnabled");
    toggleMusic = AddSwitchRow("RowMusic", "index.game.popup.menu.settings.musicEnabled");
    sliderMusicVolume = AddSliderRow("RowMusicVolume", "index.game.popup.menu.settings.musicVolume");
    toggleSfx = AddSwitchRow("RowSfx", "index.game.popup.menu.settings.sfxEnabled");
    sliderSfxVolume = AddSliderRow("RowSfxVolume", "index.game.popup.menu.settings.sfxVolume");
    toggleMuteInBackground = AddSwitchRow("RowMuteInBackground", "index.game.popup.menu.settings.muteInBackground");
    toggleFullscreen = AddSwitchRow("RowFullscreen", "index.game.popup.menu.settings.fullscreen");

    // Actions on the right half.
    Node* actions = content->CreateChild("Actions");
    actions->Rect().anchorMin = {0.55f, 0};
    actions->Rect().anchorMax = {1, 1};
    actions->Rect().SetOffsetMin({20, 90});
    actions->Rect().SetOffsetMax({0, 0});
    // Makes one button hung from the top of the column, with y as the distance down. The width of
    // -40 is relative to the column, leaving 20 free on either side.
    auto action = [actions](const std::string& name, Color color, float y) {
        Button* b = UiKit::MakeButton(actions, name, "", color, 28);
        b->node().Rect().anchorMin = {0, 1};
        b->node().Rect().anchorMax = {1, 1};
        b->node().Rect().pivot = {0.5f, 1};
        b->node().Rect().sizeDelta = {-40, ACTION_HEIGHT};
        b->node().Rect().anchoredPosition = {0, -y};
        b->node().AddComponent<CanvasGroup>();  // the account fades work on it
        return b;
    };
    buttonLogout = action("ButtonLogout", UiKit::AccentColor(), 10);
    // One step down is 84 + 14 = 98, so the buttons start at 10, 108 and 206.
    buttonDeleteAccount = action("ButtonDeleteAccount", UiKit::WarnColor(), 10 + ACTION_HEIGHT + ACTION_GAP);
    buttonWithdrawConsent = action("ButtonWithdrawConsent", UiKit::Hex(0x2c3147), 10 + 2 * (ACTION_HEIGHT + ACTION_GAP));
    // Inert: kept for the layout's sake, not shown.
    buttonSceneEditor = action("ButtonSceneEditor", UiKit::Hex(0x2c3147), 10 + 3 * (ACTION_HEIGHT + ACTION_GAP));
    buttonSceneEditor->node().SetActive(false);

    privacyPolicyLinkText =
        UiKit::Text(actions, "PrivacyPolicyLink", "", 28, Label::Alignment::MIDDLE_CENTER, UiKit::Hex(0x8fb4ff));
    // The label has to take the pointer for its link to be clickable.
    privacyPolicyLinkText->raycastTarget = true;
    privacyPolicyLinkText->node().Rect().anchorMin = {0, 1};
    privacyPolicyLinkText->node().Rect().anchorMax = {1, 1};
    privacyPolicyLinkText->node().Rect().pivot = {0.5f, 1};
    privacyPolicyLinkText->node().Rect().sizeDelta = {-40, 60};
    // The link uses the same place, 304 down, as the hidden scene editor button. Showing that
    // button would put the two on top of each other.
    privacyPolicyLinkText->node().Rect().anchoredPosition = {0, -(10 + 3 * (ACTION_HEIGHT + ACTION_GAP))};

    // The build and account line along the bottom.
    clientInfo = UiKit::Text(content, "ClientInfo", "", 22, Label::Alignment::LOWER_LEFT, UiKit::DimTextColor());
    clientInfo->node().Rect().SetStretch(20, 10, 20, 0);
    // Overrides part of the stretch just set: with the upper anchor at the bottom edge the line
    // keeps its full width but gets a fixed height. The order of these assignments matters.
    clientInfo->node().Rect().anchorMax = {1, 0};
    clientInfo->node().Rect().sizeDelta = {-40, 36};
    clientInfo->node().Rect().pivot = {0.5f, 0};
    clientInfo->node().Rect().anchoredPosition = {0, 46};
    userInfo = UiKit::Text(content, "UserInfo", "", 22, Label::Alignment::LOWER_LEFT, UiKit::DimTextColor());
    userInfo->node().Rect().anchorMin = {0, 0};
    userInfo->node().Rect().anchorMax = {1, 0};
    userInfo->node().Rect().pivot = {0.5f, 0};
    userInfo->node().Rect().sizeDelta = {-40, 36};
    userInfo->node().Rect().anchoredPosition = {0, 10};
    // The user id is shown literally, even if it contains characters that look like markup.
    userInfo->richText = false;
}

Node* SettingsView::AddRow(const std::string& name, const std::string& captionKey) {
    Node* row = rowsContent_->CreateChild(name);
    row->Rect().anchorMin = {0, 1};
    row->Rect().anchorMax = {1, 1};
    row->Rect().pivot = {0.5f, 1};
    row->Rect().sizeDelta = {-40, ROW_HEIGHT};
    UiKit::Panel(row, "Back", UiKit::Hex(0x2c3147))->raycastTarget = true;  // a drag on a row scrolls
    Label* caption =
        UiKit::Text(row, "Caption", gameApp ? gameApp->GetI18n(captionKey) : captionKey, 26, Label::Alignment::MIDDLE_LEFT);
    // The right margin of 260 clears the slider, which takes 220 plus a margin of 24.
    caption->node().Rect().SetStretch(28, 0, 260, 0);
    caption->wrap = false;
    caption->ellipsis = true;
    rows_.push_back(row);
    return row;
}

Toggle* SettingsView::AddSwitchRow(const std::string& row, const std::string& captionKey) {
    Node* r = AddRow(row, captionKey);
    // A switch is narrower than a slider, 120 plus 24, so the caption gets more room than AddRow
    // gave it.
    r->FindDescendant("Caption")->Rect().SetStretch(24, 0, 160, 0);
    // The tweener is dereferenced here, so it has to be set before Init builds the rows.
    Toggle* t = MakeSwitch(r, *tweener);
    LayoutRows();
    return t;
}

Slider* SettingsView::AddSliderRow(const std::string& row, const std::string& captionKey) {
    Slider* s = MakeSlider(AddRow(row, captionKey));
    LayoutRows();
    return s;
}

// Stacks the active rows from the top and skips hidden ones without leaving a gap. With three rows
// the tops are 10, 94 and 178, and the content becomes 262 high, which is what the scroll area
// works with. Needs calling again after a row is shown or hidden.
void SettingsView::LayoutRows() {
    float top = 10;
    for (Node* row : rows_) {
        if (!row->ActiveSelf()) continue;
        row->Rect().anchoredPosition = {0, -top};
        top += ROW_HEIGHT + ROW_GAP;
    }
    rowsContent_->Rect().sizeDelta = {0, top};
}

Node* SettingsView::RowOf(const Toggle* toggle) const { return toggle ? toggle->node().Parent() : nullptr; }

void SettingsView::BindListeners() {
    // Setting a switch from the stored value or the window (quiet_) is no flip.
    auto bind = [this](Toggle* toggle, void (SettingsView::*changed)()) {
        // The new value passed by the toggle is ignored; the handlers read the toggle's state
        // themselves.
        toggle->onValueChanged.AddListener([this, changed](bool) {
            if (!quiet_) (this->*changed)();
        });
    };
    bind(toggleShowPlayerNames, &SettingsView::ShowNamesChanged);
    bind(toggleMusic, &SettingsView::MusicEnabledChanged);
    bind(toggleSfx, &SettingsView::SfxEnabledChanged);
    bind(toggleHaptics, &SettingsView::HapticsEnabledChanged);
    bind(toggleFullscreen, &SettingsView::FullscreenChanged);
    bind(toggleMuteInBackground, &SettingsView::MuteInBackgroundChanged);
    sliderMusicVolume->onValueChanged.AddListener([this](float) {
        if (!quiet_) MusicVolumeChanged();
    });
    sliderSfxVolume->onValueChanged.AddListener([this](float) {
        if (!quiet_) SfxVolumeChanged();
    });
    buttonLogout->onClick.AddListener([this] { LogoutClick(); });
    buttonDeleteAccount->onClick.AddListener([this] { DeleteAccountClick(); });
    buttonWithdrawConsent->onClick.AddListener([this] { WithdrawConsentClick(); });
    buttonSceneEditor->onClick.AddListener([this] { SceneEditorClick(); });
    // The link's id is ignored because the label holds a single link.
    privacyPolicyLinkText->onLinkClicked.AddListener([this](const std::string&) { PrivacyPolicyClick(); });
}

// Expects gameApp and the product label and version to be set beforehand, as they are read here
// once.
void SettingsView::Init() {
    if (!ViewNode()) return;
    Build();
    // The label is configured text: one space parts it from the version however it ends.
    const bool spaced = productLabel.empty() || productLabel.back() == ' ';
    // "Game" and "Game " both give "Game 1.2 (7)" for version 1.2 and revision 7; an empty label
    // gives the version without a leading space.
    clientInfo->text = productLabel + (spaced ? "" : " ") + appVersion + " (" + gameApp->GetRevisionCode() + ")";
    UiKit::CaptionOf(buttonSceneEditor)->text = gameApp->GetI18n("index.game.popup.menu.settings.sceneEditor");
    UiKit::CaptionOf(buttonLogout)->text = gameApp->GetI18n("index.game.popup.menu.settings.logout");
    UiKit::CaptionOf(buttonDeleteAccount)->text = gameApp->GetI18n("index.game.popup.menu.settings.deleteAccount");
    UiKit::CaptionOf(buttonWithdrawConsent)->text = gameApp->GetI18n("index.game.popup.menu.consent.withdrawConsent");
    // The link tag makes this part of the text report clicks to onLinkClicked.
    privacyPolicyLinkText->text = "<u><link=\"privacy\">" + gameApp->GetI18n("index.game.toaster.consent.link") + "</link></u>";
    LoadSwitches();
    BindListeners();

    if (userManager) {
        // The listener captures this view, so the view must live for as long as the user manager
        // can call it.
        userManager->AddUserChangedListener([this] {
            const bool signedIn = userManager->IsSignedIn();
            userInfo->text = userManager->GetUserId();
            // Each button fades under a subject of its own, apart from the other button and from
            // the slide of the whole popup.
            tweener->Fade(FadeSubject("logout"), buttonLogout, signedIn, 0.3f);
            tweener->Fade(FadeSubject("delete"), buttonDeleteAccount, signedIn, 0.3f);
        });
    }
}

void SettingsView::LoadSwitches() {
    // Runs before the listeners are bound, so loading stores nothing back.
    const bool showNames = ZQPrefsStorage::SHOW_PLAYER_NAMES.Get(true);
    LOG.Info("Load sPN: " + BoolText(showNames));
    toggleShowPlayerNames->SetState(showNames);

    // This client has sound: its switches show, and a fresh install plays it.
    const bool music = ZQPrefsStorage::MUSIC_ENABLED.Get(true);
    LOG.Info("Load musicEnabled: " + BoolText(music));
    toggleMusic->SetState(music);
    // With no listener bound yet, setting the switch reaches nobody, so the manager is told
    // directly. The same goes for the other sound settings here.
    if (feedbackManager) feedbackManager->SetBackgroundMusicEnabled(music);

    const bool sfx = ZQPrefsStorage::SFX_ENABLED.Get(true);
    LOG.Info("Load sfxEnabled: " + BoolText(sfx));
    toggleSfx->SetState(sfx);
    if (feedbackManager) feedbackManager->SetSFXEnabled(sfx);

    // Stored volumes are whole percentages, 70 and 80 when nothing is stored. The clamp keeps an
    // out-of-range stored number from reaching the slider or the manager.
    const auto musicVolume = std::clamp<std::int32_t>(ZQPrefsStorage::MUSIC_VOLUME.Get(70), 0, 100);
    const auto sfxVolume = std::clamp<std::int32_t>(ZQPrefsStorage::SFX_VOLUME.Get(80), 0, 100);
    // The slider works from 0 to 1, so 70 becomes 0.7; Percent turns it back.
    sliderMusicVolume->SetValueWithoutNotify(static_cast<float>(musicVolume) / 100.0f);
    sliderSfxVolume->SetValueWithoutNotify(static_cast<float>(sfxVolume) / 100.0f);
    toggleMuteInBackground->SetState(ZQPrefsStorage::MUTE_IN_BACKGROUND.Get(true));
    if (feedbackManager) {
        feedbackManager->SetMusicVolume(musicVolume);
        feedbackManager->SetSfxVolume(sfxVolume);
    }

    CheckHapticsSupport();

    const bool fullscreen = ZQPrefsStorage::FULLSCREEN.Get(false);
    // The row shows just when somebody handles the change, so onFullscreenChanged has to be
    // assigned before Init. The stored value is displayed here without calling it.
    RowOf(toggleFullscreen)->SetActive(static_cast<bool>(onFullscreenChanged));
    toggleFullscreen->SetState(fullscreen);
    LayoutRows();
}

void SettingsView::CheckHapticsSupport() {
    // The switch follows the device: shown with the stored choice once haptics work, hidden
    // and off while they do not; the stored choice stays for the next controller.
    const bool supported = feedbackManager && feedbackManager->IsHapticsSupported();
    // Repeated calls are cheap: work is done on the first call and when support has changed.
    // hapticsChecked_ is needed so the first call goes through even if hapticsShown_ already
    // matches.
    if (hapticsChecked_ && supported == hapticsShown_) return;
    hapticsChecked_ = true;
    hapticsShown_ = supported;
    RowOf(toggleHaptics)->SetActive(supported);
    const bool haptics = supported && ZQPrefsStorage::HAPTICS_ENABLED.Get(false);
    LOG.Info("Load hapticsEnabled: " + BoolText(haptics));
    // WillAppear gets here with the listeners bound. Without the flag, turning the switch off for
    // a missing device could store "off" over the player's choice.
    quiet_ = true;
    toggleHaptics->SetState(haptics);
    quiet_ = false;
    // The silenced switch does not pass its value on, so the manager gets it here.
    if (feedbackManager) feedbackManager->SetHapticsEnabled(haptics);
    LayoutRows();
}

void SettingsView::WillAppear() {
    BasePopupView::WillAppear();
    gameApp->SetAudioState(IGameApp::AudioState::MainMenu);
    gameApp->PlayFeedback(IGameApp::Cue::Swipe);
    SetViewParams(gameApp->GetI18n("index.game.popup.menu.settings.tab"), false);
    // Support is checked at each appearance, as a controller may have come or gone while the popup
    // was closed.
    CheckHapticsSupport();
    LayoutRows();
    buttonWithdrawConsent->node().SetActive(gameApp->IsInEEA());
    SlideIn(TWEEN_SUBJECT, canvasGroup_);
}

void SettingsView::WillDisappear() {
    BasePopupView::WillDisappear();
    // Closing within the delay stores the volumes now instead of leaving it to the timer.
    if (volumeStorePending_) StoreVolumes();
    SlideOut(TWEEN_SUBJECT, canvasGroup_);
}

// False while the switch has not been built yet.
bool SettingsView::ShouldShowPlayerNames() const { return toggleShowPlayerNames && toggleShowPlayerNames->State(); }

void SettingsView::ShowNamesChanged() {
    // The toggle already has its new state when the handler runs, so reading it gives the value to
    // store.
    ZQPrefsStorage::SHOW_PLAYER_NAMES.Set(toggleShowPlayerNames->State());
    gameApp->PlayFeedback(IGameApp::Cue::Click);
}

void SettingsView::FullscreenChanged() {
    const bool value = toggleFullscreen->State();
    ZQPrefsStorage::FULLSCREEN.Set(value);
    // Called for a flip by the player; ShowFullscreenState keeps this from running when the window
    // changed by itself.
    if (onFullscreenChanged) onFullscreenChanged(value);
    gameApp->PlayFeedback(IGameApp::Cue::Click);
}

// Makes the switch follow the window. The handler is held back, so the change is neither stored
// nor sent back to the window. A call before the switch exists is ignored.
void SettingsView::ShowFullscreenState(bool fullscreen) {
    if (!toggleFullscreen) return;
    quiet_ = true;
    toggleFullscreen->SetState(fullscreen);
    quiet_ = false;
}

// Rounds instead of cutting off, since a float product can land just below the whole number:
// 56.999996 must give 57, not 56.
int SettingsView::Percent(const Slider* slider) { return static_cast<int>(std::lround(slider->Value() * 100.0f)); }

// Writes both volumes whichever slider moved, which is why one timer serves both. Stopping it
// first prevents a second store when this is called from WillDisappear.
void SettingsView::StoreVolumes() {
    if (scheduler) scheduler->Stop(volumeStore_);
    volumeStorePending_ = false;
    ZQPrefsStorage::MUSIC_VOLUME.Set(Percent(sliderMusicVolume));
    ZQPrefsStorage::SFX_VOLUME.Set(Percent(sliderSfxVolume));
}

void SettingsView::MusicVolumeChanged() {
    // The volume is heard while dragging; just the storing waits.
    if (feedbackManager) feedbackManager->SetMusicVolume(Percent(sliderMusicVolume));
    // Each store waits for the disk: a drag stores once it rests.
    if (scheduler) scheduler->Stop(volumeStore_);
    // Set even without a scheduler, in which case WillDisappear does the storing.
    volumeStorePending_ = true;
    // Each change restarts the wait: changes at 0, 0.1 and 0.3 seconds lead to a single store at
    // 0.7.
    if (scheduler) volumeStore_ = scheduler->Post([this] { StoreVolumes(); }, 0.4f);
}

void SettingsView::SfxVolumeChanged() {
    if (feedbackManager) feedbackManager->SetSfxVolume(Percent(sliderSfxVolume));
    // Stops the timer shared with the music slider. No music change is lost by that, as
    // StoreVolumes writes both.
    if (scheduler) scheduler->Stop(volumeStore_);
    volumeStorePending_ = true;
    if (scheduler) volumeStore_ = scheduler->Post([this] { StoreVolumes(); }, 0.4f);
}

void SettingsView::MuteInBackgroundChanged() {
    // Just stored; unlike the other sound switches, nothing is passed to the feedback manager
    // here.
    ZQPrefsStorage::MUTE_IN_BACKGROUND.Set(toggleMuteInBackground->State());
    gameApp->PlayFeedback(IGameApp::Cue::Click);
}

void SettingsView::MusicEnabledChanged() {
    const bool value = toggleMusic->State();
    ZQPrefsStorage::MUSIC_ENABLED.Set(value);
    if (feedbackManager) feedbackManager->SetBackgroundMusicEnabled(value);
    gameApp->PlayFeedback(IGameApp::Cue::Click);
}

void SettingsView::SfxEnabledChanged() {
    const bool value = toggleSfx->State();
    ZQPrefsStorage::SFX_ENABLED.Set(value);
    // The manager gets the new state before the click is requested, so the click already falls
    // under the new setting. Music and haptics keep the same order.
    if (feedbackManager) feedbackManager->SetSFXEnabled(value);
    gameApp->PlayFeedback(IGameApp::Cue::Click);
}

void SettingsView::HapticsEnabledChanged() {
    const bool value = toggleHaptics->State();
    ZQPrefsStorage::HAPTICS_ENABLED.Set(value);
    if (feedbackManager) feedbackManager->SetHapticsEnabled(value);
    gameApp->PlayFeedback(IGameApp::Cue::Click);
}

void SettingsView::LogoutClick() {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    ShowPleaseWait(0.5f);
    // The buttons that depend on signing in are not touched here; the listener added in Init fades
    // them when the user changes.
    if (userManager) userManager->Logout();
}

void SettingsView::DeleteAccountClick() {
    // Sign-in is checked again because the button takes 0.3 seconds to fade after a logout. If the
    // check fails or no view is set, the player hears the error cue and stays here.
    if (userManager && userManager->IsSignedIn() && deleteAccountView) {
        gameApp->PlayFeedback(IGameApp::Cue::Click);
        scenesManager->SetScene(deleteAccountView);
    } else {
        gameApp->PlayFeedback(IGameApp::Cue::Error);
    }
}

void SettingsView::WithdrawConsentClick() {
    // The button's visibility dates from the last appearance, so the region is asked for again at
    // the click.
    if (gameApp->IsInEEA() && withdrawConsentView) {
        gameApp->PlayFeedback(IGameApp::Cue::Click);
        scenesManager->SetScene(withdrawConsentView);
    } else {
        gameApp->PlayFeedback(IGameApp::Cue::Error);
    }
}

void SettingsView::PrivacyPolicyClick() {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    gameApp->OpenUrl(privacyPolicyUrl);
}

}  // namespace zq
