#pragma once
// SettingsView: the player's switches (show player names, music, sound effects, haptics), the
// account actions (log out, delete account), consent withdrawal, the privacy-policy link and a
// line naming the client build and the signed-in account.
//
// The screen is built once at start-up, and building it is what applies the stored music,
// sound and haptics switches to the feedback service. Music and sound effects produce nothing
// in this client, so their switches stay hidden; the haptics switch shows only where haptics
// work. The show-player-names switch is read (and stored) by the controller at round start.
#include <string>

#include "shell/BasePopupView.h"

namespace zq {

class Button;
class CanvasGroup;
class FeedbackManager;
class Label;
class Toggle;
class UserManager;

class SettingsView final : public BasePopupView {
public:
    static constexpr const char* TWEEN_SUBJECT = "e19c5a7b0d3f4e62b8a4c1f097d2e35b";

    SettingsView() : BasePopupView("SettingsView", ViewType::INTERRUPTABLE) {}

    UserManager* userManager = nullptr;
    FeedbackManager* feedbackManager = nullptr;
    // The popups these buttons open.
    BaseView* deleteAccountView = nullptr;
    BaseView* withdrawConsentView = nullptr;
    // Configuration: the label that starts the client-info line (ending with one space), the
    // application version, and the privacy-policy address (empty: the link opens nothing).
    std::string productLabel;
    std::string appVersion;
    std::string privacyPolicyUrl;

    Toggle* toggleShowPlayerNames = nullptr;
    Toggle* toggleMusic = nullptr;
    Toggle* toggleSfx = nullptr;
    Toggle* toggleHaptics = nullptr;
    Button* buttonSceneEditor = nullptr;
    Button* buttonLogout = nullptr;
    Button* buttonDeleteAccount = nullptr;
    Button* buttonWithdrawConsent = nullptr;
    Label* clientInfo = nullptr;
    Label* userInfo = nullptr;
    Label* privacyPolicyLinkText = nullptr;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;

    bool ShouldShowPlayerNames() const;
    void ShowNamesChanged();
    void MusicEnabledChanged();
    void SfxEnabledChanged();
    void HapticsEnabledChanged();
    void LogoutClick();
    void DeleteAccountClick();
    void WithdrawConsentClick();
    void PrivacyPolicyClick();
    void SceneEditorClick() {}

private:
    void Build();
    void LoadSwitches();
    void BindListeners();

    CanvasGroup* canvasGroup_ = nullptr;
    Label* captionShowPlayerNames_ = nullptr;
    Label* captionMusic_ = nullptr;
    Label* captionSfx_ = nullptr;
    Label* captionHaptics_ = nullptr;
};

}  // namespace zq
