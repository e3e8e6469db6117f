/*
 * Shows a centred panel with a title and a description, and fades it in and out over 0.1 s. Init
 * creates the nodes and the CanvasGroup both fades work on, so it must run before the view
 * appears. Each method tests the view node first and leaves the visuals alone when there is none.
 */
#include "screens/RestrictedView.h"

#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/IGameApp.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"

namespace zq {
namespace {
constexpr const char* TWEEN_SUBJECT = "RestrictedView";
}  // namespace

void RestrictedView::Init() {
    Node* root = ViewNode();
    if (!root) return;
    canvasGroup = root->AddComponent<CanvasGroup>();
    Node* panel = root->CreateChild("Panel");
    UiKit::Place(panel, {0.5f, 0.5f}, {700, 320});
    UiKit::Panel(panel, "Back", UiKit::PanelColor())->raycastTarget = true;
    textTitle = UiKit::Text(panel, "TextTitle", gameApp.GetI18n("index.restriction.title"), 38);
    textTitle->bold = true;
    UiKit::Place(&textTitle->node(), {0.5f, 1}, {640, 70}, {0, -30});
    textDesc = UiKit::Text(panel, "TextDesc", gameApp.GetI18n("index.restriction.description"), 26,
                           Label::Alignment::UPPER_CENTER, UiKit::DimTextColor());
    UiKit::Place(&textDesc->node(), {0.5f, 1}, {620, 180}, {0, -110});
}

void RestrictedView::WillAppear() {
    BaseOverlayView::WillAppear();
    Node* node = ViewNode();
    if (!node) return;
    tweener->FadeIn(TWEEN_SUBJECT, canvasGroup, 0.1f);
    // An earlier fade-out may have left the node inactive, so it is switched on at each
    // appearance.
    node->SetActive(true);
}

void RestrictedView::WillDisappear() {
    BaseOverlayView::WillDisappear();
    Node* node = ViewNode();
    if (!node) return;
    // Deactivation is left to the callback, because a node switched off at once would show no
    // fade.
    tweener->FadeOut(TWEEN_SUBJECT, canvasGroup, 0.1f, nullptr, [node] { node->SetActive(false); });
}

}  // namespace zq
