/*
 * Passes a view's appear and disappear calls on to the shared backdrop, when one is assigned.
 */
#include "shell/BaseOverlayView.h"

#include "shell/OverlayContainerView.h"

namespace zq {

void BaseOverlayView::WillAppear() {
    if (overlayContainerView) overlayContainerView->WillAppear();
}

void BaseOverlayView::WillDisappear() {
    if (overlayContainerView) overlayContainerView->WillDisappear();
}

}  // namespace zq
