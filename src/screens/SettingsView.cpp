/*
 * Lays out the settings screen in code and connects its controls to stored preferences, the
 * feedback service and the account. Init runs in a fixed order: Build creates the controls, the
 * texts are filled in, LoadSwitches sets the switches and BindListeners attaches the handlers.
 * After that, a music, sound or haptics change is stored first and then passed to the feedback
 * service. A listener on the user manager keeps the account line and the two account buttons in
 * step with the sign-in state.
 */
#include "screens/SettingsView.h"

#include "account/UserManager.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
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

// Rows are spaced 84 + 14 = 98 apart. Starting at 10, the tops are 10, 108, 206 and 304, in the
// switch column and the action column alike.
constexpr float ROW_HEIGHT = 84.0f;
constexpr float ROW_GAP = 14.0f;

std::string BoolText(bool value) { return value ? "true" : "false"; }

// One switch row: the caption at the left, the switch at the right.
Toggle* SwitchRow(Node* parent, const std::string& name, float top, Tweener& tweener, Label** caption) {
    Node* row = parent->CreateChild(name);
    row->Rect().anchorMin = {0, 1};
    row->Rect().anchorMax = {1, 1};
    row->Rect().pivot = {0.5f, 1};
    // The anchors span the parent's width, so -40 makes the row 40 narrower than its parent, 20 on
    // each side.
    row->Rect().sizeDelta = {-40, ROW_HEIGHT};
    row->Rect().anchoredPosition = {0, -top};
    // The row's background takes no touches; only the switch itself reacts.
    UiKit::Panel(row, "Back", UiKit::Hex(0x2c3147))->raycastTarget = false;
    *caption = UiKit::Text(row, "Caption", "", 30, Label::Alignment::MIDDLE_LEFT);
    (*caption)->node().Rect().SetStretch(28, 0, 170, 0);
    Node* t = row->CreateChild("Toggle");
    // The switch uses 120 + 24 = 144 units from the right edge, which fits in the 170 the caption
    // leaves free there.
    UiKit::Place(t, {1, 0.5f}, {120, 48}, {-24, 0}, {1, 0.5f});
    auto* back = t->AddComponent<Image>();
    back->sprite = UiKit::RoundedSprite();
    back->type = Image::Type::Sliced;
    back->borderScale = 1.4f;
    Node* knob = t->CreateChild("Checkmark");
    knob->Rect().SetStretch();
    auto* k = knob->AddComponent<Image>();
    k->sprite = UiKit::CircleSprite();
    // Touches on the knob pass through to the background image, which is the toggle's target
    // graphic.
    k->raycastTarget = false;
    auto* toggle = t->AddComponent<Toggle>();
    toggle->background = back;
    toggle->checkmark = k;
    toggle->colorOn = UiKit::PlayColor();
    toggle->colorOff = UiKit::Hex(0x6b7080);
    toggle->targetGraphic = back;
    // Called by hand after the images and colours have been assigned, so that the toggle starts
    // with them in place.
    toggle->Awake(&tweener);
    return toggle;
}

// The fade of a button shown or hidden by the account state.
std::string FadeSubject(const char* button) { return std::string(SettingsView::TWEEN_SUBJECT) + "_" + button; }
}  // namespace

