/*
 * Builds the result panel once, then reuses it for each round. Init creates the labels and the
 * button, SetParams fills in the round's texts, and WillAppear posts a delayed fade-in whose
 * handle is kept in pendingFadeIn_. Reset uses that handle to cancel the fade-in and then hides
 * the panel.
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

namespace zq {

void ResultView::Build() {
    Node* root = ViewNode();
    canvasGroup = root->AddComponent<CanvasGroup>();
    Node* panel = root->CreateChild("Panel");
    UiKit::Place(panel, {0.5f, 0.5f}, {620, 460});
    UiKit::Panel(panel, "Back", UiKit::PanelColor())->raycastTarget = true;
    // Each row points at the member that receives its label, and top is measured downwards from
    // the panel's upper edge. ScoreText, for example, takes 132 to 222 and PlaceText starts at
    // 228, so a change in one height means moving the rows below it.
    const struct {
        const char* name;
        Label** field;
        float size, top, height;
        std::uint32_t color;
    } rows[] = {
        {"CaptionText", &captionText, 40, 24, 56, 0xf2f4ff},
        {"MessageText", &messageText, 24, 92, 36, 0x9aa3c7},
        {"ScoreText", &scoreText, 72, 132, 90, 0xffc93c},
        {"PlaceText", &placeText, 32, 228, 44, 0xf2f4ff},
        {"BoardText", &boardText, 22, 274, 52, 0x9aa3c7},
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

void ResultView::Init() {
    if (!ViewNode()) return;
    // The texts set next are written into labels and a button that exist only after Build.
    Build();
    captionText->text = gameApp.GetI18n("index.game.result.title");
    UiKit::CaptionOf(continueButton)->text = gameApp.GetI18n("index.game.result.continue");
}

// Writes straight into the labels, so Init must have built them first. It does not show the panel;
// that is left to WillAppear.
void ResultView::SetParams(const std::string& message, int score, const std::string& place, const std::string& board) {
    messageText->text = message;
    scoreText->text = std::to_string(score);
    placeText->text = place;
    boardText->text = board;
}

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
    tweener->FadeOut(TWEEN_SUBJECT, canvasGroup, 0.05f, nullptr, [node] { node->SetActive(false); });
}

void ResultView::Reset() {
    // The pending task is stopped before the fade-out, otherwise it could bring the old result
    // back during the new round.
    scheduler->Stop(pendingFadeIn_);
    WillDisappear();
}

// The click cue plays even when no onContinue is set. Hiding the panel is not done here.
void ResultView::OnContinueClick() {
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    if (onContinue) onContinue();
}

}  // namespace zq
