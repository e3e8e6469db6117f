#pragma once
// SettingsView: the player's switches (show player names, music, sound effects, haptics), the
// account actions (log out, delete account), consent withdrawal, the privacy-policy link and a
// line naming the client build and the signed-in account.
//
// The screen is built once at start-up, and building it is what applies the stored music,
// sound and haptics switches, the music and effects levels and the background muting to the
// feedback service. The haptics switch shows only while haptics work (checked again each time
// the screen appears: a controller may be plugged in later). Every switch is stored the moment
// it is flipped; a level once its slider rests (or the screen closes), not on every step of a
// drag.
//
// The left column is a list of rows, top down in the order they were added; a hidden row
// leaves no gap and a long list scrolls. A new setting is one AddSwitchRow / AddSliderRow
// call in Build.
#include <functional>
#include <string>
#include <vector>

#include "shell/BasePopupView.h"
#include "shell/Scheduler.h"

namespace zq {

class Button;
class CanvasGroup;
class FeedbackManager;
class Label;
class Node;
class Slider;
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
    // The window's fullscreen switch; without it (headless) the row stays hidden.
    std::function<void(bool)> onFullscreenChanged;

    Toggle* toggleShowPlayerNames = nullptr;
    Toggle* toggleMusic = nullptr;
    Toggle* toggleSfx = nullptr;
    Toggle* toggleHaptics = nullptr;
    Toggle* toggleFullscreen = nullptr;
    // The sound levels (0..100 as 0..1) and muting while the window is in the background.
    Slider* sliderMusicVolume = nullptr;
    Slider* sliderSfxVolume = nullptr;
    Toggle* toggleMuteInBackground = nullptr;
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
    void FullscreenChanged();
    void MusicVolumeChanged();
    void SfxVolumeChanged();
    void MuteInBackgroundChanged();
    // Shows the window's state (F11 flips it too) without storing or applying anything.
    void ShowFullscreenState(bool fullscreen);

    // Rows of the switch column; `row` names the node, the caption is the text of `captionKey`.
    Toggle* AddSwitchRow(const std::string& row, const std::string& captionKey);
    Slider* AddSliderRow(const std::string& row, const std::string& captionKey);
    // Stacks the shown rows from the top again (after a row was shown or hidden).
    void LayoutRows();
    Node* RowOf(const Toggle* toggle) const;

private:
    void Build();
    void LoadSwitches();
    void CheckHapticsSupport();
    void BindListeners();
    Node* AddRow(const std::string& row, const std::string& captionKey);
    static int Percent(const Slider* slider);
    // Stores both levels now (a pending store is dropped).
    void StoreVolumes();

    CanvasGroup* canvasGroup_ = nullptr;
    Node* rowsContent_ = nullptr;
    std::vector<Node*> rows_;
    bool hapticsShown_ = false;
    bool hapticsChecked_ = false;
    bool quiet_ = false;
    TaskHandle volumeStore_;
    bool volumeStorePending_ = false;
};

}  // namespace zq