// Relies on the caller having checked the view node, as Init does. The listeners and texts are
// added later, so the captions are empty when this returns.
void SettingsView::Build() {
    Node* content = ViewNode()->CreateChild("Content");
    content->Rect().SetStretch(80, 60, 80, 140);
    canvasGroup_ = content->AddComponent<CanvasGroup>();

    // Switches on the left half.
    Node* switches = content->CreateChild("Switches");
    // The two columns meet at 55% of the content's width. With a content 1000 wide, the switches
    // get 550 and the actions 450, less the 20 offset at their left. The 90 at the bottom keeps
    // both clear of the two info lines, which reach up to 46 + 36 = 82.
    switches->Rect().anchorMin = {0, 0};
    switches->Rect().anchorMax = {0.55f, 1};
    switches->Rect().SetOffsetMin({0, 90});
    switches->Rect().SetOffsetMax({0, 0});
    float top = 10;
    // The order matters: LoadSwitches hides the music and sound rows, and since they come last, no
    // gap is left between visible rows.
    toggleShowPlayerNames = SwitchRow(switches, "RowShowPlayerNames", top, *tweener, &captionShowPlayerNames_);
    top += ROW_HEIGHT + ROW_GAP;
    toggleHaptics = SwitchRow(switches, "RowHaptics", top, *tweener, &captionHaptics_);
    top += ROW_HEIGHT + ROW_GAP;
    toggleMusic = SwitchRow(switches, "RowMusic", top, *tweener, &captionMusic_);
    top += ROW_HEIGHT + ROW_GAP;
    toggleSfx = SwitchRow(switches, "RowSfx", top, *tweener, &captionSfx_);

    // Actions on the right half.
    Node* actions = content->CreateChild("Actions");
    actions->Rect().anchorMin = {0.55f, 0};
    actions->Rect().anchorMax = {1, 1};
    actions->Rect().SetOffsetMin({20, 90});
    actions->Rect().SetOffsetMax({0, 0});
    // Makes one full-width button in the right column; y is the distance down from the column's
    // top, hence the minus sign in the position.
    auto action = [actions](const std::string& name, Color color, float y) {
        Button* b = UiKit::MakeButton(actions, name, "", color, 28);
        b->node().Rect().anchorMin = {0, 1};
        b->node().Rect().anchorMax = {1, 1};
        b->node().Rect().pivot = {0.5f, 1};
        b->node().Rect().sizeDelta = {-40, ROW_HEIGHT};
        b->node().Rect().anchoredPosition = {0, -y};
        b->node().AddComponent<CanvasGroup>();  // the account fades work on it
        return b;
    };
    buttonLogout = action("ButtonLogout", UiKit::AccentColor(), 10);
    buttonDeleteAccount = action("ButtonDeleteAccount", UiKit::WarnColor(), 10 + ROW_HEIGHT + ROW_GAP);
    buttonWithdrawConsent = action("ButtonWithdrawConsent", UiKit::Hex(0x2c3147), 10 + 2 * (ROW_HEIGHT + ROW_GAP));
    // Inert: kept for the layout's sake, not shown.
    buttonSceneEditor = action("ButtonSceneEditor", UiKit::Hex(0x2c3147), 10 + 3 * (ROW_HEIGHT + ROW_GAP));
    // Its slot, at 10 + 3 * 98 = 304, is also where the privacy link is placed, so showing this
    // button would make the two overlap.
    buttonSceneEditor->node().SetActive(false);

    privacyPolicyLinkText =
        UiKit::Text(actions, "PrivacyPolicyLink", "", 28, Label::Alignment::MIDDLE_CENTER, UiKit::Hex(0x8fb4ff));
    // The label has to receive touches for its link to be clickable.
    privacyPolicyLinkText->raycastTarget = true;
    privacyPolicyLinkText->node().Rect().anchorMin = {0, 1};
    privacyPolicyLinkText->node().Rect().anchorMax = {1, 1};
    privacyPolicyLinkText->node().Rect().pivot = {0.5f, 1};
    privacyPolicyLinkText->node().Rect().sizeDelta = {-40, 60};
    privacyPolicyLinkText->node().Rect().anchoredPosition = {0, -(10 + 3 * (ROW_HEIGHT + ROW_GAP))};

    // The build and account line along the bottom.
    clientInfo = UiKit::Text(content, "ClientInfo", "", 22, Label::Alignment::LOWER_LEFT, UiKit::DimTextColor());
    // Only the lower-left anchor of this stretch remains in force; the lines below replace the
    // other anchor, the size, the pivot and the position.
    clientInfo->node().Rect().SetStretch(20, 10, 20, 0);
    clientInfo->node().Rect().anchorMax = {1, 0};
    clientInfo->node().Rect().sizeDelta = {-40, 36};
    clientInfo->node().Rect().pivot = {0.5f, 0};
    // The account line starts at 10 and is 36 high, so this line sits directly on top of it at 46.
    clientInfo->node().Rect().anchoredPosition = {0, 46};
    userInfo = UiKit::Text(content, "UserInfo", "", 22, Label::Alignment::LOWER_LEFT, UiKit::DimTextColor());
    userInfo->node().Rect().anchorMin = {0, 0};
    userInfo->node().Rect().anchorMax = {1, 0};
    userInfo->node().Rect().pivot = {0.5f, 0};
    userInfo->node().Rect().sizeDelta = {-40, 36};
    userInfo->node().Rect().anchoredPosition = {0, 10};
    // The user ID is shown literally, so characters that look like markup in it are not
    // interpreted.
    userInfo->richText = false;
}

