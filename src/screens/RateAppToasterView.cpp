/*
 * Builds the rating card and wires its three buttons. BuildTemplate is static and creates the
 * nodes with empty captions; Bind then finds them by name on an instance, fills in the translated
 * texts and attaches the click handlers. The names used in the two methods must therefore stay the
 * same. Two buttons write the same stored flag before closing, while the third closes and stores
 * nothing.
 */
#include "screens/RateAppToasterView.h"

#include "runtime/ui/Button.h"
#include "runtime/ui/Label.h"
#include "shell/IGameApp.h"
#include "shell/UiKit.h"
#include "shell/ZQPrefsStorage.h"

namespace zq {

Node* RateAppToasterView::BuildTemplate(Node& parent) {
    Node* card = NewTemplate(parent, "RateAppToasterTemplate", 420);
    Label* stars = UiKit::Text(card, "Stars", "\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85", 64,
                               Label::Alignment::MIDDLE_CENTER, UiKit::Hex(0xffc83d));
    UiKit::Place(&stars->node(), {0.5f, 1}, {600, 90}, {0, -28}, {0.5f, 1});
    Label* text = UiKit::Text(card, "RateText", "", 30);
    UiKit::Place(&text->node(), {0.5f, 1}, {680, 140}, {0, -120}, {0.5f, 1});
    const float width = 220, gap = 16;
    Button* dont = UiKit::MakeButton(card, "ButtonDont", "", UiKit::Hex(0x4a5172), 22);
    // The offset is 220 + 16 = 236, so the buttons stand at x = -236, 0 and 236 and the row is 692
    // wide.
    UiKit::Place(&dont->node(), {0.5f, 0}, {width, 74}, {-(width + gap), 36}, {0.5f, 0});
    Button* later = UiKit::MakeButton(card, "ButtonLater", "", UiKit::AccentColor(), 22);
    UiKit::Place(&later->node(), {0.5f, 0}, {width, 74}, {0, 36}, {0.5f, 0});
    Button* now = UiKit::MakeButton(card, "ButtonRateNow", "", UiKit::PlayColor(), 22);
    UiKit::Place(&now->node(), {0.5f, 0}, {width, 74}, {width + gap, 36}, {0.5f, 0});
    // NewTemplate hands back the inner card, but the caller gets the node above it.
    return card->Parent();
}

void RateAppToasterView::Bind() {
    rateText_ = FindLabel("RateText");
    buttonDont_ = FindButton("ButtonDont");
    buttonLater_ = FindButton("ButtonLater");
    buttonRateNow_ = FindButton("ButtonRateNow");
    // Without a gameApp the texts stay empty, yet the click handlers below are still attached.
    if (gameApp) {
        if (rateText_) rateText_->text = gameApp->GetI18n("index.game.main.menu.rateUs.message");
        if (buttonDont_) UiKit::CaptionOf(buttonDont_)->text = gameApp->GetI18n("index.game.main.menu.rateUs.dontAsk");
        if (buttonLater_) UiKit::CaptionOf(buttonLater_)->text = gameApp->GetI18n("index.game.main.menu.rateUs.later");
        if (buttonRateNow_) UiKit::CaptionOf(buttonRateNow_)->text = gameApp->GetI18n("index.game.main.menu.rateUs.rateNow");
    }
    OnClick(buttonRateNow_, [this] {
        if (gameApp) gameApp->OpenUrl(storeUrl_);
        // Set on the click itself; nothing reports back whether a rating was given.
        ZQPrefsStorage::ALREADY_RATED.Set(true);
        Finish();
    });
    OnClick(buttonDont_, [this] {
        ZQPrefsStorage::ALREADY_RATED.Set(true);
        Finish();
    });
    OnClick(buttonLater_, [this] { Finish(); });
}

void RateAppToasterView::WillAppear() {
    if (gameApp) gameApp->PlayFeedback(IGameApp::Cue::Congrats);
}

}  // namespace zq
