/*
 * Drives what popups share: the frame that follows their appear and disappear calls, its caption
 * and coins panel, the please-wait badge and the slide motion. ShowPleaseWait records a number in
 * this popup's set, and both the returned capture and a scheduled task lead to ReleasePleaseWait,
 * which fades the badge once the set is empty.
 */
#include "shell/BasePopupView.h"

#include <random>

#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/PopupContainerView.h"
#include "shell/Scheduler.h"
#include "shell/Tweener.h"
#include "shell/Utils.h"

namespace zq {

void BasePopupView::PleaseWaitCapture::Release() {
    if (parent_) parent_->ReleasePleaseWait(number_);
}

void BasePopupView::WillAppear() {
    if (popupContainerView) popupContainerView->WillAppear();
}

void BasePopupView::WillDisappear() {
    if (popupContainerView) popupContainerView->WillDisappear();
}

void BasePopupView::SetViewParams(const std::string& caption, bool showCoinsPanel) {
    if (!popupContainerView) return;
    if (popupContainerView->textCaption) popupContainerView->textCaption->text = caption;
    if (popupContainerView->panelCoins) popupContainerView->panelCoins->SetActive(showCoinsPanel);
}

BasePopupView::PleaseWaitCapture BasePopupView::ShowPleaseWait(float autoReleaseAfterSeconds) {
    // Numbers are never negative. A default-made capture also holds 0, but its null parent makes
    // Release do nothing.
    std::uniform_int_distribution<std::int32_t> draw(0, 2147483646);
    const std::int32_t number = draw(Utils::RANDOM());
    pleaseWaitCapturedBy.insert(number);
    if (popupContainerView && popupContainerView->pleaseWaitBadge) {
        // Activated before the fade, since an earlier release leaves the node inactive.
        popupContainerView->pleaseWaitBadge->node().SetActive(true);
        tweener->FadeIn("please_wait", popupContainerView->pleaseWaitBadge, 0.1f);
    }
    scheduler->Post([this, number] { ReleasePleaseWait(number); }, autoReleaseAfterSeconds);
    return PleaseWaitCapture(this, number);
}

void BasePopupView::ReleasePleaseWait(std::int32_t number) {
    // Erasing a number that is already gone changes nothing, as when the timer fires after a
    // manual Release.
    pleaseWaitCapturedBy.erase(number);
    if (!pleaseWaitCapturedBy.empty()) return;
    if (!popupContainerView || !popupContainerView->pleaseWaitBadge) return;
    CanvasGroup* badge = popupContainerView->pleaseWaitBadge;
    Node* node = &badge->node();
    tweener->FadeOut("please_wait", badge, 0.1f, nullptr, [node] { node->SetActive(false); });
}

void BasePopupView::SlideIn(const std::string& subject, CanvasGroup* group) {
    Node* node = ViewNode();
    if (!node) return;
    // Offsets from where the layout puts the view: its parent's origin may be a corner.
    const Vector2 rest = node->Rect().AnchorReference();
    // With rest.x = 100 the view starts at -400 and moves to 100.
    node->SetLocalPosition({rest.x - 500, rest.y, 0});
    tweener->LocalPosition(subject, node, {rest.x, rest.y, 0}, 0.2f);
    if (group) tweener->FadeIn(subject, group, 0.2f);
    node->SetActive(true);
}

void BasePopupView::SlideOut(const std::string& subject, CanvasGroup* group) {
    Node* node = ViewNode();
    if (!node) return;
    const Vector2 rest = node->Rect().AnchorReference();
    node->SetLocalPosition({rest.x, rest.y, 0});
    tweener->LocalPosition(subject, node, {rest.x + 500, rest.y, 0}, 0.2f);
    // With a group, switching the node off is left to the fade's callback; without one it happens
    // at once.
    if (group) tweener->FadeOut(subject, group, 0.2f, nullptr, [node] { node->SetActive(false); });
    else node->SetActive(false);
}

}  // namespace zq
