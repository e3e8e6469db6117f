/*
 * Plays a recorded demo through a private frame loop whose clock belongs to the recording. Advance
 * turns app time into a budget of recorded seconds and runs prepared frames until it is spent;
 * each frame feeds the player, then updates the view and the engine. Seeking and single steps run
 * the same loop without the budget. The view asks Target for the camera position, which depends on
 * the free camera and the followed id.
 */
#include "screens/ReplayScene.h"

#include <algorithm>
#include <vector>

#include "assets/AssetsManager.h"
#include "runtime/gfx/Renderer.h"
#include "runtime/ui/Node.h"
#include "session/Worm.h"
#include "shell/Utils.h"

namespace zq {

namespace {
GameView::Context ContextOf(const ReplayScene::Shared& s, const FrameClock& clock, Tweener& tweener) {
    GameView::Context c;
    c.clock = &clock;
    c.assetsManager = s.assetsManager;
    c.i18n = s.i18n;
    c.input = s.input;
    c.screen = s.screen;
    c.fonts = s.fonts;
    c.tweener = &tweener;
    return c;
}

// The engine gets the replay's clock and scheduler, and the view installs its own parts into the
// scene.
Engine::Scene SceneOf(GameView& view, const FrameClock& clock, Scheduler& scheduler, AssetsManager& assets) {
    Engine::Scene scene;
    scene.clock = &clock;
    scene.scheduler = &scheduler;
    scene.miniMapTexture = &assets.GetMiniMapTexture();
    view.InstallInto(scene);
    return scene;
}
}  // namespace

// Members are built in the order the header declares them: the view needs the clock and tweener,
// the engine needs the view, and the player needs the engine and processor. Keep that order. The
// assets manager is dereferenced here, so it must not be null.
ReplayScene::ReplayScene(std::shared_ptr<const Demo> demo, Shared shared)
    : demo_(std::move(demo)),
      view_(ContextOf(shared, clock_, tweener_)),
      engine_(SceneOf(view_, clock_, scheduler_, *shared.assetsManager)),
      player_(*demo_, engine_, processor_, clock_) {
    view_.Attach(engine_);
    view_.pointOfViewTarget = [this] { return Target(); };
    view_.Init();
    view_.WillAppear();
    view_.SetStateGame();
    // Nobody steers a recording: the controls stay hidden.
    if (Node* controls = view_.GameUIRoot().FindDescendant("game_controls")) controls->SetActive(false);
    step_ = loop_.Add(FrameStage::Update, [this] {
        player_.Feed();
        view_.Update();
        engine_.Update();
    });
    player_.Start();
}

ReplayScene::~ReplayScene() {
    // The callback reads the engine, which is destroyed before the view, so it is cleared first.
    view_.pointOfViewTarget = nullptr;
    view_.WillDisappear();
}

void ReplayScene::SetSpeed(double speed) { speed_ = std::clamp(speed, MIN_SPEED, MAX_SPEED); }

void ReplayScene::Advance(double realDeltaSec) {
    if (paused_) return;
    // Debt is capped at one recorded second, so a long stall does not cause a long catch-up. A
    // frame may overspend: 0.010 owed minus a 0.016 frame leaves -0.006, which the next call makes
    // up.
    owedSec_ = std::min(owedSec_ + realDeltaSec * speed_, 1.0);
    for (int n = 0; owedSec_ > 0 && n < MAX_FRAMES_PER_STEP && player_.PrepareFrame(); ++n) {
        loop_.RunFrame();
        // The minimum charge makes the debt shrink even on a frame of zero length.
        owedSec_ -= std::max(1e-4, static_cast<double>(clock_.DeltaTimeSec()));
    }
    if (player_.AtEnd()) owedSec_ = 0;
}

void ReplayScene::SeekTo(double sec) {
    sec = std::clamp(sec, 0.0, DurationSec());
    // Seeking restarts even when the target lies ahead. For 42 s, coarse frames run up to 41 s,
    // then exact ones to 42.
    player_.Start();
    owedSec_ = 0;
    while (player_.PositionSec() < sec - 1.0 && player_.PrepareCoarseFrame()) loop_.RunFrame();
    while (player_.PositionSec() < sec && player_.PrepareFrame()) loop_.RunFrame();
}

void ReplayScene::StepFrame() {
    paused_ = true;
    if (player_.PrepareFrame()) loop_.RunFrame();
}

void ReplayScene::Render(Renderer& renderer) {
    renderer.BeginFrame(view_.ClearColor());
    view_.Render(renderer);
    view_.RenderHud(renderer);
}

const Worm* ReplayScene::Followed() const {
    if (followId_ < 0) return nullptr;
    const auto& worms = engine_.GetWormsDict();
    const auto it = worms.find(followId_);
    return it == worms.end() ? nullptr : it->second.get();
}

// The free camera wins over a followed worm; an invisible or vanished worm gives no target.
std::optional<Vector2> ReplayScene::Target() const {
    if (freeCamera_) return freeCamera_;
    if (const Worm* w = Followed(); w && w->IsVisible()) return w->GetHeadPosition();
    return std::nullopt;
}

void ReplayScene::FollowOwn() {
    freeCamera_.reset();
    followId_ = -1;
}

void ReplayScene::FollowNext() {
    freeCamera_.reset();
    std::vector<std::int16_t> ids;
    for (const auto& [id, worm] : engine_.GetWormsDict())
        if (worm->IsVisible() && worm->alive) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    // Picks the first id above the current one, so it works even if that worm has gone. With ids
    // 3, 7 and 12, -1 leads to 3, 5 to 7, and 12 back to -1.
    const auto next = std::upper_bound(ids.begin(), ids.end(), followId_);
    followId_ = next == ids.end() ? -1 : *next;
}

// Picks the nearest visible head, if close enough: a segment radius of 0.5 allows a distance of 3,
// and 0.2 the minimum of 2. A miss leaves the camera unchanged.
bool ReplayScene::FollowAt(Vector2 pixel) {
    const Vector2 world = view_.GetCamera().PixelToWorld(pixel);
    const Worm* best = nullptr;
    float bestDistance = 0;
    for (const auto& [id, worm] : engine_.GetWormsDict()) {
        if (!worm->IsVisible()) continue;
        const float d = (worm->GetHeadPosition() - world).Length();
        if (!best || d < bestDistance) {
            best = worm.get();
            bestDistance = d;
        }
    }
    // Within a few body widths of the head, or it was not meant for a worm.
    if (!best || bestDistance > std::max(2.0f, 6.0f * best->GetSegmentRadius())) return false;
    freeCamera_.reset();
    followId_ = best->GetConfig().id;
    return true;
}

void ReplayScene::DragFreeCamera(Vector2 pixelDelta) {
    // The first drag starts from the present view position, so the picture does not jump.
    if (!freeCamera_) freeCamera_ = view_.PointOfViewPosition();
    const Vector2 scale = view_.GetCamera().Scale();
    if (scale.x == 0 || scale.y == 0) return;
    // Subtracting makes the world move with the pointer: 40 pixels at scale 20 shift the camera by
    // -2.
    freeCamera_->x -= pixelDelta.x / scale.x;
    freeCamera_->y -= pixelDelta.y / scale.y;
}

std::string ReplayScene::FollowedName() const {
    if (freeCamera_) return "-";
    const Worm* w = Followed();
    return w ? Utils::Utf16ToUtf8(w->GetConfig().name) : std::string();
}

}  // namespace zq
