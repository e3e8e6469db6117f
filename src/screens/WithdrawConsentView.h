#pragma once
// WithdrawConsentView: asks the player to confirm withdrawing the consent that lets outside
// services use the player's data. Yes records the withdrawal (and tells the gateway for a
// signed-in player) and returns to the main menu; outside the consent region it only closes.
#include <functional>

#include "shell/BasePopupView.h"

namespace zq {

class Button;
class CanvasGroup;
class Label;

class WithdrawConsentView final : public BasePopupView {
public:
    static constexpr const char* TWEEN_SUBJECT = "a62e0f5d8b1c4937b4e2d09c6f3a185e";

    WithdrawConsentView() : BasePopupView("WithdrawConsentView", ViewType::INTERRUPTABLE) {}

    BaseView* mainMenuView = nullptr;
    // Runs after a withdrawal inside the consent region, so that the player can accept again
    // (the consent toaster); empty: nothing more.
    std::function<void()> onWithdrawn;

    Label* labelConsent = nullptr;
    Label* textConsent = nullptr;
    Button* buttonYes = nullptr;
    Button* buttonNo = nullptr;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;

    void YesClick();
    void NoClick();

private:
    CanvasGroup* canvasGroup_ = nullptr;
};

}  // namespace zq
