#pragma once
// DeleteAccountView: asks the signed-in player to confirm deleting the account. The yes button
// stays hidden behind a ten-second countdown that restarts on every visit; yes starts the
// deletion at the gateway and signs out at once, no goes back.
#include <string>
#include <vector>

#include "shell/BasePopupView.h"
#include "shell/Scheduler.h"

namespace zq {

class Button;
class CanvasGroup;
class Label;
class UserManager;

class DeleteAccountView final : public BasePopupView {
public:
    static constexpr const char* TWEEN_SUBJECT = "5d0a7f1e93c24b6f8e41a2c7b90d36f4";
    static constexpr int COUNTDOWN_SECONDS = 10;

    DeleteAccountView() : BasePopupView("DeleteAccountView", ViewType::INTERRUPTABLE) {}

    UserManager* userManager = nullptr;

    Label* textQuestion = nullptr;
    Label* textDesc = nullptr;
    Label* textWarning = nullptr;
    Button* buttonYes = nullptr;
    Button* buttonNo = nullptr;
    CanvasGroup* labelTimer = nullptr;
    Label* textTimer = nullptr;
    std::vector<TaskHandle> countdownTasks;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;

    void YesClick();
    void NoClick();
    // The countdown of this visit has run out (the yes button may act).
    bool IsCountdownOver() const { return countdownOver_; }

    static std::string TimerText(int secondsLeft);

private:
    void Build();
    void StartCountdown();

    CanvasGroup* canvasGroup_ = nullptr;
    bool countdownOver_ = false;
};

}  // namespace zq
