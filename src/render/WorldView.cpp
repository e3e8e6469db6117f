/*
 * Follows a point in the world with a camera and prepares the frame's background and draw list.
 * The constructor wires the portion renderer and worm factory to this view's list, camera and
 * materials; InstallInto hands them to a scene, and Attach then supplies the engine. Each Update
 * eases zoom and position, gives the engine its view rectangle and settles the background, so it
 * must come before reading ClearColor() and calling Render. Without an engine, Update changes
 * nothing.
 */
#include "render/WorldView.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "assets/AssetsManager.h"
#include "shell/MathUtils.h"
#include "shell/Utils.h"

namespace zq {

// clearColor_ reads settings_, not the moved-from parameter, which relies on settings_ being
// declared before it.
WorldView::WorldView(Settings settings) : settings_(std::move(settings)), clearColor_(settings_.clearColor) {
    if (!settings_.clock) throw std::invalid_argument("WorldView needs a frame clock");
    bgHue = MathUtils::Random(360.0f);

    PortionsClusterMeshManager::Context pc;
    pc.drawList = &list_;
    pc.clock = settings_.clock;
    pc.camera = &camera_;
    pc.portionBaseMaterial = &portionBaseMaterial_;
    pc.portionGlowMaterial = &portionGlowMaterial_;
    pc.currentResources = settings_.currentResources;
    // Looked up at call time because the engine is attached later; until then the mode is ARENA.
    pc.gameMode = [this] { return engine_ ? engine_->GetGameParams().gameMode : GameMode::ARENA; };
    portions_ = std::make_unique<PortionsClusterMeshManager>(std::move(pc));

    WormMeshManager::Context wc;
    wc.drawList = &list_;
    wc.materialTemplate = &wormMaterial_;
    wc.clock = settings_.clock;
    wc.camera = &camera_;
    wc.abilityRegions = settings_.abilityRegions;
    wc.currentResources = settings_.currentResources;
    wormFactory_ = std::make_unique<WormMeshManager::Factory>(std::move(wc));
}

WorldView::WorldView(const FrameClock& clock, AssetsManager& assets)
    : WorldView([&] {
          Settings s;
          s.clock = &clock;
          // The manager owns its resources and replaces them whole; hand out a non-owning view.
          s.currentResources = [&assets] {
              // An empty owner makes this pointer keep nothing alive. Each call asks the manager
              // again, so replaced resources are picked up, but a result must not be held across a
              // replacement.
              return std::shared_ptr<const AssetsResources>(std::shared_ptr<void>(), &assets.GetResources());
          };
          s.abilityRegions = {assets.magnetRegion, assets.velocityRegion, assets.flexARegion, assets.flexBRegion};
          return s;
      }()) {}

void WorldView::InstallInto(Engine::Scene& scene) {
    scene.portionsClusterMeshManager = portions_.get();
    scene.wormMeshManagerFactory = wormFactory_.get();
}

// The short side, capped at 0.625 of the long one: 1920 x 1080 gives 1080, while 1000 x 1000 gives
// 625.
float WorldView::SceneSize(int w, int h) {
    return std::min(static_cast<float>(std::min(w, h)), 0.625f * static_cast<float>(std::max(w, h)));
}

Color WorldView::BackgroundColor(float hueDeg, float sinValue, float r, float R, float* sinPower) {
    constexpr float PI2f = 6.28318531f;
    if (r > R - 10.0f) {
        // `p` rises from 0 to 1 over the last 10 units before the border and stays 1 beyond it.
        const float p = std::clamp((r - R) / 10.0f + 1.0f, 0.0f, 1.0f);
        if (sinPower) *sinPower = p;
        const float h = hueDeg * PI2f / 360.0f;
        // Mixes the hue with red as directions on the colour circle, so it turns the short way
        // round. Hue 240 at p = 0.5 becomes 300, not 120; adding a full turn before fmod keeps the
        // result from going negative.
        const float hue = std::fmod(std::atan2((1 - p) * std::sin(h), p + (1 - p) * std::cos(h)) + PI2f, PI2f) / PI2f;
        return Utils::ColorFromHSLA(hue, 1.0f, 0.75f - 0.25f * p, 0.1f + 0.2f * p * (0.5f + 0.5f * sinValue));
    }
    if (sinPower) *sinPower = 0.0f;
    return Utils::ColorFromHSLA(hueDeg / 360.0f, 1.0f, 0.75f, 0.1f);
}

void WorldView::Update(int screenWidth, int screenHeight) {
    if (!engine_ || screenWidth <= 0 || screenHeight <= 0) return;
    const float dt = settings_.clock->DeltaTimeSec();
    const float t = settings_.clock->TimeSec();
    sceneSize = SceneSize(screenWidth, screenHeight);

    // Waits for a visible worm with a real size, then jumps to the engine's radius once; later
    // changes are eased below.
    if (zoomPending_ && engine_->GetWormThis().IsVisible() && engine_->GetWormThis().GetSegmentRadius() > 0.0f) {
        relativeCanvasScale = engine_->GetViewRadius();
        zoomPending_ = false;
    }
    relativeCanvasScale = Utils::TimeDeltaIncrementSec(relativeCanvasScale, engine_->GetViewRadius(), dt, 2.0f);
    bgHue += 10.0f * dt;
    if (bgHue > 360.0f) bgHue = std::fmod(bgHue, 360.0f);
    // One pulse lasts 1.2 seconds.
    bgSin = std::sin(t * 1.6666666f * 3.14159265f);

    const Worm& own = engine_->GetWormThis();
    Vector2 head = own.GetHeadPosition();
    if (pointOfViewTarget) {
        // This replaces `head` for the rest of the method, so the border colour below follows the
        // watched point too.
        if (const std::optional<Vector2> target = pointOfViewTarget()) head = *target;
    }
    pointOfViewPosition.x = MathUtils::LinearApproach(pointOfViewPosition.x, head.x, dt, 0.5f, 0.033333f);
    pointOfViewPosition.y = MathUtils::LinearApproach(pointOfViewPosition.y, head.y, dt, 0.5f, 0.033333f);

    // `d` is pixels per world unit: a scene size of 1080 at scale 15 gives 72, so a 1920 x 1080
    // screen shows about 26.7 x 15 units. The camera takes half of each.
    const float d = sceneSize / relativeCanvasScale;
    const float worldW = screenWidth / d, worldH = screenHeight / d;
    engine_->SetViewBorder({pointOfViewPosition.x - worldW / 2, pointOfViewPosition.y - worldH / 2, worldW, worldH});
    camera_.SetViewport(screenWidth, screenHeight);
    camera_.SetOrthographic(worldW / 2, worldH / 2);
    camera_.SetPosition(pointOfViewPosition);

    const float R = engine_->GetGameParams().worldRadius;
    background_.SetWorldRadius(R);
    background_.SetColor(BackgroundColor(bgHue, bgSin, head.Length(), R, &bgSinPower));
    // Comes last because it reads both the camera's view and the background colour set above.
    PlaceBoard();
}

// Applied at once, so the clear colour and the board agree even before the next Update.
void WorldView::SetBoardInClearColor(bool value) {
    settings_.boardInClearColor = value;
    PlaceBoard();
}

// One flag drives both sides, so the board's colour is either in the clear colour or left to the
// geometry, not blended twice.
void WorldView::PlaceBoard() {
    const bool inClear = settings_.boardInClearColor && background_.BoardCovers(camera_.ViewRect());
    background_.SetBoardInClearColor(inClear);
    clearColor_ = inClear ? BlendOver(background_.GetColor(), settings_.clearColor) : settings_.clearColor;
}

Color WorldView::BlendOver(Color over, Color under) {
    // In bytes, as the board's tint and the cleared frame hold them: c = s a + d (1 - a), rounded.
    const Color32 s = over.ToColor32(), d = under.ToColor32();
    // For example, 200 over 10 with alpha 51 gives (200 * 51 + 10 * 204) / 255 = 48.
    auto mix = [a = s.a](std::uint8_t sc, std::uint8_t dc) {
        return static_cast<float>(std::lround((sc * a + dc * (255 - a)) / 255.0)) / 255.0f;
    };
    return {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), 1.0f};
}

void WorldView::Render(Renderer& renderer) {
    // Only the pixel size is replaced here; the next Update sets the world extents to match.
    if (camera_.PixelWidth() != renderer.Width() || camera_.PixelHeight() != renderer.Height()) {
        // Not updated for this output yet: keep the aspect, fill the output.
        camera_.SetViewport(renderer.Width(), renderer.Height());
    }
    list_.Draw(renderer, camera_);
}

}  // namespace zq
