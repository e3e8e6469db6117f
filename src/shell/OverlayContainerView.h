#pragma once
// OverlayContainerView: the backdrop behind overlay and popup views. It comes and goes with
// them; when it appears it also fades in the menu background (set by the scene).
#include <functional>

#include "shell/BaseView.h"

namespace zq {

class CanvasGroup;

class OverlayContainerView final : public BaseView {
public:
    static constexpr const char* TWEEN_SUBJECT = "aefb1149a16bbd3429c2656b3fcc1442";

    OverlayContainerView() : BaseView("OverlayContainerView", ViewType::STATIONARY) {}

    CanvasGroup* canvasGroup = nullptr;
    // BackgroundView.FadeIn of the scene; empty when there is no menu background.
    std::function<void()> backgroundFadeIn;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;
};

}  // namespace zq
