/*
 * Builds the sign-in buttons and carries a tap through to the user manager. Each click handler
 * leads to StartLogin, which puts up the wait badge and posts the request to the scheduler; the
 * request's completion releases the badge. ShowSignInAddress is the other way out: it shows an
 * address and releases the badge through the copy kept in pleaseWait_. Init has to run before the
 * view appears, because it creates the widgets that the other methods use.
 */
#include "screens/LoginView.h"

#include "account/AppleSignInManager.h"
#include "account/FacebookAuthBridge.h"
#include "account/GoogleSignInBridge.h"
#include "account/UserManager.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/Scheduler.h"
#include "shell/UiKit.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("LoginView");

// A provider button: its mark in a circle at the left, the caption beside it.
Button* ProviderButton(Node* parent, const std::string& name, const char* mark, Color color, Color markColor, float y) {
    Button* b = UiKit::MakeButton(parent, name, "", color, 30);
    UiKit::Place(&b->node(), {0.5f, 1}, {640, 100}, {0, y}, {0.5f, 1});
    // The badge covers 16 to 16 + 72 = 88 from the left edge, so the caption starts at 110 to stay
    // clear of it.
    UiKit::CaptionOf(b)->node().Rect().SetStretch(110, 0, 30, 0);
    Node* badge = b->node().CreateChild("Mark");
    UiKit::Place(badge, {0, 0.5f}, {72, 72}, {16, 0}, {0, 0.5f});
    Image* circle = UiKit::Panel(badge, "Back", UiKit::Hex(0xffffff));
    circle->sprite = UiKit::CircleSprite();
    // The circle lies over the button; it takes no pointer hits, so they reach the button.
    circle->raycastTarget = false;
    Label* m = UiKit::Text(badge, "Letter", mark, 40, Label::Alignment::MIDDLE_CENTER, markColor);
    m->bold = true;
    return b;
}
}  // namespace

void LoginView::Build() {
    Node* content = ViewNode()->CreateChild("Content");
    content->Rect().SetStretch(80, 60, 80, 140);
    canvasGroup_ = content->AddComponent<CanvasGroup>();
    // Each button is 100 high and the next one starts 130 lower, which leaves gaps of 30.
    buttonGoogle = ProviderButton(content, "ButtonGoogle", "G", UiKit::Hex(0x3d7cf0), UiKit::Hex(0x3d7cf0), -90);
    buttonFacebook = ProviderButton(content, "ButtonFacebook", "f", UiKit::Hex(0x3b5998), UiKit::Hex(0x3b5998), -220);
    buttonApple = ProviderButton(content, "ButtonApple", "A", UiKit::Hex(0x111111), UiKit::Hex(0x111111), -350);
    buttonOther = ProviderButton(content, "ButtonOther", "?", UiKit::Hex(0x2c3147), UiKit::Hex(0x2c3147), -480);
    // Where the sign-in address goes when no browser opens it; below the buttons shown.
    textNoBrowser = UiKit::Text(content, "TextNoBrowser", "", 24, Label::Alignment::UPPER_CENTER);
    // The Facebook button ends at -220 - 100 = -320, so the text starts 20 below it.
    UiKit::Place(&textNoBrowser->node(), {0.5f, 1}, {1000, 200}, {0, -340}, {0.5f, 1});
    textNoBrowser->richText = false;  // an address is shown as it is
    textNoBrowser->node().SetActive(false);
    buttonGoogle->onClick.AddListener([this] { GoogleClick(); });
    buttonFacebook->onClick.AddListener([this] { FacebookClick(); });
    buttonApple->onClick.AddListener([this] { AppleClick(); });
}

// A bridge that was not set counts as unsupported: Init hides its button and the click handler
// refuses.
bool LoginView::IsGoogleSupported() const { return googleSignInBridge && googleSignInBridge->IsSupported(); }
bool LoginView::IsAppleSupported() const { return appleSignInManager && appleSignInManager->IsSupported(); }

