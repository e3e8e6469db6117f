#pragma once
// ResultView: the panel over the finished round: caption, message, score, place and board
// texts, and the continue button back to the main menu. It fades in 2 s after it is told to
// appear, so the last moments of the round stay visible.
#include <functional>
#include <string>

#include "shell/BaseView.h"
#include "shell/Scheduler.h"

namespace zq {

class Button;
class CanvasGroup;
class IGameApp;
class Label;

class ResultView final : public BaseView {
public:
    static constexpr const char* TWEEN_SUBJECT = "h89h748gfh80sft32ds";

    explicit ResultView(IGameApp& gameApp) : BaseView("ResultView", ViewType::STATIONARY), gameApp(gameApp) {}

    // The continue button's work beyond the click cue: main menu, rating request, world cleanup.
    std::function<void()> onContinue;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;
    void SetParams(const std::string& message, int score, const std::string& place, const std::string& board);
    void OnContinueClick();
    // A new round begins: a fade-in still pending from the last result never comes.
    void Reset();

    Label* messageText = nullptr;
    Label* scoreText = nullptr;
    Label* placeText = nullptr;
    Label* boardText = nullptr;

private:
    void Build();

    IGameApp& gameApp;
    CanvasGroup* canvasGroup = nullptr;
    Label* captionText = nullptr;
    Button* continueButton = nullptr;
    TaskHandle pendingFadeIn_;
};

}  // namespace zq
