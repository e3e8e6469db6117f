/*
 * Builds the confirmation popup, slides its content in and out with the popup's appearance, and
 * routes both buttons. Every widget hangs under one content node whose canvas group is handed to
 * the slide calls. Both answers leave through the scenes manager, but only Yes, inside the consent
 * region and with a menu view set, changes the consent.
 */
#include "screens/WithdrawConsentView.h"

#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/IGameApp.h"
#include "shell/ScenesManager.h"
#include "shell/UiKit.h"

namespace zq {

void WithdrawConsentView::Init() {
    // Without a view node nothing is built, and the widget pointers and canvasGroup_ stay null.
    if (!ViewNode()) return;
    Node* content = ViewNode()->CreateChild("Content");
    content->Rect().SetStretch(80, 60, 80, 140);
    canvasGroup_ = content->AddComponent<CanvasGroup>();
    labelConsent = UiKit::Text(content, "LabelConsent", gameApp->GetI18n("index.game.popup.menu.consent.withdraw.question"), 40);
    labelConsent->bold = true;
    UiKit::Place(&labelConsent->node(), {0.5f, 1}, {1000, 56}, {0, -40});
    textConsent = UiKit::Text(content, "TextConsent", gameApp->GetI18n("index.game.popup.menu.consent.withdraw.text"), 26,
                              Label::Alignment::UPPER_CENTER, UiKit::DimTextColor());
    UiKit::Place(&textConsent->node(), {0.5f, 1}, {900, 150}, {0, -120});
    buttonNo = UiKit::MakeButton(content, "ButtonNo", gameApp->GetI18n("index.game.popup.menu.consent.withdraw.no"),
                                 UiKit::AccentColor(), 28);
    UiKit::Place(&buttonNo->node(), {0.5f, 0}, {420, 80}, {-240, 30});
    buttonNo->onClick.AddListener([this] { NoClick(); });
    buttonYes = UiKit::MakeButton(content, "ButtonYes", gameApp->GetI18n("index.game.popup.menu.consent.withdraw.yes"),
                                  UiKit::WarnColor(), 28);
    // Both buttons are 420 wide and their offsets of -240 and 240 lie 480 apart, which leaves a
    // gap of 60.
    UiKit::Place(&buttonYes->node(), {0.5f, 0}, {420, 80}, {240, 30});
    buttonYes->onClick.AddListener([this] { YesClick(); });
}

void WithdrawConsentView::WillAppear() {
    BasePopupView::WillAppear();
    gameApp->SetAudioState(IGameApp::AudioState::MainMenu);
    gameApp->PlayFeedback(IGameApp::Cue::Swipe);
    SetViewParams(gameApp->GetI18n("index.game.popup.menu.consent.tab"), false);
    SlideIn(TWEEN_SUBJECT, canvasGroup_);
}

void WithdrawConsentView::WillDisappear() {
    BasePopupView::WillDisappear();
    SlideOut(TWEEN_SUBJECT, canvasGroup_);
}

void WithdrawConsentView::YesClick() {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    // Outside the region, or with no menu view to return to, Yes acts like No: the consent stays
    // as it is and onWithdrawn does not run.
    if (!gameApp->IsInEEA() || !mainMenuView) {
        scenesManager->Back();
        return;
    }
    // The scene change comes first, so anything onWithdrawn shows is requested after the move to
    // the menu.
    scenesManager->SetScene(mainMenuView);
    gameApp->SetConsentGiven(false, true);
    if (onWithdrawn) onWithdrawn();
}

void WithdrawConsentView::NoClick() {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    scenesManager->Back();
}

}  // namespace zq