void SettingsView::BindListeners() {
    toggleShowPlayerNames->onValueChanged.AddListener([this](bool) { ShowNamesChanged(); });
    toggleMusic->onValueChanged.AddListener([this](bool) { MusicEnabledChanged(); });
    toggleSfx->onValueChanged.AddListener([this](bool) { SfxEnabledChanged(); });
    toggleHaptics->onValueChanged.AddListener([this](bool) { HapticsEnabledChanged(); });
    buttonLogout->onClick.AddListener([this] { LogoutClick(); });
    buttonDeleteAccount->onClick.AddListener([this] { DeleteAccountClick(); });
    buttonWithdrawConsent->onClick.AddListener([this] { WithdrawConsentClick(); });
    buttonSceneEditor->onClick.AddListener([this] { SceneEditorClick(); });
    // The link's own identifier is ignored, because the text holds a single link.
    privacyPolicyLinkText->onLinkClicked.AddListener([this](const std::string&) { PrivacyPolicyClick(); });
}

// Runs Build before anything else touches a control. The public configuration and service pointers
// must be set beforehand: the label and version are read only here, while the policy address is
// read at the click.
void SettingsView::Init() {
    if (!ViewNode()) return;
    Build();
    clientInfo->text = productLabel + appVersion + " (" + gameApp->GetRevisionCode() + ")";
    captionShowPlayerNames_->text = gameApp->GetI18n("index.game.popup.menu.settings.showPlayerNames");
    captionMusic_->text = gameApp->GetI18n("index.game.popup.menu.settings.musicEnabled");
    captionSfx_->text = gameApp->GetI18n("index.game.popup.menu.settings.sfxEnabled");
    captionHaptics_->text = gameApp->GetI18n("index.game.popup.menu.settings.hapticsEnabled");
    UiKit::CaptionOf(buttonSceneEditor)->text = gameApp->GetI18n("index.game.popup.menu.settings.sceneEditor");
    UiKit::CaptionOf(buttonLogout)->text = gameApp->GetI18n("index.game.popup.menu.settings.logout");
    UiKit::CaptionOf(buttonDeleteAccount)->text = gameApp->GetI18n("index.game.popup.menu.settings.deleteAccount");
    UiKit::CaptionOf(buttonWithdrawConsent)->text = gameApp->GetI18n("index.game.popup.menu.consent.withdrawConsent");
    privacyPolicyLinkText->text = "<u><link=\"privacy\">" + gameApp->GetI18n("index.game.toaster.consent.link") + "</link></u>";
    LoadSwitches();
    BindListeners();

    if (userManager) {
        // The listener captures this and the class never removes it, so the view must live as long
        // as the user manager can call it.
        userManager->AddUserChangedListener([this] {
            const bool signedIn = userManager->IsSignedIn();
            userInfo->text = userManager->GetUserId();
            // Each button fades under a subject of its own, here TWEEN_SUBJECT followed by
            // "_logout", which keeps the two fades apart from each other and from the slide of the
            // whole screen.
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

    // The toggle's parent is the whole row, so the caption and background disappear along with the
    // switch.
    toggleMusic->node().Parent()->SetActive(false);
    const bool music = ZQPrefsStorage::MUSIC_ENABLED.Get(false);
    LOG.Info("Load musicEnabled: " + BoolText(music));
    toggleMusic->SetState(music);
    // The service gets the stored value even though the row is hidden.
    if (feedbackManager) feedbackManager->SetBackgroundMusicEnabled(music);

    toggleSfx->node().Parent()->SetActive(false);
    const bool sfx = ZQPrefsStorage::SFX_ENABLED.Get(false);
    LOG.Info("Load sfxEnabled: " + BoolText(sfx));
    toggleSfx->SetState(sfx);
    if (feedbackManager) feedbackManager->SetSFXEnabled(sfx);

    const bool hapticsSupported = feedbackManager && feedbackManager->IsHapticsSupported();
    toggleHaptics->node().Parent()->SetActive(hapticsSupported);
    // Without support the preference is not even read. A stored true then shows as off and the
    // service is told false, but the stored value itself stays true.
    const bool haptics = hapticsSupported && ZQPrefsStorage::HAPTICS_ENABLED.Get(false);
    LOG.Info("Load hapticsEnabled: " + BoolText(haptics));
    toggleHaptics->SetState(haptics);
    if (feedbackManager) feedbackManager->SetHapticsEnabled(haptics);
}

void SettingsView::WillAppear() {
    BasePopupView::WillAppear();
    gameApp->SetAudioState(IGameApp::AudioState::MainMenu);
    gameApp->PlayFeedback(IGameApp::Cue::Swipe);
    SetViewParams(gameApp->GetI18n("index.game.popup.menu.settings.tab"), false);
    // Checked at each appearance, not once in Init. When hidden, the button leaves its slot at 206
    // empty, since the link below does not move up.
    buttonWithdrawConsent->node().SetActive(gameApp->IsInEEA());
    SlideIn(TWEEN_SUBJECT, canvasGroup_);
}

void SettingsView::WillDisappear() {
    BasePopupView::WillDisappear();
    SlideOut(TWEEN_SUBJECT, canvasGroup_);
}

// The toggle is null until Init has built the screen, and the answer is false until then.
bool SettingsView::ShouldShowPlayerNames() const { return toggleShowPlayerNames && toggleShowPlayerNames->State(); }

// Only plays the cue; unlike the three handlers below, it stores nothing.
void SettingsView::ShowNamesChanged() { gameApp->PlayFeedback(IGameApp::Cue::Click); }

void SettingsView::MusicEnabledChanged() {
    const bool value = toggleMusic->State();
    ZQPrefsStorage::MUSIC_ENABLED.Set(value);
    if (feedbackManager) feedbackManager->SetBackgroundMusicEnabled(value);
    gameApp->PlayFeedback(IGameApp::Cue::Click);
}

void SettingsView::SfxEnabledChanged() {
    const bool value = toggleSfx->State();
    ZQPrefsStorage::SFX_ENABLED.Set(value);
    if (feedbackManager) feedbackManager->SetSFXEnabled(value);
    gameApp->PlayFeedback(IGameApp::Cue::Click);
}

// Reached only through a listener bound after LoadSwitches, so the value forced to off on a device
// without haptics is not written over the stored one.
void SettingsView::HapticsEnabledChanged() {
    const bool value = toggleHaptics->State();
    ZQPrefsStorage::HAPTICS_ENABLED.Set(value);
    if (feedbackManager) feedbackManager->SetHapticsEnabled(value);
    gameApp->PlayFeedback(IGameApp::Cue::Click);
}

void SettingsView::LogoutClick() {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    // The waiting notice is requested before the logout starts. The buttons are not changed here;
    // that happens in the user-changed listener set up in Init.
    ShowPleaseWait(0.5f);
    if (userManager) userManager->Logout();
}

void SettingsView::DeleteAccountClick() {
    // The sign-in state is tested again at the click, because the button takes 0.3 s to fade out
    // after a sign-out. If a condition fails, the player hears the error cue and stays on this
    // screen.
    if (userManager && userManager->IsSignedIn() && deleteAccountView) {
        gameApp->PlayFeedback(IGameApp::Cue::Click);
        scenesManager->SetScene(deleteAccountView);
    } else {
        gameApp->PlayFeedback(IGameApp::Cue::Error);
    }
}

void SettingsView::WithdrawConsentClick() {
    // Repeats the test that decides the button's visibility, which was made when the screen
    // appeared. The popup must also have been assigned; otherwise only the error cue plays.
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
