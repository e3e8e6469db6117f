/*
 * Builds the main menu, fills it from the player's card and turns taps and keys into calls on the
 * app or changes of scene. Init creates the widgets, then the texts, extra menu buttons, listeners
 * and the per-frame update; OnUserUpdated needs those widgets, so it comes after Init. A card sets
 * the worm's look through the property manager, whose wear listener redraws the preview, and sets
 * signedIn_, which the click handlers and Enter consult. While the quit question is open, Escape,
 * Enter and keyboard navigation act on it instead of the menu.
 */
#include "screens/MainMenuView.h"

#include <algorithm>

#include "assets/AssetsManager.h"
#include "assets/AvatarStorage.h"
#include "assets/PropertyManager.h"
#include "runtime/gfx/Sprite.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Dropdown.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/Slider.h"
#include "runtime/ui/TextInput.h"
#include "screens/LogoView.h"
#include "screens/WavingWormView.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/ScenesManager.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"
#include "shell/Utils.h"
#include "shell/ZQPrefsStorage.h"

namespace zq {
namespace {

const Logger& LOG = Logger::GetLogger("MainMenuView");
// Four slots of 3 s make one round of 12 s; the texts are read under the keys i0 to i3.
constexpr int ADVICE_COUNT = 4;
constexpr float ADVICE_SLOT_SEC = 3.0f;
constexpr float CARD_WIDTH = 400.0f;
// The header keeps clear of the card (and, as wide on the right, of the side buttons).
constexpr float HEADER_INSET = 24.0f + CARD_WIDTH + 16.0f;

// A button is 56 high, so a step of 66 leaves a gap of 10.
constexpr float SIDE_BUTTON_STEP = 66.0f;

// Every side button starts in the same top right corner; LayoutSideColumn then gives it its row.
Button* SideButton(Node* parent, const std::string& name) {
    Button* b = UiKit::MakeButton(parent, name, "", UiKit::Hex(0x2c3147, 0.95f), 22);
    UiKit::Place(&b->node(), {1, 1}, {220, 56}, {-24, -24});
    return b;
}

// A bare glyph that takes clicks (the skin arrows beside the preview).
Button* GlyphButton(Node* parent, const std::string& name, const std::string& glyph, float x) {
    Node* n = parent->CreateChild(name);
    UiKit::Place(n, {0.5f, 0.5f}, {60, 80}, {x, 70});
    auto* hit = n->AddComponent<Image>();
    // Fully transparent: the image is there for its 60 by 80 hit area, while the label is the
    // graphic that the button tints.
    hit->color = UiKit::Hex(0x000000, 0.0f);
    Label* label = UiKit::Text(n, "Caption", glyph, 48, Label::Alignment::MIDDLE_CENTER, UiKit::Hex(0xf2f4ff, 0.35f));
    label->node().Rect().SetStretch();
    auto* b = n->AddComponent<Button>();
    b->targetGraphic = label;
    return b;
}

}  // namespace

MainMenuView::MainMenuView(IGameApp& app, PropertyManager& properties, AssetsManager& assets, FrameLoop& loop)
    : BaseOverlayView("MainMenuView", ViewType::INTERRUPTABLE),
      gameApp(app),
      propertyManager(properties),
      assetsManager(assets),
      loop_(loop) {}

MainMenuView::~MainMenuView() {
    // The advice tasks repeat and hold this, so they must stop before the view is gone.
    for (TaskHandle h : adviceTasks_) scheduler->Stop(h);
}

// Creates the widgets and connects their taps. Translated captions stay empty here and are set in
// Init, and the player's values come with ApplyCard.
void MainMenuView::Build() {
    Node* root = ViewNode();
    canvasGroup = root->AddComponent<CanvasGroup>();
    // Built in keyboard order (tree order is Tab order); nothing here overlaps, so drawing
    // order does not matter but for the quit question, which comes last.

    // Play and sign-in, bottom centre: the guest and user forms share one place.
    buttonGuestPlay = UiKit::MakeButton(root, "ButtonGuestPlay", "", UiKit::PlayColor(), 34);
    buttonUserPlay = UiKit::MakeButton(root, "ButtonUserPlay", "", UiKit::PlayColor(), 34);
    // Both forms get the same rectangle, and ApplyCard shows one of them. It spans -280 to 60 and
    // the login button 80 to 280, so the pair is centred with a gap of 20.
    for (Button* b : {buttonGuestPlay, buttonUserPlay}) UiKit::Place(&b->node(), {0.5f, 0}, {340, 88}, {-110, 92});
    buttonLogin = UiKit::MakeButton(root, "ButtonLogin", "", UiKit::AccentColor(), 24);
    UiKit::Place(&buttonLogin->node(), {0.5f, 0}, {200, 88}, {180, 92});

    // Name and mode under the preview.
    nickname = UiKit::Field(root, "Nickname", "", 26);
    UiKit::Place(&nickname->node(), {0.5f, 0.5f}, {380, 60}, {-150, -72});
    // Counted in UTF-16 units, a character outside the basic plane, such as most emoji, uses two
    // of the 32.
    nickname->characterLimit = 32;
    nickname->limitInUtf16Units = true;  // the gateway refuses longer names by that measure
    Node* mode = root->CreateChild("GameMode");
    UiKit::Place(mode, {0.5f, 0.5f}, {260, 60}, {190, -72});
    auto* modeBack = mode->AddComponent<Image>();
    modeBack->sprite = UiKit::RoundedSprite();
    modeBack->type = Image::Type::Sliced;
    modeBack->color = UiKit::Hex(0x2c3147);
    Label* modeCaption = UiKit::Text(mode, "Caption", "", 24, Label::Alignment::MIDDLE_LEFT);
    modeCaption->node().Rect().SetStretch(18, 0, 40, 0);
    modeCaption->wrap = false;
    Label* arrow = UiKit::Text(mode, "Arrow", "\xE2\x96\xBC", 16);
    UiKit::Place(&arrow->node(), {1, 0.5f}, {30, 30}, {-22, 0});
    gameMode = mode->AddComponent<Dropdown>();
    gameMode->targetGraphic = modeBack;
    gameMode->captionText = modeCaption;
    // Fires on a change by the player; Init sets the stored mode without notifying, so opening the
    // menu makes no click.
    gameMode->onValueChanged.AddListener([this](int) { gameApp.PlayFeedback(IGameApp::Cue::Click); });
    gameMode->onClick.AddListener([this] { GameModeClick(); });

    // The preview in the middle, with the skin arrows either side.
    Node* preview = root->CreateChild("WormPreview");
    UiKit::Place(preview, {0.5f, 0.5f}, {640, 160}, {0, 70});
    mainWavingWormView = std::make_unique<WavingWormView>(*preview, assetsManager);
    // The preview reaches 320 to either side and an arrow is 60 wide, so at 360 it starts at 330,
    // just outside.
    buttonPrev_ = GlyphButton(root, "HintPrev", "<", -360.0f);
    buttonNext_ = GlyphButton(root, "HintNext", ">", 360.0f);

    // Screens, top right: a column that grows downwards.
    buttonSettings = SideButton(root, "ButtonSettings");
    buttonLeaders = SideButton(root, "ButtonLeaders");
    buttonStore = SideButton(root, "ButtonStore");
    // The order here is the order down the screen. A filled column also tells AddMenuButton that
    // the view has been built.
    sideColumn_ = {buttonSettings, buttonLeaders, buttonStore};
    LayoutSideColumn();

    buttonQuit_ = UiKit::MakeButton(root, "ButtonQuit", "", UiKit::Hex(0x2c3147, 0.95f), 22);
    UiKit::Place(&buttonQuit_->node(), {1, 0}, {160, 56}, {-24, 24});

    // The player's card, top left.
    Node* card = root->CreateChild("Card");
    UiKit::Place(card, {0, 1}, {CARD_WIDTH, 150}, {24, -24});
    UiKit::Panel(card, "Back", UiKit::PanelColor())->raycastTarget = false;
    Node* avatarNode = card->CreateChild("Avatar");
    UiKit::Place(avatarNode, {0, 0.5f}, {104, 104}, {20, 0}, {0, 0.5f});
    avatar = avatarNode->AddComponent<Image>();
    // The picture itself is the profile button, so it stays visible to guests too;
    // ButtonProfileClick deals with their taps.
    buttonProfile = avatarNode->AddComponent<Button>();
    buttonProfile->targetGraphic = avatar;
    username = UiKit::Text(card, "Username", "", 28, Label::Alignment::MIDDLE_LEFT);
    username->bold = true;
    username->ellipsis = true;
    // Rows, top down: name, coins, then level badge with the experience text over its bar.
    constexpr float TEXT_WIDTH = CARD_WIDTH - 140 - 16;
    // The avatar ends at 20 + 104 = 124 and the rows start at 140; with 16 kept free on the right,
    // 400 - 140 - 16 = 244 is left for them.
    UiKit::Place(&username->node(), {0, 1}, {TEXT_WIDTH, 40}, {140, -12});
    Node* levelBadge = card->CreateChild("LevelBadge");
    UiKit::Place(levelBadge, {0, 0}, {44, 44}, {140, 16});
    auto* badgeImage = levelBadge->AddComponent<Image>();
    badgeImage->sprite = UiKit::CircleSprite();
    badgeImage->color = UiKit::AccentColor();
    badgeImage->raycastTarget = false;
    level = UiKit::Text(levelBadge, "Level", "1", 22);
    level->bold = true;
    Node* slider = card->CreateChild("ExperienceSlider");
    // The level badge takes 44 and a gap 12, so the bar starts at 140 + 56 = 196 and is 244 - 56 =
    // 188 wide.
    UiKit::Place(slider, {0, 0}, {TEXT_WIDTH - 56, 16}, {196, 20});
    UiKit::Panel(slider, "Track", UiKit::Hex(0x2c3147))->raycastTarget = false;
    Node* fill = slider->CreateChild("Fill");
    fill->Rect().anchorMin = {0, 0};
    fill->Rect().anchorMax = {0, 1};
    // No width of its own: both anchors start at the left edge, so the bar is empty until the
    // slider moves the fill.
    fill->Rect().sizeDelta = {0, 0};
    auto* fillImage = fill->AddComponent<Image>();
    fillImage->color = UiKit::Hex(0xffb547);
    fillImage->raycastTarget = false;
    experienceSlider = slider->AddComponent<Slider>();
    experienceSlider->fillRect = &fill->Rect();
    // The bar only displays a value, so keyboard navigation passes over it; Init also makes it
    // non-interactable.
    experienceSlider->navigable = false;
    experienceText = UiKit::Text(card, "ExperienceText", "", 16, Label::Alignment::MIDDLE_LEFT, UiKit::DimTextColor());
    UiKit::Place(&experienceText->node(), {0, 0}, {TEXT_WIDTH - 56, 20}, {196, 40});
    Node* coinsPanel = card->CreateChild("PanelCoins");
    UiKit::Place(coinsPanel, {0, 1}, {TEXT_WIDTH, 32}, {140, -54});
    // The group lets ApplyCard fade the coin and the amount together.
    panelCoinsCanvasGroup = coinsPanel->AddComponent<CanvasGroup>();
    Node* coin = coinsPanel->CreateChild("Coin");
    UiKit::Place(coin, {0, 0.5f}, {28, 28}, {0, 0}, {0, 0.5f});
    auto* coinImage = coin->AddComponent<Image>();
    coinImage->sprite = UiKit::CircleSprite();
    coinImage->color = UiKit::Hex(0xffc93c);
    coinImage->raycastTarget = false;
    coins = UiKit::Text(coinsPanel, "Coins", "", 24, Label::Alignment::MIDDLE_LEFT, UiKit::Hex(0xffc93c));
    coins->node().Rect().SetStretch(38, 0, 0, 0);

    // Top centre, in the gap the card leaves on either side: the logo, the event line with links.
    Node* header = root->CreateChild("Header");
    header->Rect().anchorMin = {0, 1};
    header->Rect().anchorMax = {1, 1};
    header->Rect().pivot = {0.5f, 1};
    // With the anchors at both edges this is an amount taken off the parent's width: 2 * (24 + 400
    // + 16) = 880, so a parent 1920 wide leaves 1040.
    header->Rect().sizeDelta = {-2.0f * HEADER_INSET, 150};
    header->Rect().anchoredPosition = {0, -16};
    logoView_ = std::make_unique<LogoView>(*header, gameApp, loop_.Clock());
    UiKit::Place(&logoView_->ViewNode(), {0.5f, 1}, {320, 56}, {0, 0});
    eventText = UiKit::Text(header, "EventText", "", 19, Label::Alignment::UPPER_CENTER, UiKit::Hex(0xffe27a));
    // The logo takes the top 56, so the event text starts at 64.
    eventText->node().Rect().SetStretch(0, 0, 0, 64);
    // The text has to receive pointer hits for its links to be clickable.
    eventText->raycastTarget = true;
    eventText->onLinkClicked.AddListener([this](const std::string& address) {
        if (!address.empty()) gameApp.OpenUrl(address);
    });

    adviceText = UiKit::Text(root, "AdviceText", "", 20, Label::Alignment::MIDDLE_CENTER, UiKit::DimTextColor());
    UiKit::Place(&adviceText->node(), {0.5f, 0}, {900, 40}, {0, 30});

    BuildQuitQuestion(root);

    buttonGuestPlay->onClick.AddListener([this] { ButtonGuestPlayClick(); });
    buttonUserPlay->onClick.AddListener([this] { ButtonUserPlayClick(); });
    buttonLogin->onClick.AddListener([this] { ButtonLoginClick(); });
    buttonSettings->onClick.AddListener([this] { ButtonSettingsClick(); });
    buttonLeaders->onClick.AddListener([this] { ButtonLeadersClick(); });
    buttonStore->onClick.AddListener([this] { ButtonStoreClick(); });
    buttonProfile->onClick.AddListener([this] { ButtonProfileClick(); });
    buttonPrev_->onClick.AddListener([this] { SkinViewPrevClick(); });
    buttonNext_->onClick.AddListener([this] { SkinViewNextClick(); });
    buttonQuit_->onClick.AddListener([this] { ButtonQuitClick(); });
    mainWavingWormView->onClick = [this] { WormViewClick(); };
}

void MainMenuView::BuildQuitQuestion(Node* root) {
    quitQuestion_ = root->CreateChild("QuitQuestion");
    quitQuestion_->Rect().SetStretch();
    auto* dim = quitQuestion_->AddComponent<Image>();
    dim->color = UiKit::Hex(0x0a0c16, 0.6f);  // takes every tap around the question
    Node* box = quitQuestion_->CreateChild("Box");
    UiKit::Place(box, {0.5f, 0.5f}, {520, 220}, {0, 0});
    UiKit::Panel(box, "Back", UiKit::PanelColor());
    Label* question = UiKit::Text(box, "Text", "", 30);
    question->node().Rect().SetStretch(24, 100, 24, 20);
    buttonQuitYes_ = UiKit::MakeButton(box, "ButtonYes", "", UiKit::WarnColor(), 26);
    UiKit::Place(&buttonQuitYes_->node(), {0.5f, 0}, {200, 64}, {-115, 24});
    buttonQuitNo_ = UiKit::MakeButton(box, "ButtonNo", "", UiKit::AccentColor(), 26);
    UiKit::Place(&buttonQuitNo_->node(), {0.5f, 0}, {200, 64}, {115, 24});
    // Yes shares its handler with the quit button and Enter, so all of them leave the same way.
    buttonQuitYes_->onClick.AddListener([this] { ButtonQuitClick(); });
    buttonQuitNo_->onClick.AddListener([this] {
        gameApp.PlayFeedback(IGameApp::Cue::Click);
        CloseQuitQuestion();
    });
    quitQuestion_->SetActive(false);
}

// May be called before or after Init. The entry is stored first; if the column already exists its
// button is built at once, otherwise Init builds it, so each entry gets one button.
void MainMenuView::AddMenuButton(const std::string& name, const std::string& captionKey, std::function<void()> onClick,
                                 bool signedInOnly) {
    menuEntries_.push_back({name, captionKey, std::move(onClick), signedInOnly, nullptr});
    if (!sideColumn_.empty()) BuildMenuButton(menuEntries_.back());
}

void MainMenuView::BuildMenuButton(MenuEntry& entry) {
    entry.button = SideButton(ViewNode(), entry.name);
    // Next to the column's last button in the tree, so Tab reaches it in column order.
    entry.button->node().SetSiblingIndex(sideColumn_.back()->node().GetSiblingIndex() + 1);
    sideColumn_.push_back(entry.button);
    LayoutSideColumn();
    UiKit::CaptionOf(entry.button)->text = gameApp.GetI18n(entry.captionKey);
    // The listener keeps its own copy of the callback, so it does not depend on where the entry is
    // stored.
    entry.button->onClick.AddListener([this, onClick = entry.onClick] {
        gameApp.PlayFeedback(IGameApp::Cue::Click);
        if (onClick) onClick();
    });
    // Uses the current sign-in state, since an entry may be added after the user is known.
    if (entry.signedInOnly) entry.button->node().SetActive(signedIn_);
}

// Gives each shown button the next free row, at -24, -90, -156 and so on. The frame update repeats
// this, so a button that was shown or hidden since the last frame is followed without a call from
// whoever changed it.
void MainMenuView::LayoutSideColumn() {
    // Shown buttons close up: a guest's column has no holes where leaders and store would be.
    int shown = 0;
    for (Button* b : sideColumn_) {
        if (!b->node().ActiveSelf()) continue;
        b->node().Rect().anchoredPosition = {-24, -24 - SIDE_BUTTON_STEP * static_cast<float>(shown++)};
    }
}

// Null for an unknown name, and also for an entry whose button has not been built yet; with equal
// names the first one added wins.
Button* MainMenuView::MenuButton(const std::string& name) const {
    for (const MenuEntry& e : menuEntries_)
        if (e.name == name) return e.button;
    return nullptr;
}

// Build comes first because everything after it writes to the widgets. Without a view node nothing
// is created and no listener or task is registered.
void MainMenuView::Init() {
    if (!ViewNode()) return;
    Build();
    StartAdviceRotation();
    // The conversion turns the links in the translated text into markup, which is what makes
    // onLinkClicked report an address.
    eventText->text = Utils::ConvertI18nStringToLinkMarkup(gameApp.GetI18n("index.game.main.menu.event"));
    UiKit::CaptionOf(buttonSettings)->text = gameApp.GetI18n("index.game.main.menu.settings");
    UiKit::CaptionOf(buttonLeaders)->text = gameApp.GetI18n("index.game.main.menu.leaders");
    UiKit::CaptionOf(buttonStore)->text = gameApp.GetI18n("index.game.main.menu.store");
    UiKit::CaptionOf(buttonGuestPlay)->text = gameApp.GetI18n("index.game.main.menu.guest");
    UiKit::CaptionOf(buttonUserPlay)->text = gameApp.GetI18n("index.game.main.menu.play");
    UiKit::CaptionOf(buttonLogin)->text = gameApp.GetI18n("index.game.main.menu.login");
    nickname->placeholder->text = gameApp.GetI18n("index.game.main.menu.nickname");
    UiKit::CaptionOf(buttonQuit_)->text = gameApp.GetI18n("index.game.main.menu.quit");
    // The label is not kept as a member and is found by the node name given in BuildQuitQuestion,
    // so the two names must stay equal.
    quitQuestion_->FindDescendant("Text")->GetComponent<Label>()->text = gameApp.GetI18n("index.game.main.menu.quit.question");
    UiKit::CaptionOf(buttonQuitYes_)->text = gameApp.GetI18n("index.game.main.menu.quit.yes");
    UiKit::CaptionOf(buttonQuitNo_)->text = gameApp.GetI18n("index.game.main.menu.quit.no");
    // Whether quitting is offered is decided here, so onQuit has to be set before Init for the
    // button to show.
    buttonQuit_->node().SetActive(static_cast<bool>(onQuit));
    for (MenuEntry& e : menuEntries_) BuildMenuButton(e);
    gameMode->ClearOptions();
    // The order fixes the meaning of the index: 0 is arena and 1 is team2, as the stored mode
    // below and GetGameMode assume.
    gameMode->AddOptions({gameApp.GetI18n("index.game.main.menu.gm.arena"), gameApp.GetI18n("index.game.main.menu.gm.team2")});
    experienceSlider->interactable = false;

    const std::string stored = ZQPrefsStorage::IsBound() ? ZQPrefsStorage::GAME_MODE.Get() : std::string();
    // A stored name that matches no mode falls back to ARENA.
    const GameMode resolved = Utils::GameModeByName(stored).value_or(GameMode::ARENA);
    LOG.Info("Load GM: " + std::string(Utils::NameOfGameMode(resolved)));
    gameMode->SetValueWithoutNotify(resolved == GameMode::TEAM2 ? 1 : 0);

    // The preview takes its look from here alone, so code that changes the worm only has to go
    // through the property manager.
    propertyManager.AddOnWearListener([this] { mainWavingWormView->SetLook(propertyManager.GetCurrentLook()); });
    mainWavingWormView->AddSwipeLeftListener([this] { SkinViewPrevClick(); });
    mainWavingWormView->AddSwipeRightListener([this] { SkinViewNextClick(); });
    // Runs only while the menu is in an active tree; a hidden menu neither animates the worm nor
    // lays out its buttons.
    update_ = loop_.Add(FrameStage::Update, [this] {
        if (!IsActive()) return;
        mainWavingWormView->Tick(loop_.Clock().TimeSec(), loop_.Clock().DeltaTimeSec());
        LayoutSideColumn();
    });
}

bool MainMenuView::IsActive() const { return ViewNode() && ViewNode()->ActiveInHierarchy(); }

// Posts two repeating tasks per text, one to show it and one to hide it. Text 1, for example,
// fades in at 3 s, starts to fade out at 5 s and is gone at 5.5 s, before text 2 comes at 6 s;
// after 12 s the round repeats.
void MainMenuView::StartAdviceRotation() {
    std::vector<std::string> texts;
    for (int i = 0; i < ADVICE_COUNT; ++i) texts.push_back(gameApp.GetI18n("index.game.advice.app.i" + std::to_string(i)));
    adviceText->text.clear();
    const float period = ADVICE_COUNT * ADVICE_SLOT_SEC;
    for (int i = 0; i < ADVICE_COUNT; ++i) {
        // Copied into the task, because the list of texts is gone once this method returns.
        const std::string text = texts[static_cast<std::size_t>(i)];
        const float start = ADVICE_SLOT_SEC * static_cast<float>(i);
        adviceTasks_.push_back(scheduler->Post(
            [this, text] {
                // The schedule runs on while the menu is hidden; the turns that fall in that time
                // are skipped, and the rotation resumes at the text then due.
                if (!IsActive()) return;
                adviceText->text = text;
                tweener->FadeIn("advice", adviceText, 0.5f);
            },
            start, period));
        adviceTasks_.push_back(scheduler->Post(
            [this] {
                if (IsActive()) tweener->FadeOut("advice", adviceText, 0.5f);
            },
            start + 2.0f, period));
    }
}

std::string MainMenuView::GetNickname() const { return nickname ? nickname->Text() : std::string(); }

// Without a dropdown, before Build, the answer is ARENA.
GameMode MainMenuView::GetGameMode() const { return gameMode && gameMode->Value() == 1 ? GameMode::TEAM2 : GameMode::ARENA; }

void MainMenuView::OnUserUpdated(const Card& card) {
    ApplyLook(card);
    ApplyCard(card);
}

// A signed-in player wears the five ids of the card. A guest wears the app's guest skin, which is
// also stored in the preferences when they are bound.
void MainMenuView::ApplyLook(const Card& card) {
    if (card.signedIn) {
        propertyManager.WearProperty(card.skinId, PropertyType::SKIN);
        propertyManager.WearProperty(card.eyesId, PropertyType::EYES);
        propertyManager.WearProperty(card.mouthId, PropertyType::MOUTH);
        propertyManager.WearProperty(card.glassesId, PropertyType::GLASSES);
        propertyManager.WearProperty(card.hatId, PropertyType::HAT);
        return;
    }
    const std::int16_t id = gameApp.GetGuestSkinId();
    if (ZQPrefsStorage::IsBound()) ZQPrefsStorage::GUEST_SKIN.Set(id);
    propertyManager.WearProperty(id, PropertyType::SKIN);
    // The other four parts are set as well, so that nothing from a player who has just signed out
    // stays on the guest's worm.
    for (PropertyType t : {PropertyType::EYES, PropertyType::MOUTH, PropertyType::GLASSES, PropertyType::HAT})
        propertyManager.WearProperty(0, t);
}

void MainMenuView::ApplyCard(const Card& card) {
    // Set before the fades start: the click handlers already follow the new state while the old
    // buttons are still fading.
    signedIn_ = card.signedIn;
    tweener->Fade("panelCoins", panelCoinsCanvasGroup, card.signedIn, 0.3f);
    // Each button fades under its own node name, so the fades running side by side have separate
    // subjects.
    for (Button* b : {buttonUserPlay, buttonLeaders, buttonStore}) tweener->Fade(b->node().name, b, card.signedIn, 0.3f);
    for (Button* b : {buttonGuestPlay, buttonLogin}) tweener->Fade(b->node().name, b, !card.signedIn, 0.3f);
    // The button is null for entries that Init has not built yet.
    for (const MenuEntry& e : menuEntries_)
        if (e.signedInOnly && e.button) tweener->Fade(e.name, e.button, card.signedIn, 0.3f);
    const AssetSprite& guest = assetsManager.guestAvatar;
    // The guest picture is shown first in either case; for a signed-in player it stays until the
    // real one arrives, or for good if none does.
    avatar->sprite = guest.texture ? Sprite::Borrow(guest.texture, guest.UvRect()) : nullptr;
    // Marks this card as the newest. If a picture is requested at generation 4 and the player
    // signs out, the counter becomes 5 and the late answer, still holding 4, is dropped. It must
    // be raised before the guest return for that to work.
    const int generation = ++cardGeneration_;
    if (!card.signedIn) {
        username->text = gameApp.GetI18n("index.game.main.menu.username.guest");
        coins->text = "10";
        experienceSlider->SetValueWithoutNotify(0.0f);
        experienceText->text.clear();
        level->text = "1";
        // Set without notifying, because this is not typing by the player.
        nickname->SetTextWithoutNotify(ZQPrefsStorage::IsBound() ? ZQPrefsStorage::GUEST_NICKNAME.Get() : std::string());
        return;
    }
    if (avatarStorage) {
        avatarStorage->GetAvatar("this", card.avatarUrl, false, [this, generation](const std::shared_ptr<Sprite>& sprite) {
            if (generation == cardGeneration_ && sprite) avatar->sprite = sprite;
        });
    }
    username->text = card.username;
    coins->text = Utils::SpaceSeparatedThousands(card.coins);
    // 30 points of 120 fill the bar to 0.25; a card with no points to the next level gives 0
    // instead of a division by zero.
    experienceSlider->SetValueWithoutNotify(card.expToNext > 0 ? static_cast<float>(card.expOnLevel) / static_cast<float>(card.expToNext) : 0.0f);
    experienceText->text = std::to_string(card.expOnLevel) + " / " + std::to_string(card.expToNext);
    level->text = std::to_string(card.level);
    nickname->SetTextWithoutNotify(card.nickname);
}

// A screen that was not set leaves the menu where it is.
void MainMenuView::Open(BaseView* view) {
    if (view) scenesManager->SetScene(view);
}

void MainMenuView::ButtonUserPlayClick() {
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    gameApp.StartGame();
}

void MainMenuView::ButtonGuestPlayClick() {
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    gameApp.StartGame();
}

void MainMenuView::ButtonLoginClick() {
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    Open(loginView);
}

void MainMenuView::ButtonSettingsClick() {
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    Open(settingsView);
}

void MainMenuView::ButtonProfileClick() {
    // Guests can see and tap the avatar, so a refusal is made audible, unlike the silent returns
    // of the handlers below.
    if (!signedIn_) {
        gameApp.PlayFeedback(IGameApp::Cue::Error);
        return;
    }
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    Open(profileView);
}

void MainMenuView::ButtonLeadersClick() {
    // The button takes 0.3 s to fade after a sign-out, so the state is tested here rather than
    // relying on the button being hidden.
    if (!signedIn_) return;
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    Open(leadersView);
}

void MainMenuView::ButtonStoreClick() {
    if (!signedIn_) return;
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    Open(storeView);
}

void MainMenuView::WormViewClick() {
    if (!signedIn_) return;
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    Open(skinsView);
}

void MainMenuView::SkinViewPrevClick() {
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    // Only the property manager is told; the preview follows through the wear listener set in
    // Init.
    propertyManager.PrevSkin();
}

void MainMenuView::SkinViewNextClick() {
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    propertyManager.NextSkin();
}

void MainMenuView::GameModeClick() { gameApp.PlayFeedback(IGameApp::Cue::Click); }

// Leaves without asking. The question is raised by AskToQuit, which Escape uses, and its Yes ends
// up here.
void MainMenuView::ButtonQuitClick() {
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    LOG.Info("Quit from the main menu");
    if (onQuit) onQuit();
}

void MainMenuView::AskToQuit() {
    // Without a quit callback there is nothing to confirm, so Escape then does nothing.
    if (!quitQuestion_ || !onQuit) return;
    gameApp.PlayFeedback(IGameApp::Cue::Swipe);
    quitQuestion_->SetActive(true);
    // Moved to the end of the tree so that it is drawn over whatever was added since Build.
    quitQuestion_->SetAsLastSibling();
}

void MainMenuView::CloseQuitQuestion() {
    if (quitQuestion_) quitQuestion_->SetActive(false);
}

bool MainMenuView::IsAskingToQuit() const { return quitQuestion_ && quitQuestion_->ActiveSelf(); }

// Escape works as a toggle: the first press opens the question and the next one closes it without
// quitting.
void MainMenuView::EscapePressed() {
    if (IsAskingToQuit()) {
        gameApp.PlayFeedback(IGameApp::Cue::Click);
        CloseQuitQuestion();
    } else {
        AskToQuit();
    }
}

// Enter answers yes to an open question; otherwise it presses the play button that suits the
// sign-in state.
void MainMenuView::EnterPressed() {
    if (IsAskingToQuit()) {
        ButtonQuitClick();
        return;
    }
    if (signedIn_) ButtonUserPlayClick();
    else ButtonGuestPlayClick();
}

// With the question open, navigation is confined to its subtree and cannot reach the menu buttons
// behind it.
Node* MainMenuView::NavigationRoot() const { return IsAskingToQuit() ? quitQuestion_ : ViewNode(); }

void MainMenuView::WillAppear() {
    BaseOverlayView::WillAppear();
    gameApp.SetAudioState(IGameApp::AudioState::MainMenu);
    gameApp.PlayFeedback(IGameApp::Cue::Swipe);
    Node* node = ViewNode();
    if (!node) return;
    // Brings the scale back from the 1.1 that WillDisappear leaves behind.
    tweener->LocalScale(TWEEN_SUBJECT, node, {1, 1, 1}, 0.2f);
    tweener->FadeIn(TWEEN_SUBJECT, canvasGroup, 0.2f);
    // Needed on every return, since WillDisappear ends by making the node inactive.
    node->SetActive(true);
}

void MainMenuView::WillDisappear() {
    BaseOverlayView::WillDisappear();
    // Otherwise the menu would come back with the question still open and the keys still bound to
    // it.
    CloseQuitQuestion();
    Node* node = ViewNode();
    if (!node) return;
    tweener->LocalScale(TWEEN_SUBJECT, node, {1.1f, 1.1f, 1}, 0.2f);
    // The node is switched off by the fade's callback rather than here, so the menu stays visible
    // while it fades. The callback holds the node and not the view.
    tweener->FadeOut(TWEEN_SUBJECT, canvasGroup, 0.2f, nullptr, [node] { node->SetActive(false); });
}

}  // namespace zq
