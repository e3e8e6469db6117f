#pragma once
// PopupContainerView: the frame every popup screen sits in: caption, back button, coin balance
// and the please-wait badge. It brings the backdrop along (it is an overlay itself).
#include <string>

#include "shell/BaseOverlayView.h"

namespace zq {

class CanvasGroup;
class IGameApp;
class Label;
class Node;

class PopupContainerView final : public BaseOverlayView {
public:
    static constexpr const char* TWEEN_SUBJECT = "dcb9809cd06b8d1c15e374974b662033";

    PopupContainerView() : BaseOverlayView("PopupContainerView", ViewType::STATIONARY) {}

    IGameApp* gameApp = nullptr;
    CanvasGroup* canvasGroup = nullptr;
    CanvasGroup* pleaseWaitBadge = nullptr;
    Label* pleaseWaitText = nullptr;
    Label* textCaption = nullptr;
    Node* panelCoins = nullptr;
    Label* textCoinsCount = nullptr;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;
    // The frame's back button.
    void BackButton();
    // The coin balance as shown (the scene's user-updated listener writes it).
    void SetCoinsText(const std::string& text);

private:
    void Build();
};

}  // namespace zq
