/*
 * Builds and drives the coin reward toaster. BuildTemplate lays out a node tree, and Bind later
 * finds the coin, the amount label and the button in it by name, so the name strings in both
 * methods must match. Configure writes into the label that Bind found, so it has to run after
 * Bind; before that it does nothing. Step rescales the coin and the amount purely from the time it
 * is given.
 */
#include "screens/CoinsToasterView.h"

#include <cmath>

#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "shell/IGameApp.h"
#include "shell/UiKit.h"
#include "shell/Utils.h"

namespace zq {

Node* CoinsToasterView::BuildTemplate(Node& parent) {
    Node* card = NewTemplate(parent, "CoinsToasterTemplate", 420);
    Node* coin = card->CreateChild("CoinImage");
    UiKit::Place(coin, {0.5f, 1}, {150, 150}, {0, -40}, {0.5f, 1});
    Image* rim = coin->AddComponent<Image>();
    rim->sprite = UiKit::CircleSprite();
    rim->color = UiKit::Hex(0xf5b800);
    Node* face = coin->CreateChild("Face");
    UiKit::Place(face, {0.5f, 0.5f}, {112, 112});
    Image* faceImage = face->AddComponent<Image>();
    faceImage->sprite = UiKit::CircleSprite();
    faceImage->color = UiKit::Hex(0xffd84a);
    Label* mark = UiKit::Text(face, "Mark", "\xE2\x98\x85", 64, Label::Alignment::MIDDLE_CENTER, UiKit::Hex(0xc98a00));
    mark->node().Rect().SetStretch();
    Label* value = UiKit::Text(card, "LabelValue", "", 56);
    value->bold = true;
    UiKit::Place(&value->node(), {0.5f, 1}, {640, 80}, {0, -210}, {0.5f, 1});
    Button* button = UiKit::MakeButton(card, "ButtonContinue", "", UiKit::PlayColor());
    UiKit::Place(&button->node(), {0.5f, 0}, {320, 78}, {0, 36}, {0.5f, 0});
    // The caller gets the card's parent node, not the card that NewTemplate returned.
    return card->Parent();
}

void CoinsToasterView::Bind() {
    coinImage_ = FindNode("CoinImage");
    labelValue_ = FindLabel("LabelValue");
    buttonContinue_ = FindButton("ButtonContinue");
    if (buttonContinue_ && gameApp) UiKit::CaptionOf(buttonContinue_)->text = gameApp->GetI18n("index.game.toaster.continue");
    OnClick(buttonContinue_, [this] { Finish(); });
}

void CoinsToasterView::Configure(std::int32_t coins) {
    if (labelValue_) labelValue_->text = "+ " + Utils::SpaceSeparatedThousands(coins);
}

void CoinsToasterView::WillAppear() {
    if (gameApp) gameApp->PlayFeedback(IGameApp::Cue::CoinsReward);
}

void CoinsToasterView::Step(float t) {
    constexpr float HALF_PI = 1.5707963f;
    const float coin = 1.0f + 0.05f * std::cos(3.0f * t);
    // The quarter-turn offset keeps the amount out of step with the coin: at t = 0 the coin is at
    // its peak of 1.05 while the amount passes 1.0 on its way down. Both repeat about every 2.1 s.
    const float value = 1.0f + 0.1f * std::cos(3.0f * t + HALF_PI);
    if (coinImage_) coinImage_->localScale = {coin, coin, coin};
    if (labelValue_) labelValue_->node().localScale = {value, value, value};
}

}  // namespace zq
