/*
 * Puts the player's HUD over the world view and ties both to the engine. The constructor builds
 * the whole node tree once; InstallInto then gives the scene pointers to its parts, Attach
 * supplies the engine, and Init picks the minimap picture and opens the gate for Update and
 * RenderHud. Each frame, Update lays out the HUD, handles input, moves the camera and then
 * refreshes what depends on it. The appear, disappear and state calls only switch and fade parts
 * of the tree, which stays built between rounds.
 */
#include "render/GameView.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "assets/AssetsManager.h"
#include "runtime/ui/CachedGroup.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/ShapeSprites.h"
#include "shell/Localisation.h"
#include "shell/MathUtils.h"
#include "shell/Tweener.h"
#include "shell/Utils.h"

namespace zq {

namespace {
Node* Stretched(Node& parent, const std::string& name) {
    Node* n = parent.CreateChild(name);
    n->Rect().SetStretch();
    return n;
}

// The sprite may be null: the minimap's picture starts that way and gets its sprite in Init.
Image* AddImage(Node& node, std::shared_ptr<Sprite> sprite, Color color) {
    auto* image = node.AddComponent<Image>();
    image->sprite = std::move(sprite);
    image->color = color;
    image->raycastTarget = false;
    return image;
}
}  // namespace

// The clock and assets manager must be set, because the base class takes references to them before
// the body runs. The base is initialised before context_, so it reads the context before it is
// moved from.
GameView::GameView(Context context) : WorldView(*context.clock, *context.assetsManager), context_(std::move(context)) {
    if (!context_.i18n || !context_.input || !context_.screen)
        throw std::invalid_argument("GameView needs texts, input and a screen");
    hud_.fonts = context_.fonts;
    events_ = std::make_unique<EventSystem>(hud_, *context_.input);
    BuildHud();
}

GameView::~GameView() = default;

void GameView::BuildHud() {
    Node& root = hud_.Root();
    canvasGroup_ = root.AddComponent<CanvasGroup>();
    gameUIRoot_ = Stretched(root, "game_ui");
    wormLabelLayer_ = Stretched(*gameUIRoot_, "worm_labels");

    lensNode_ = Stretched(*gameUIRoot_, "lens");
    // Starts fully transparent and inactive; Update fades it in while the zoom ability is on.
    lensSprite_ = AddImage(*lensNode_, ShapeSprites::Vignette(256), {1, 1, 1, 0});
    lensNode_->SetActive(false);

    floatingNode_ = Stretched(*gameUIRoot_, "floating_strings");
    floatingStringRoot_ = std::make_unique<FloatingStringRoot>(*floatingNode_, *context_.i18n, *context_.clock);

    abilitiesNode_ = gameUIRoot_->CreateChild("abilities");
    abilitiesNode_->Rect().SetFixed({0.5f, 1.0f}, {400, AbilitiesRoot::ICON_SIZE}, {0, -14}, {0.5f, 1.0f});
    abilitiesRoot_ = std::make_unique<AbilitiesRoot>(*abilitiesNode_, *context_.assetsManager, *context_.clock);

    scoreTableNode_ = gameUIRoot_->CreateChild("score_table");
    scoreTableNode_->Rect().SetFixed({1.0f, 1.0f}, {270, 0}, {-14, -6}, {1.0f, 1.0f});
    // Rows change a few times a second at most; between changes the table is one quad.
    scoreTableNode_->AddComponent<CachedGroup>();
    ScoreTable::Context sc;
    sc.assetsManager = context_.assetsManager;
    sc.i18n = context_.i18n;
    // Read through a callback rather than copied, because UpdateParams sets the flag anew for each
    // round after the table has been built.
    sc.showPlayerNames = [this] { return showPlayerNames_; };

    // The minimap: a dark disc, the server's picture, a rim and the player's marker.
    miniMap_ = gameUIRoot_->CreateChild("minimap");
    const float d = 2 * MINIMAP_RADIUS;
    miniMap_->Rect().SetFixed({1.0f, 0.0f}, {d, d}, {-18 - MINIMAP_RADIUS, 18 + MINIMAP_RADIUS});
    // Disc, picture and rim change only with a new picture: drawn once into a layer. The
    // marker moves every frame, so it stays out of it.
    Node* picture = Stretched(*miniMap_, "minimap_picture");
    picture->AddComponent<CachedGroup>();
    AddImage(*picture, ShapeSprites::Disc(128), {0.02f, 0.03f, 0.07f, 0.5f});
    Node* data = Stretched(*picture, "minimap_data");
    miniMapDataImage_ = AddImage(*data, nullptr, {1, 1, 1, 0.5f});
    Node* rim = Stretched(*picture, "minimap_rim");
    AddImage(*rim, ShapeSprites::Ring(128, 0.05f), {1, 1, 1, 0.55f});
    wormThisMapPoint_ = miniMap_->CreateChild("worm_this_map_point");
    wormThisMapPoint_->Rect().SetFixed({0.5f, 0.5f}, {10, 10});
    AddImage(*wormThisMapPoint_, ShapeSprites::Disc(32), {1.0f, 0.86f, 0.1f, 1.0f});
    Node* dot = Stretched(*wormThisMapPoint_, "core");
    dot->Rect().SetStretch(3, 3, 3, 3);
    AddImage(*dot, ShapeSprites::Disc(16), {0.9f, 0.2f, 0.1f, 1.0f});

    controlsNode_ = Stretched(*gameUIRoot_, "game_controls");
    gameControls_ =
        std::make_unique<GameControls>(ControlContext{context_.input, context_.screen, context_.clock}, *controlsNode_,
                                       [this] { return engine_ ? engine_->GetLastSentControlData() : WormStep{}; });
    // Heading of the own worm, taken from the vector between its points 1 and 0; a difference of
    // (0, 2) gives an angle of pi / 2 before normalising. There is no answer without an engine,
    // with fewer than two points, or when both points coincide and so define no direction.
    gameControls_->SetWormHeading([this]() -> std::optional<float> {
        if (!engine_) return std::nullopt;
        const Worm& own = engine_->GetWormThis();
        if (own.GetPointsCount() < 2) return std::nullopt;
        const Vector2 d = own.LastPoints()[0] - own.LastPoints()[1];
        if (d.x == 0.0f && d.y == 0.0f) return std::nullopt;
        return MathUtils::NormDir(std::atan2(d.y, d.x));
    });
    controlsNode_->SetActive(false);
    scoreTable_ = std::make_unique<ScoreTable>(*scoreTableNode_, std::move(sc));
    dpiProvider_ = std::make_unique<MaterialScreenDPIProider>(Materials(), *context_.screen);
}

// The scene receives plain pointers to objects this view owns, so the view must outlive the
// scene's use of them.
void GameView::InstallInto(Engine::Scene& scene) {
    WorldView::InstallInto(scene);
    scene.gameView = this;
    scene.scoreTable = scoreTable_.get();
    scene.abilitiesRoot = abilitiesRoot_.get();
    scene.floatingStringRoot = floatingStringRoot_.get();
    scene.miniMapTexture = &context_.assetsManager->GetMiniMapTexture();
}

void GameView::Attach(Engine& engine) {
    // The engine is not owned and must stay alive while attached. The callbacks made in BuildHud
    // begin to use it from here on.
    engine_ = &engine;
    WorldView::Attach(engine);
    scoreTable_->SetEngine(&engine);
}

int GameView::ScreenWidth() const { return context_.screen->Width(); }
int GameView::ScreenHeight() const { return context_.screen->Height(); }

void GameView::Init() {
    if (context_.resultView) context_.resultView->Init();
    // The picture the engine writes: the assets manager's minimap unless the scene gave another.
    const AssetSprite& mini = context_.assetsManager->GetMiniMapSprite();
    // Call this after Attach, or a texture the scene supplied is not noticed. Such a texture is
    // shown whole, while the assets manager's own is shown through its sprite's UV rectangle.
    Texture* written = engine_ ? engine_->MiniMapTexture() : nullptr;
    if (written && written != mini.texture) miniMapDataImage_->sprite = Sprite::Borrow(written);
    else miniMapDataImage_->sprite = mini.texture ? Sprite::Borrow(mini.texture, mini.UvRect()) : nullptr;
    miniMapDataImage_->color = {1, 1, 1, 0.5f};
    initialized_ = true;
}

void GameView::WillAppear() {
    if (context_.fadeOutMenuBackground) context_.fadeOutMenuBackground();
    gameUIRoot_->SetActive(true);
    // The root must be active again before the fade, since WillDisappear leaves it switched off.
    hud_.Root().SetActive(true);
    if (context_.tweener) {
        context_.tweener->LocalScale(TWEEN_SUBJECT, &hud_.Root(), {1, 1, 1}, 0.7f);
        context_.tweener->FadeIn(TWEEN_SUBJECT, canvasGroup_, 0.7f);
    } else {
        hud_.Root().localScale = {1, 1, 1};
        canvasGroup_->alpha = 1;
    }
}

// Hides the game UI at once but keeps the root active through the 0.2 s fade; the tween's end
// callback switches it off. Without a tweener the end state is set directly.
void GameView::WillDisappear() {
    gameUIRoot_->SetActive(false);
    if (context_.tweener) {
        context_.tweener->LocalScale(TWEEN_SUBJECT, &hud_.Root(), {1.1f, 1.1f, 1}, 0.2f);
        context_.tweener->FadeOut(TWEEN_SUBJECT, canvasGroup_, 0.2f, nullptr, [this] { hud_.Root().SetActive(false); });
    } else {
        canvasGroup_->alpha = 0;
        hud_.Root().SetActive(false);
    }
}

// The controls' node is switched on before the controls are told to appear, and SetStateResult
// goes the other way round, so both notices arrive while the node is active. The hooks and the
// result view are optional.
void GameView::SetStateGame() {
    playing_ = true;
    if (context_.onStateGame) context_.onStateGame();
    controlsNode_->SetActive(true);
    gameControls_->WillAppear();
    if (context_.resultView) context_.resultView->WillDisappear();
}

void GameView::SetStateResult() {
    playing_ = false;
    if (context_.onStateResult) context_.onStateResult();
    gameControls_->WillDisappear();
    controlsNode_->SetActive(false);
    if (context_.resultView) context_.resultView->WillAppear();
}

// Must run before the round's labels are created: CreateWormLabel reads showPlayerNames_ once, so
// labels that exist already would keep their text.
void GameView::UpdateParams(const GameParams& gameParams, bool shouldShowPlayerNames) {
    ResetForRound();
    showPlayerNames_ = shouldShowPlayerNames;
    Background().SetWorldRadius(gameParams.worldRadius);
    Background().SetSprite(gameParams.gameMode == GameMode::TEAM2 ? ArenaBackground::Sprite::TEAM2
                                                                  : ArenaBackground::Sprite::ARENA);
}

std::unique_ptr<IWormLabel> GameView::CreateWormLabel(const WormConfig& cfg) {
    auto label = std::make_unique<WormLabel>(*wormLabelLayer_, "nick_" + std::to_string(cfg.id));
    label->Text().fontSize = LABEL_FONT_SIZE;
    const std::string name = Utils::Utf16ToUtf8(cfg.name);
    // The own worm shows its real name in white even when names are hidden. Others get their
    // skin's main colour, adjusted by ReadableOnDark, and "---" in place of a hidden name. With no
    // engine attached, each worm counts as another's.
    if (engine_ && cfg.id == engine_->GetGameParams().wormThisId) {
        label->SetWormThis(true);
        label->SetTint(1, 1, 1, 1);
        label->SetNickname(name);
    } else {
        const Color c = ScoreTable::ReadableOnDark(context_.assetsManager->GetResources().GetWormSkinById(cfg.skin).primeColor);
        label->SetTint(c.r, c.g, c.b, c.a);
        label->SetNickname(showPlayerNames_ ? name : "---");
    }
    return label;
}

void GameView::UpdateWormLabelPosition(const Worm& worm) {
    // The cast gives null both for a worm without a label and for a label of another class; either
    // is skipped.
    auto* label = dynamic_cast<WormLabel*>(worm.GetWormLabel());
    if (!label) return;
    const Vector2 head = worm.GetHeadPosition();
    // The label hangs three segment radii from the head, so the gap grows with the worm: a head at
    // y = 10 with radius 0.5 puts it at 8.5.
    const Vector2 screen = GetCamera().WorldToScreenPoint({head.x, head.y - 3.0f * worm.GetSegmentRadius()});
    const Rect layer = wormLabelLayer_->Rect().rect();
    const float w = static_cast<float>(std::max(1, ScreenWidth())), h = static_cast<float>(std::max(1, ScreenHeight()));
    // Turns pixels into the layer's units by way of the fraction of the screen. At pixel 480 of
    // 1920, a layer from -640 with width 1280 gives -640 + 1280 * 0.25 = -320. The lower bound of
    // 1 on w and h prevents division by zero.
    label->SetLocalPosition(layer.x + layer.width * screen.x / w, layer.y + layer.height * screen.y / h);
}

void GameView::Update() {
    if (!initialized_ || !engine_) return;
    const int width = ScreenWidth(), height = ScreenHeight();
    if (width <= 0 || height <= 0) return;
    const float dt = context_.clock->DeltaTimeSec();
    // Layout runs before the events so that they are handled against this frame's positions and
    // screen size.
    hud_.Layout(width, height);
    events_->Process(context_.clock->TimeSec(), dt);
    hud_.Root().CollectDestroyed();

    // Has to precede the label updates below, which project world positions through the camera.
    WorldView::Update(width, height);

    const Worm& own = engine_->GetWormThis();
    const auto& abilities = own.GetAbilities();
    const auto zoom = abilities.find(Ability::ZOOM_TYPE);
    const float target = zoom != abilities.end() && zoom->second.enabled ? 0.1f : 0.0f;
    // Closes a share dt of the remaining gap each frame, so the lens eases over roughly a second:
    // from 0 towards 0.1, a 0.016 s frame adds 0.0016. The clamp matters after a long frame: with
    // dt = 3, fading out from 0.1 would otherwise reach -0.2.
    lensAlpha_ = std::clamp(lensAlpha_ + dt * (target - lensAlpha_), 0.0f, 1.0f);
    lensNode_->SetActive(lensAlpha_ > 0.0f);
    lensSprite_->color = {1, 1, 1, lensAlpha_};

    const Vector2 head = own.GetHeadPosition();
    const float radius = engine_->GetGameParams().worldRadius;
    // Scales the head's position from world radius to map radius, so a worm 250 out in a world of
    // 500 is drawn halfway to the rim. With a radius of zero the marker keeps its last place
    // instead of dividing by it.
    if (radius > 0.0f)
        wormThisMapPoint_->Rect().anchoredPosition = {head.x / radius * MINIMAP_RADIUS, head.y / radius * MINIMAP_RADIUS};

    if (own.HasWormLabel()) UpdateWormLabelPosition(own);
    // The own worm is placed separately above, as the engine hands it out apart from this
    // dictionary.
    for (const auto& [id, worm] : engine_->GetWormsDict())
        if (worm->HasWormLabel()) UpdateWormLabelPosition(*worm);

    gameControls_->Update();
    scoreTable_->RefreshOwnScore();
    abilitiesRoot_->Update();
    floatingStringRoot_->Update(hud_.ScaleFactor());
    dpiProvider_->Update();
}

void GameView::RenderHud(Renderer& renderer) {
    // Before Init nothing is drawn, matching Update, which has not laid out the HUD by then
    // either.
    if (!initialized_) return;
    hud_.Draw(renderer, context_.clock->TimeSec());
}

}  // namespace zq
