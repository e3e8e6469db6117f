/*
 * Builds a warning card with a caption, a message and a retry button, and animates the whole
 * overlay in and out. Init creates the widgets and must run before the first appearance, since the
 * fades use the canvas group made there. The button only forwards to ContinueClick, which each
 * subclass supplies.
 */
#include "screens/BaseErrorView.h"

#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/IGameApp.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"

namespace zq {

BaseErrorView::BaseErrorView(std::string name, IGameApp& app, AssetsManager& manager, std::string messageKey,
                             std::string tweenSubject)
    : BaseOverlayView(std::move(name), ViewType::STATIONARY),
      gameApp(app),
      assetsManager(manager),
      messageKey_(std::move(messageKey)),
      tweenSubject_(std::move(tweenSubject)) {}

void BaseErrorView::Init() {
    Node* root = ViewNode();
    // Without a view node nothing is built and the widget pointers stay null; the appear and
    // disappear steps make the same check before using them.
    if (!root) return;
    canvasGroup = root->AddComponent<CanvasGroup>();
    Node* panel = root->CreateChild("Panel");
    UiKit::Place(panel, {0.5f, 0.5f}, {640, 340});
    UiKit::Panel(panel, "Back", UiKit::PanelColor())->raycastTarget = true;
    Node* stripe = panel->CreateChild("Stripe");
    UiKit::Place(stripe, {0.5f, 1}, {640, 10}, {0, 0});
    stripe->AddComponent<Image>()->color = UiKit::WarnColor();
    labelCaption = UiKit::Text(panel, "LabelCaption", gameApp.GetI18n("index.game.toaster.warning"), 38);
    labelCaption->bold = true;
    labelCaption->color = UiKit::WarnColor();
    UiKit::Place(&labelCaption->node(), {0.5f, 1}, {580, 60}, {0, -30});
    textMessage = UiKit::Text(panel, "TextMessage", gameApp.GetI18n(messageKey_), 26);
    UiKit::Place(&textMessage->node(), {0.5f, 1}, {560, 110}, {0, -96});
    buttonContinue = UiKit::MakeButton(panel, "ButtonContinue", gameApp.GetI18n("index.game.toaster.retry"),
                                       UiKit::AccentColor(), 28);
    UiKit::Place(&buttonContinue->node(), {0.5f, 0}, {280, 72}, {0, 30});
    buttonContinue->onClick.AddListener([this] { ContinueClick(); });
}

void BaseErrorView::WillAppear() {
    BaseOverlayView::WillAppear();
    gameApp.SetAudioState(IGameApp::AudioState::MainMenu);
    // The music state and error cue come before the node check, so they take effect even without a
    // node.
    gameApp.PlayFeedback(IGameApp::Cue::Error);
    Node* node = ViewNode();
    if (!node) return;
    // The overlay settles to normal size from wherever the last scale tween left it, which is 1.1
    // after a completed disappearance.
    tweener->LocalScale(tweenSubject_, node, {1, 1, 1}, 0.2f);
    tweener->FadeIn(tweenSubject_, canvasGroup, 0.2f);
    node->SetActive(true);
}

void BaseErrorView::WillDisappear() {
    BaseOverlayView::WillDisappear();
    Node* node = ViewNode();
    if (!node) return;
    tweener->LocalScale(tweenSubject_, node, {1.1f, 1.1f, 1}, 0.2f);
    // Deactivation waits for the callback, so the card stays visible while it grows and fades. The
    // lambda captures the node pointer, not the view.
    tweener->FadeOut(tweenSubject_, canvasGroup, 0.2f, nullptr, [node] { node->SetActive(false); });
}

}  // namespace zq
