/*
 * Runs the consent toaster: Bind fills in the texts and hides the accept button, WillAppear either
 * finishes at once or schedules the button's fade-in, and accepting records the consent and
 * finishes. The child names given in BuildTemplate are the keys Bind looks up, so both must change
 * together. The handle of the scheduled task is kept so that the destructor can stop it.
 */
#include "screens/ConsentAcceptanceToasterView.h"

#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "shell/IGameApp.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"

namespace zq {

Node* ConsentAcceptanceToasterView::BuildTemplate(Node& parent) {
    Node* card = NewTemplate(parent, "ConsentAcceptanceToasterTemplate", 470);
    Label* text = UiKit::Text(card, "TextConsent", "", 27, Label::Alignment::UPPER_CENTER);
    UiKit::Place(&text->node(), {0.5f, 1}, {680, 250}, {0, -36}, {0.5f, 1});
    // A bare caption that reads as a link.
    Button* link = UiKit::MakeButton(card, "LabelPrivacyPolicy", "", UiKit::Hex(0x000000, 0.0f), 25);
    UiKit::CaptionOf(link)->color = UiKit::Hex(0x7fb2ff);
    UiKit::Place(&link->node(), {0.5f, 0}, {520, 50}, {0, 130}, {0.5f, 0});
    Button* accept = UiKit::MakeButton(card, "ButtonAccept", "", UiKit::PlayColor());
    UiKit::Place(&accept->node(), {0.5f, 0}, {340, 78}, {0, 36}, {0.5f, 0});
    return card->Parent();
}

ConsentAcceptanceToasterView::~ConsentAcceptanceToasterView() {
    // The task captures this, so it must not fire once the view is gone.
    if (scheduler) scheduler->Stop(showButton_);
}

void ConsentAcceptanceToasterView::Bind() {
    textConsent_ = FindLabel("TextConsent");
    labelPrivacyPolicy_ = FindButton("LabelPrivacyPolicy");
    buttonAccept_ = FindButton("ButtonAccept");
    if (buttonAccept_) buttonAccept_->node().SetActive(false);
    if (gameApp) {
        if (textConsent_) textConsent_->text = gameApp->GetI18n("index.game.toaster.consent.text");
        if (labelPrivacyPolicy_)
            UiKit::CaptionOf(labelPrivacyPolicy_)->text = gameApp->GetI18n("index.game.toaster.consent.link");
        if (buttonAccept_) UiKit::CaptionOf(buttonAccept_)->text = gameApp->GetI18n("index.game.toaster.consent.iAccept");
    }
    OnClick(buttonAccept_, [this] {
        // The region is checked again here: outside it the button closes the toaster without
        // recording a consent.
        if (gameApp && gameApp->IsInEEA()) gameApp->SetConsentGiven(true, true);
        Finish();
    });
    OnClick(labelPrivacyPolicy_, [this] {
        if (gameApp) gameApp->OpenUrl(privacyPolicyUrl_);
    });
}

void ConsentAcceptanceToasterView::WillAppear() {
    // Without a gameApp the region cannot be known, so that case finishes too.
    if (!gameApp || !gameApp->IsInEEA() || gameApp->IsConsentGiven()) {
        Finish();
        return;
    }
    gameApp->PlayFeedback(IGameApp::Cue::Error);
    if (!scheduler || !tweener) return;
    showButton_ = scheduler->Post(
        [this] {
            // The tweener was checked before posting; the button is checked here because Bind may
            // not have found one.
            if (buttonAccept_) tweener->Fade(BUTTON_ACCEPT_SUBJECT, buttonAccept_, true, BUTTON_FADE_SEC);
        },
        BUTTON_DELAY_SEC);
}

}  // namespace zq
