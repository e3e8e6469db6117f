#pragma once
// BaseOverlayView: a menu-like screen shown over the shared backdrop. Subclasses call the base
// WillAppear/WillDisappear first (the backdrop comes and goes with them), then animate.
#include "shell/BaseView.h"

namespace zq {

class OverlayContainerView;

class BaseOverlayView : public BaseView {
public:
    using BaseView::BaseView;

    OverlayContainerView* overlayContainerView = nullptr;

    void WillAppear() override;
    void WillDisappear() override;
};

}  // namespace zq
