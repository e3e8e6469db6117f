/*
 * Creates the profile screen's node tree in code and copies the player's session values into it.
 * Init builds the nodes and sets the row captions once; each WillAppear then sets the title,
 * refills the values through Fill and starts the slide-in. Fill and the animation use pointers
 * that Build stores, so Init has to succeed before the view appears. The avatar is the one value
 * that may come later, through a callback.
 */
#include "screens/ProfileView.h"

#include "account/UserManager.h"
#include "assets/AvatarStorage.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/Slider.h"
#include "screens/LongDateFormat.h"
#include "shell/IGameApp.h"
#include "shell/UiKit.h"

namespace zq {

void ProfileView::Build() {
    Node* content = ViewNode()->CreateChild("Content");
    content->Rect().SetStretch(80, 60, 80, 140);
    canvasGroup_ = content->AddComponent<CanvasGroup>();

    // The player's card on the left.
    Node* card = content->CreateChild("Card");
    card->Rect().anchorMin = {0, 0};
    // The card ends and the statistics begin at the same 36% of the width. The card's right offset
    // of -20 and the statistics' left offset of 20 make a gap of 40 between them, so change both
    // anchors together.
    card->Rect().anchorMax = {0.36f, 1};
    card->Rect().SetOffsetMin({0, 20});
    card->Rect().SetOffsetMax({-20, 0});
    UiKit::Panel(card, "Back", UiKit::Hex(0x2c3147))->raycastTarget = false;
    Node* frame = card->CreateChild("Avatar");
    UiKit::Place(frame, {0.5f, 1}, {170, 170}, {0, -24}, {0.5f, 1});
    Image* ring = UiKit::Panel(frame, "Ring", UiKit::AccentColor());
    ring->sprite = UiKit::CircleSprite();
    ring->raycastTarget = false;
    Node* pic = frame->CreateChild("Picture");
    pic->Rect().SetStretch(8, 8, 8, 8);
    imageAvatar = pic->AddComponent<Image>();
    imageAvatar->preserveAspect = true;
    imageAvatar->raycastTarget = false;
    textUsername = UiKit::Text(card, "TextUsername", "", 28);
    textUsername->bold = true;
    textUsername->ellipsis = true;  // a long name stays inside the card
    UiKit::Place(&textUsername->node(), {0.5f, 1}, {350, 46}, {0, -206}, {0.5f, 1});

    Node* level = card->CreateChild("Level");
    UiKit::Place(level, {0.5f, 1}, {84, 84}, {0, -262}, {0.5f, 1});
    Image* star = UiKit::Panel(level, "Back", UiKit::Hex(0xffb547));
    star->sprite = UiKit::CircleSprite();
    star->raycastTarget = false;
    textLevel = UiKit::Text(level, "TextLevel", "1", 40, Label::Alignment::MIDDLE_CENTER, UiKit::Hex(0x1b1e2b));
    textLevel->bold = true;

    Node* bar = card->CreateChild("SliderExperience");
    UiKit::Place(bar, {0.5f, 1}, {340, 22}, {0, -370}, {0.5f, 1});
    UiKit::Panel(bar, "Track", UiKit::Hex(0x0f111a))->raycastTarget = false;
    Node* fill = bar->CreateChild("Fill");
    fill->Rect().anchorMin = {0, 0};
    // Both anchors sit on the left edge and the size delta is zero, so the fill has no width until
    // the slider, which gets this rect as its fillRect, is given a value.
    fill->Rect().anchorMax = {0, 1};
    fill->Rect().sizeDelta = {0, 0};
    auto* fillImage = fill->AddComponent<Image>();
    fillImage->sprite = UiKit::RoundedSprite();
    fillImage->type = Image::Type::Sliced;
    fillImage->borderScale = 0.6f;
    fillImage->color = UiKit::Hex(0xffb547);
    fillImage->raycastTarget = false;
    sliderExperience = bar->AddComponent<Slider>();
    sliderExperience->fillRect = &fill->Rect();
    // The bar only displays progress; the player must not be able to drag it.
    sliderExperience->interactable = false;
    textExperience = UiKit::Text(card, "TextExperience", "", 22, Label::Alignment::MIDDLE_CENTER, UiKit::DimTextColor());
    UiKit::Place(&textExperience->node(), {0.5f, 1}, {340, 32}, {0, -400}, {0.5f, 1});

    // The statistics on the right, one row each.
    Node* stats = content->CreateChild("Statistics");
    stats->Rect().anchorMin = {0.36f, 0};
    stats->Rect().anchorMax = {1, 1};
    stats->Rect().SetOffsetMin({20, 20});
    stats->Rect().SetOffsetMax({0, 0});
    UiKit::Panel(stats, "Back", UiKit::Hex(0x2c3147))->raycastTarget = false;
    // Holds the addresses of the label members rather than their values, because the members are
    // still null here and the loop below assigns them through these pointers. The name becomes the
    // suffix of the row's node names.
    struct RowRefs {
        const char* name;
        Label** caption;
        Label** value;
    };
    // The order here is the order on screen, from the top down. A new statistic needs its two
    // label members and an entry here, then its caption text in Init and its value in Fill;
    // without those last two the row stays blank.
    const RowRefs rows[] = {
        {"HighScore", &captionHighScore, &textHighScore},
        {"BestSurvivalTime", &captionBestSurvivalTime, &textBestSurvivalTime},
        {"Kills", &captionKills, &textKills},
        {"HeadShots", &captionHeadShots, &textHeadShots},
        {"GamesPlayed", &captionGamesPlayed, &textGamesPlayed},
        {"TotalTimeSpent", &captionTotalTimeSpent, &textTotalTimeSpent},
        {"RegistrationDate", &captionRegistrationDate, &textRegistrationDate},
    };
    // Rows hang from the top edge, so y goes down. A row is 60 high and the step is 70, which
    // leaves 10 between rows: the first starts at -16, the second at -86, and the seventh at -436,
    // ending at -496.
    float y = -16;
    for (const RowRefs& r : rows) {
        Node* row = stats->CreateChild(std::string("Row") + r.name);
        row->Rect().anchorMin = {0, 1};
        row->Rect().anchorMax = {1, 1};
        row->Rect().pivot = {0.5f, 1};
        // The anchors span the panel's width, so -40 makes the row that much narrower than the
        // panel, and the centred pivot splits it into 20 on each side.
        row->Rect().sizeDelta = {-40, 60};
        row->Rect().anchoredPosition = {0, y};
        y -= 70;
        UiKit::Panel(row, "Back", UiKit::Hex(0x1f2438))->raycastTarget = false;
        *r.caption =
            UiKit::Text(row, std::string("Caption") + r.name, "", 24, Label::Alignment::MIDDLE_LEFT, UiKit::DimTextColor());
        (*r.caption)->node().Rect().SetStretch(20, 0, 20, 0);
        *r.value = UiKit::Text(row, std::string("Text") + r.name, "", 26, Label::Alignment::MIDDLE_RIGHT);
        (*r.value)->bold = true;
        (*r.value)->node().Rect().SetStretch(20, 0, 20, 0);
    }
}

void ProfileView::Init() {
    // Without a view node nothing is built and the label pointers stay null.
    if (!ViewNode()) return;
    Build();
    captionHighScore->text = gameApp->GetI18n("index.game.popup.menu.profile.highScore");
    captionBestSurvivalTime->text = gameApp->GetI18n("index.game.popup.menu.profile.bestSurvivalTime");
    captionKills->text = gameApp->GetI18n("index.game.popup.menu.profile.kills");
    captionHeadShots->text = gameApp->GetI18n("index.game.popup.menu.profile.headShots");
    captionGamesPlayed->text = gameApp->GetI18n("index.game.popup.menu.profile.gamesPlayed");
    captionTotalTimeSpent->text = gameApp->GetI18n("index.game.popup.menu.profile.totalTimeSpent");
    captionRegistrationDate->text = gameApp->GetI18n("index.game.popup.menu.profile.registrationDate");
}

void ProfileView::WillAppear() {
    BasePopupView::WillAppear();
    gameApp->SetAudioState(IGameApp::AudioState::MainMenu);
    gameApp->PlayFeedback(IGameApp::Cue::Swipe);
    SetViewParams(gameApp->GetI18n("index.game.popup.menu.profile.tab"), true);
    // The values are filled before the slide starts, so the panel does not come in with those of
    // the previous showing.
    Fill();
    SlideIn(TWEEN_SUBJECT, canvasGroup_);
}

// Copies the session into the labels. Without a user manager it returns at once, and the labels
// keep the text they had.
void ProfileView::Fill() {
    if (!userManager) return;
    const UserManager& user = *userManager;
    const UserData::LocalDate reg = user.GetRegistrationDate();
    textRegistrationDate->text = LongDateFormat::Format(gameApp->GetLanguageCode(), reg.year, reg.month, reg.day);

    textUsername->text = user.GetUsername();
    // The guest picture is put back on each filling, so an earlier player's avatar does not linger
    // while the new one loads. It also stays when there is no avatar storage or the account has no
    // picture address. The cast is there because the image's sprite field is not const; Fill
    // itself does not alter the sprite.
    imageAvatar->sprite = std::const_pointer_cast<Sprite>(guestAvatar);
    if (avatarStorage && !user.GetAvatarUrl().empty()) {
        // The picture may arrive after this screen's nodes are gone. The callback therefore
        // carries a handle to the node and checks it before it touches the raw image pointer,
        // which is valid only as long as the node lives.
        Node::Handle picture = imageAvatar->node().GetHandle();
        Image* image = imageAvatar;
        avatarStorage->GetAvatar("this", user.GetAvatarUrl(), false,
                                 [picture, image](const std::shared_ptr<const Sprite>& sprite) {
                                     if (picture) image->sprite = std::const_pointer_cast<Sprite>(sprite);
                                 });
    }

    const std::int32_t expOnLevel = user.GetExpOnLevel(), expToNext = user.GetExpToNext();
    // The slider takes a fraction: 150 points of 600 give 0.25. When the points to the next level
    // are zero or less the bar is empty, which also avoids a division by zero.
    sliderExperience->SetValueWithoutNotify(expToNext > 0 ? static_cast<float>(expOnLevel) / static_cast<float>(expToNext)
                                                          : 0.0f);
    textExperience->text = std::to_string(expOnLevel) + " / " + std::to_string(expToNext);
    textLevel->text = std::to_string(user.GetLevel());

    textHighScore->text = std::to_string(user.GetHighScore());
    textKills->text = std::to_string(user.GetKills());
    textHeadShots->text = std::to_string(user.GetHeadshots());
    textGamesPlayed->text = std::to_string(user.GetGamesPlayed());
    textBestSurvivalTime->text = gameApp->TimeSecsToIntervalText(user.GetBestSurvivalTimeSec());
    textTotalTimeSpent->text = gameApp->TimeSecsToIntervalText(user.GetTotalTimeSpentSec());
}

void ProfileView::WillDisappear() {
    BasePopupView::WillDisappear();
    // Uses the same tween subject as the slide-in, so both animations of this panel run under one
    // key.
    SlideOut(TWEEN_SUBJECT, canvasGroup_);
}

}  // namespace zq
