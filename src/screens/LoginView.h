#pragma once
// LoginView: the sign-in providers. Google and Facebook sign in through the system browser;
// Apple is shown only where it is supported (never on this platform). A fourth provider button
// is kept hidden and inert. A successful sign-in changes the user, which brings the player back
// to the main menu.
#include "shell/BasePopupView.h"

namespace zq {

class AppleSignInManager;
class Button;
class CanvasGroup;
class FacebookAuthBridge;
class Label;
class GoogleSignInBridge;
class UserManager;

class LoginView final : public BasePopupView {
public:
    static constexpr const char* TWEEN_SUBJECT = "8b1e44c07a3f4d2a9c6e05f1d27b83ea";
    // The please-wait badge gives up after this long even when the browser never answers.
    static constexpr float SIGN_IN_WAIT_SEC = 10.0f;
    // The provider is asked this long after the tap, once the badge is up.
    static constexpr float SIGN_IN_DELAY_SEC = 0.5f;

    LoginView() : BasePopupView("LoginView", ViewType::INTERRUPTABLE) {}

    UserManager* userManager = nullptr;
    GoogleSignInBridge* googleSignInBridge = nullptr;
    FacebookAuthBridge* facebookAuthBridge = nullptr;
    AppleSignInManager* appleSignInManager = nullptr;

    Button* buttonApple = nullptr;
    Button* buttonGoogle = nullptr;
    Button* buttonFacebook = nullptr;
    Button* buttonOther = nullptr;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;

    void GoogleClick();
    void AppleClick();
    void FacebookClick();
    // No browser opened the sign-in page: the address is shown for the person to open by hand
    // (and said to be on the clipboard when `copied`); the wait badge goes.
    void ShowSignInAddress(const std::string& url, bool copied);
    Label* textNoBrowser = nullptr;

private:
    enum class Provider { Google, Facebook, Apple };
    void Build();
    void StartLogin(Provider provider);
    bool IsGoogleSupported() const;
    bool IsAppleSupported() const;

    CanvasGroup* canvasGroup_ = nullptr;
    PleaseWaitCapture pleaseWait_;
};

}  // namespace zq
