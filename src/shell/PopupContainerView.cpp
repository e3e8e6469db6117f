/*
 * Builds a popup frame out of UiKit pieces, unless the scene has supplied one, and fades and
 * scales it as popups come and go. Init must run before the transitions, because it fills the
 * canvasGroup they animate. Each transition calls the base class first, even when there is no node
 * to animate. A tap on the back button goes through BackButton to the scenes manager, which picks
 * the next view.
 */
#include "shell/PopupContainerView.h"

#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/IGameApp.h"
#include "shell/ScenesManager.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"

namespace zq {

void PopupContainerView::Build() {
    Node* root = ViewNode();
    // The group is looked up ahead of the early return below, because Init sets its alpha even
    // when the scene built the frame.
    canvasGroup = root->GetComponent<CanvasGroup>();
    if (!canvasGroup) canvasGroup = root->AddComponent<CanvasGroup>();
    // A preset textCaption stands for the whole frame. Whoever sets it must set pleaseWaitText as
    // well, since Init writes to that label whenever there is a gameApp.
    if (textCaption) return;  // built by the scene already
    Node* frame = root->CreateChild("Frame");
    frame->Rect().SetStretch(60, 40, 60, 40);
    UiKit::Panel(frame, "Panel", UiKit::PanelColor())->raycastTarget = true;  // taps stop at the frame

    Button* back = UiKit::MakeButton(frame, "ButtonBack", "<", UiKit::Hex(0x2c3147), 34);
    UiKit::Place(&back->node(), {0, 1}, {72, 64}, {20, -16});
    // The listener keeps a raw this, so the view has to outlive the button.
    back->onClick.AddListener([this] { BackButton(); });

    textCaption = UiKit::Text(frame, "Caption", "", 34, Label::Alignment::MIDDLE_LEFT);
    textCaption->bold = true;
    UiKit::Place(&textCaption->node(), {0, 1}, {700, 64}, {112, -16});

    panelCoins = frame->CreateChild("PanelCoins");
    UiKit::Place(panelCoins, {1, 1}, {220, 56}, {-20, -20});
    UiKit::Panel(panelCoins, "Back", UiKit::Hex(0x2c3147))->raycastTarget = false;
    Node* coin = panelCoins->CreateChild("Coin");
    UiKit::Place(coin, {0, 0.5f}, {36, 36}, {12, 0}, {0, 0.5f});
    auto* coinImage = coin->AddComponent<Image>();
    coinImage->sprite = UiKit::CircleSprite();
    coinImage->color = UiKit::Hex(0xffc93c);
    coinImage->raycastTarget = false;
    textCoinsCount = UiKit::Text(panelCoins, "Coins", "0", 26, Label::Alignment::MIDDLE_RIGHT);
    textCoinsCount->node().Rect().SetStretch(56, 0, 16, 0);

    Node* badge = root->CreateChild("PleaseWait");
    UiKit::Place(badge, {0.5f, 0.5f}, {420, 110});
    UiKit::Panel(badge, "Back", UiKit::Hex(0x0f111a, 0.92f));  // a raycast target: blocks taps while waiting
    pleaseWaitBadge = badge->AddComponent<CanvasGroup>();
    pleaseWaitText = UiKit::Text(badge, "Text", "", 28);
    badge->SetActive(false);
    pleaseWaitBadge->alpha = 0.0f;
}

void PopupContainerView::Init() {
    if (!ViewNode()) return;
    Build();
    // Hidden until a popup brings it along.
    canvasGroup->alpha = 0.0f;
    ViewNode()->SetActive(false);
    if (gameApp) pleaseWaitText->text = gameApp->GetI18n("index.game.popup.menu.store.pleaseWait");
}

void PopupContainerView::WillAppear() {
    BaseOverlayView::WillAppear();
    Node* node = ViewNode();
    if (!node) return;
    tweener->LocalScale(TWEEN_SUBJECT, node, {1, 1, 1}, 0.2f);
    tweener->FadeIn(TWEEN_SUBJECT, canvasGroup, 0.2f);
    node->SetActive(true);
}

void PopupContainerView::WillDisappear() {
    BaseOverlayView::WillDisappear();
    Node* node = ViewNode();
    if (!node) return;
    // The frame grows to 1.1 while it fades out, so the next WillAppear shrinks it from 1.1 back
    // to 1.
    tweener->LocalScale(TWEEN_SUBJECT, node, {1.1f, 1.1f, 1}, 0.2f);
    tweener->FadeOut(TWEEN_SUBJECT, canvasGroup, 0.2f, nullptr, [node] { node->SetActive(false); });
}

void PopupContainerView::BackButton() {
    if (gameApp) gameApp->PlayFeedback(IGameApp::Cue::Click);
    if (scenesManager) scenesManager->Back();
}

void PopupContainerView::SetCoinsText(const std::string& text) {
    if (textCoinsCount) textCoinsCount->text = text;
}

}  // namespace zq
