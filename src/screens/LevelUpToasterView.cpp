/*
 * Lays out a card with a star, a number, a caption and a button, then swells and shrinks the first
 * three as time passes. BuildTemplate names the nodes and Bind finds them again by those names, so
 * the two must change together. Configure fills in the number, and Step works out each scale from
 * the time alone.
 */
#include "screens/LevelUpToasterView.h"

#include <cmath>
#include <string>

#include "runtime/ui/Button.h"
#include "runtime/ui/Label.h"
#include "shell/IGameApp.h"
#include "shell/UiKit.h"

namespace zq {

Node* LevelUpToasterView::BuildTemplate(Node& parent) {
    Node* card = NewTemplate(parent, "LevelUpToasterTemplate", 460);
    Label* star = UiKit::Text(card, "StarImage", "\xE2\x98\x85", 190, Label::Alignment::MIDDLE_CENTER, UiKit::Hex(0xffc83d));
    UiKit::Place(&star->node(), {0.5f, 1}, {220, 200}, {0, -20}, {0.5f, 1});
    // Over the star, as a sibling: each pulses on its own.
    Label* value = UiKit::Text(card, "LabelValue", "", 56, Label::Alignment::MIDDLE_CENTER, UiKit::Hex(0x5a3b00));
    value->bold = true;
    UiKit::Place(&value->node(), {0.5f, 1}, {220, 200}, {0, -26}, {0.5f, 1});
    Label* caption = UiKit::Text(card, "LabelLevelUp", "", 40);
    caption->bold = true;
    UiKit::Place(&caption->node(), {0.5f, 1}, {660, 70}, {0, -235}, {0.5f, 1});
    Button* button = UiKit::MakeButton(card, "ButtonContinue", "", UiKit::PlayColor());
    UiKit::Place(&button->node(), {0.5f, 0}, {320, 78}, {0, 36}, {0.5f, 0});
    // The caller receives the card's parent, not the card itself.
    return card->Parent();
}

void LevelUpToasterView::Bind() {
    starImage_ = FindNode("StarImage");
    labelValue_ = FindLabel("LabelValue");
    labelLevelUp_ = FindLabel("LabelLevelUp");
    buttonContinue_ = FindButton("ButtonContinue");
    // Without an app both captions stay empty, as the template left them.
    if (gameApp) {
        if (labelLevelUp_) labelLevelUp_->text = gameApp->GetI18n("index.game.toaster.levelup");
        if (buttonContinue_) UiKit::CaptionOf(buttonContinue_)->text = gameApp->GetI18n("index.game.toaster.continue");
    }
    OnClick(buttonContinue_, [this] { Finish(); });
}

// Needs Bind first: with no label found yet, the level is dropped and not kept for later.
void LevelUpToasterView::Configure(std::int32_t level) {
    if (labelValue_) labelValue_->text = std::to_string(level);
}

void LevelUpToasterView::WillAppear() {
    if (gameApp) gameApp->PlayFeedback(IGameApp::Cue::LevelUp);
}

// The three scales share a period of about 2.1 s (2π / 3) but start apart: at t = 0 the star is at
// its largest, 1.05, the number at 1.0 and the caption at its smallest, 0.9.
void LevelUpToasterView::Step(float t) {
    constexpr float PI = 3.14159265f;
    const float star = 1.0f + 0.05f * std::cos(3.0f * t);
    const float value = 1.0f + 0.05f * std::cos(3.0f * t + PI / 2);
    const float caption = 1.0f + 0.1f * std::cos(3.0f * t + PI);
    if (starImage_) starImage_->localScale = {star, star, star};
    if (labelValue_) labelValue_->node().localScale = {value, value, value};
    if (labelLevelUp_) labelLevelUp_->node().localScale = {caption, caption, caption};
}

}  // namespace zq
