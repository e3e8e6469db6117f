#pragma once
// RestrictedView: the gateway refuses this player (code 1460). It has no way out: it stays
// until the program is restarted.
#include "shell/BaseOverlayView.h"

namespace zq {

class CanvasGroup;
class IGameApp;
class Label;

class RestrictedView final : public BaseOverlayView {
public:
    explicit RestrictedView(IGameApp& gameApp) : BaseOverlayView("RestrictedView", ViewType::STATIONARY), gameApp(gameApp) {}

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;

private:
    IGameApp& gameApp;
    CanvasGroup* canvasGroup = nullptr;
    Label* textTitle = nullptr;
    Label* textDesc = nullptr;
};

}  // namespace zq
