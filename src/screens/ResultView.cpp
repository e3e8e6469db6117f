/*
 * Builds the result panel once in Init and refills its labels for each finished round. SetParams
 * comes first and SetSummary second, because SetParams blanks the cause, stats and reward lines.
 * WillAppear does not show the panel itself but posts a delayed task, whose handle Reset uses to
 * cancel it when a new round begins. The lines of the summary are composed by static functions
 * that get their translations through a passed-in lookup, so they need no view.
 */
#include "screens/ResultView.h"

#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/IGameApp.h"
#include "shell/Scheduler.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"
#include "shell/Utils.h"

namespace zq {

void ResultView::Build() {
    Node* root = ViewNode();
    canvasGroup = root->AddComponent<CanvasGroup>();
    Node* panel = root->CreateChild("Panel");
    UiKit::Place(panel, {0.5f, 0.5f}, {620, 560});
    UiKit::Panel(panel, "Back", UiKit::PanelColor())->raycastTarget = true;
    // Each entry names the member that receives its label, so one loop both creates and stores
    // them. Tops are measured down from the panel's upper edge and do not adjust themselves:
    // ScoreText ends at 132 + 90 = 222 and PlaceText starts at 228, so a taller line means moving
    // those below it.
    const struct {
        const char* name;
        Label** field;
        float size, top, height;
        std::uint32_t color;
    } rows[] = {
        {"CaptionText", &captionText, 40, 24, 56, 0xf2f4ff}, {"MessageText", &messageText, 24, 92, 36, 0x9aa3c7},
        {"ScoreText", &scoreText, 72, 132, 90, 0xffc93c},    {"PlaceText", &placeText, 32, 228, 44, 0xf2f4ff},
        {"BoardText", &boardText, 22, 274, 52, 0x9aa3c7},    {"CauseText", &causeText, 24, 336, 36, 0xf2f4ff},
        {"StatsText", &statsText, 22, 376, 32, 0x9aa3c7},    {"RewardText", &rewardText, 22, 412, 32, 0xffc93c},
    };
    for (const auto& row : rows) {
        Label* l = UiKit::Text(panel, row.name, "", row.size, Label::Alignment::MIDDLE_CENTER, UiKit::Hex(row.color));
        UiKit::Place(&l->node(), {0.5f, 1}, {560, row.height}, {0, -row.top});
        *row.field = l;
    }
    captionText->bold = true;
    scoreText->bold = true;
    continueButton = UiKit::MakeButton(panel, "ContinueButton", "", UiKit::PlayColor(), 28);
    UiKit::Place(&continueButton->node(), {0.5f, 0}, {300, 72}, {0, 28});
    continueButton->onClick.AddListener([this] { OnContinueClick(); });
}

// The labels exist from here on, so SetParams and SetSummary must not be called earlier.
void ResultView::Init() {
    if (!ViewNode()) return;
    Build();
    captionText->text = gameApp.GetI18n("index.game.result.title");
    UiKit::CaptionOf(continueButton)->text = gameApp.GetI18n("index.game.result.continue");
}

void ResultView::SetParams(const std::string& message, int score, const std::string& place, const std::string& board) {
    messageText->text = message;
    scoreText->text = std::to_string(score);
    placeText->text = place;
    boardText->text = board;
    // An empty summary blanks the three lines that would otherwise still show the previous round.
    SetSummary({});
}

std::string ResultView::Fill(std::string pattern, const std::string& a, const std::string& b) {
    for (const auto& [mark, value] : {std::pair<std::string, const std::string*>{"{0}", &a}, {"{1}", &b}}) {
        // All occurrences are replaced, and the search goes on behind the inserted value, so a
        // value that itself contains the mark cannot loop forever. "{0}-{0}" with "ab" becomes
        // "ab-ab". An empty value removes the mark.
        for (std::size_t at = pattern.find(mark); at != std::string::npos; at = pattern.find(mark, at + value->size()))
            pattern.replace(at, mark.size(), *value);
    }
    return pattern;
}

// Both worm causes share one branch: head-on or not picks the pair of texts, and the killer's name
// picks which of the two, so a nameless worm does not leave a gap in the sentence.
std::string ResultView::CauseLine(const Summary& summary, const Texts& texts) {
    switch (summary.cause) {
        case Summary::Cause::WORM:
        case Summary::Cause::WORM_HEAD_ON: {
            const bool headOn = summary.cause == Summary::Cause::WORM_HEAD_ON;
            if (summary.killerName.empty())
                return texts(headOn ? "index.game.result.cause.headOnUnnamed" : "index.game.result.cause.wormUnnamed");
            return Fill(texts(headOn ? "index.game.result.cause.headOn" : "index.game.result.cause.worm"), summary.killerName);
        }
        case Summary::Cause::BORDER: return texts("index.game.result.cause.border");
        // Leads to the empty string at the end, which leaves the line blank.
        case Summary::Cause::UNKNOWN: break;
    }
    return {};
}

std::string ResultView::StatsLine(const Summary& summary, const Texts& texts) {
    std::string line;
    // A negative time is treated like one that is not set. 125.7 seconds become 125 and read
    // "2:05"; the zero is put in by hand when the seconds have one digit.
    if (summary.livedSec && *summary.livedSec >= 0.0f) {
        const int total = static_cast<int>(*summary.livedSec);
        const std::string seconds = std::to_string(total % 60);
        line =
            Fill(texts("index.game.result.lived"), std::to_string(total / 60) + ":" + (seconds.size() < 2 ? "0" : "") + seconds);
    }
    // Zero kills are shown, as the test is whether a number was given, not what it is.
    if (summary.kills) {
        // The separator, a middle dot in UTF-8, is added just when the time came before it, so
        // kills alone do not start with a dot.
        if (!line.empty()) line += "  \xC2\xB7  ";
        line += Fill(texts("index.game.result.kills"), std::to_string(*summary.kills));
    }
    return line;
}

std::string ResultView::RewardLine(const Summary& summary, const Texts& texts) {
    std::string line;
    // A gain of zero is shown; a negative one is left out like an unset one. Coins and experience
    // are independent, and either can stand alone.
    if (summary.coins && *summary.coins >= 0)
        line = Fill(texts("index.game.result.coins"), Utils::SpaceSeparatedThousands(*summary.coins));
    if (summary.experience && *summary.experience >= 0) {
        if (!line.empty()) line += "  \xC2\xB7  ";
        line += Fill(texts("index.game.result.experience"), Utils::SpaceSeparatedThousands(*summary.experience));
    }
    return line;
}

void ResultView::SetSummary(const Summary& summary) {
    // Wraps the app's translation lookup in the form the static line builders take.
    const Texts texts = [this](const std::string& key) { return gameApp.GetI18n(key); };
    causeText->text = CauseLine(summary, texts);
    statsText->text = StatsLine(summary, texts);
    rewardText->text = RewardLine(summary, texts);
}

// Returns at once with the panel unchanged; it turns active when the posted task runs.
void ResultView::WillAppear() {
    Node* node = ViewNode();
    if (!node) return;
    // A WillDisappear within the 2 s does not cancel it; only the next round's Reset does.
    pendingFadeIn_ = scheduler->Post(
        [this, node] {
            tweener->FadeIn(TWEEN_SUBJECT, canvasGroup, 0.3f);
            node->SetActive(true);
        },
        2.0f);
}

void ResultView::WillDisappear() {
    Node* node = ViewNode();
    if (!node) return;
    // The node is switched off in the callback at the end of the fade, as switching it off here
    // would cut the fade short.
    tweener->FadeOut(TWEEN_SUBJECT, canvasGroup, 0.05f, nullptr, [node] { node->SetActive(false); });
}

// The pending task is stopped as well as the panel hidden: hiding alone would let the old result
// come up over the new round.
void ResultView::Reset() {
    scheduler->Stop(pendingFadeIn_);
    WillDisappear();
}

void ResultView::OnContinueClick() {
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    // Calling an empty std::function throws, so the button just clicks while no work is attached.
    if (onContinue) onContinue();
}

}  // namespace zq