void LoginView::Init() {
    if (!ViewNode()) return;
    Build();
    UiKit::CaptionOf(buttonApple)->text = gameApp->GetI18n("index.game.popup.menu.settings.loginViaApple");
    UiKit::CaptionOf(buttonGoogle)->text = gameApp->GetI18n("index.game.popup.menu.settings.loginViaGoogle");
    UiKit::CaptionOf(buttonFacebook)->text = gameApp->GetI18n("index.game.popup.menu.settings.loginViaFacebook");
    buttonApple->node().SetActive(IsAppleSupported());
    buttonGoogle->node().SetActive(IsGoogleSupported());
    buttonFacebook->node().SetActive(true);
    buttonOther->node().SetActive(false);
}

void LoginView::WillAppear() {
    BasePopupView::WillAppear();
    gameApp->SetAudioState(IGameApp::AudioState::MainMenu);
    gameApp->PlayFeedback(IGameApp::Cue::Swipe);
    SetViewParams(gameApp->GetI18n("index.game.popup.menu.login.tab"), false);
    // An address left from an earlier attempt must not greet the player on the next visit.
    if (textNoBrowser) textNoBrowser->node().SetActive(false);
    SlideIn(TWEEN_SUBJECT, canvasGroup_);
}

void LoginView::WillDisappear() {
    BasePopupView::WillDisappear();
    SlideOut(TWEEN_SUBJECT, canvasGroup_);
}

void LoginView::GoogleClick() {
    // Tested again although Init hides the button, because this method is public and can be called
    // without it.
    if (!IsGoogleSupported()) {
        gameApp->PlayFeedback(IGameApp::Cue::Error);
        LOG.Info("Google sign in is not supported");
        return;
    }
    StartLogin(Provider::Google);
}

void LoginView::AppleClick() {
    if (!IsAppleSupported()) {
        gameApp->PlayFeedback(IGameApp::Cue::Error);
        LOG.Info("Apple sign in is not supported");
        return;
    }
    StartLogin(Provider::Apple);
}

void LoginView::FacebookClick() { StartLogin(Provider::Facebook); }

void LoginView::StartLogin(Provider provider) {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    PleaseWaitCapture capture = ShowPleaseWait(SIGN_IN_WAIT_SEC);
    // The member copy lets ShowSignInAddress release the wait; the posted task carries its own
    // copy for the completion.
    pleaseWait_ = capture;
    if (textNoBrowser) textNoBrowser->node().SetActive(false);
    scheduler->Post(
        [this, provider, capture]() mutable {
            // Tested when the task runs, SIGN_IN_DELAY_SEC after the tap, not when it is posted.
            if (!userManager) return;
            // The completion gets no result, so it asks the user manager whether someone is signed
            // in. Only that case plays the cue, but the badge is released either way.
            auto done = [this, capture]() mutable {
                if (userManager->IsSignedIn()) gameApp->PlayFeedback(IGameApp::Cue::Congrats);
                capture.Release();
            };
            switch (provider) {
                case Provider::Google: userManager->LoginGoogle(done); break;
                case Provider::Facebook: userManager->LoginFacebook(done); break;
                case Provider::Apple: userManager->LoginApple(done); break;
            }
        },
        SIGN_IN_DELAY_SEC);
}

void LoginView::ShowSignInAddress(const std::string& url, bool copied) {
    if (!textNoBrowser) return;
    // The text is built as lines: the explanation, the address, then the clipboard note if the
    // address was copied.
    std::string text = gameApp->GetI18n("index.game.popup.menu.login.noBrowser") + "\n" + url;
    if (copied) text += "\n" + gameApp->GetI18n("index.game.popup.menu.login.addressCopied");
    textNoBrowser->text = text;
    textNoBrowser->node().SetActive(true);
    // Nothing more is coming from a browser, so the badge goes now and leaves the address
    // readable.
    pleaseWait_.Release();
    gameApp->PlayFeedback(IGameApp::Cue::Error);
}

}  // namespace zq
