#pragma once
// ResultView: the panel over the finished round: caption, message, score, place and board
// texts, and the continue button back to the main menu. It fades in 2 s after it is told to
// appear, so the last moments of the round stay visible.
#include <cstdint>
#include <functional>
#include <optional>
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

    // How the round went, as far as the session was told; what it was not told stays unset
    // and its line is left out.
    struct Summary {
        enum class Cause { UNKNOWN, WORM, WORM_HEAD_ON, BORDER };
        Cause cause = Cause::UNKNOWN;
        std::string killerName;  // empty: the worm is not named
        std::optional<float> livedSec;
        std::optional<int> kills;
        std::optional<std::int64_t> coins;       // gained; signed in only
        std::optional<std::int32_t> experience;  // gained; signed in only
    };
    using Texts = std::function<std::string(const std::string& key)>;
    static std::string CauseLine(const Summary& summary, const Texts& texts);
    static std::string StatsLine(const Summary& summary, const Texts& texts);
    static std::string RewardLine(const Summary& summary, const Texts& texts);
    // "{0}" in `pattern` becomes `a`, "{1}" becomes `b`.
    static std::string Fill(std::string pattern, const std::string& a, const std::string& b = {});
    void SetSummary(const Summary& summary);
    void OnContinueClick();
    // A new round begins: a fade-in still pending from the last result never comes.
    void Reset();

    Label* messageText = nullptr;
    Label* scoreText = nullptr;
    Label* placeText = nullptr;
    Label* boardText = nullptr;
    Label* causeText = nullptr;
    Label* statsText = nullptr;
    Label* rewardText = nullptr;

private:
    void Build();

    IGameApp& gameApp;
    CanvasGroup* canvasGroup = nullptr;
    Label* captionText = nullptr;
    Button* continueButton = nullptr;
    TaskHandle pendingFadeIn_;
};

}  // namespace zq
