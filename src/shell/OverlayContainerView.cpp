/*
 * Fades one canvas group in and out and switches its node on and off with it, so a hidden backdrop
 * is both transparent and inactive.
 */
#include "shell/OverlayContainerView.h"

#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Node.h"
#include "shell/Tweener.h"

namespace zq {

void OverlayContainerView::Init() {
    if (ViewNode() && !canvasGroup) {
        canvasGroup = ViewNode()->GetComponent<CanvasGroup>();
        if (!canvasGroup) canvasGroup = ViewNode()->AddComponent<CanvasGroup>();
    }
    // Hidden until a view brings it along.
    if (canvasGroup) canvasGroup->alpha = 0.0f;
    if (ViewNode()) ViewNode()->SetActive(false);
}

void OverlayContainerView::WillAppear() {
    if (backgroundFadeIn) backgroundFadeIn();
    if (!ViewNode()) return;
    tweener->FadeIn(TWEEN_SUBJECT, canvasGroup, 0.1f);
    ViewNode()->SetActive(true);
}

void OverlayContainerView::WillDisappear() {
    if (!ViewNode()) return;
    Node* node = ViewNode();
    // Switching the node off before the fade has run would cut it short. The lambda holds a raw
    // pointer, so the node must outlive the tween.
    tweener->FadeOut(TWEEN_SUBJECT, canvasGroup, 0.1f, nullptr, [node] { node->SetActive(false); });
}

}  // namespace zq
