/*
 * Moves, draws and fades a worm whose body is a chain of points. Steps advance the body in whole
 * moves, while UpdateKinematics blends the past and last chains each frame, smooths the result
 * into the drawn points and hands the mesh manager an in-view or out-of-view update.
 * UpdateAppearance steps the opacities and hides a dead worm once it has faded. Visibility changes
 * go through AppearanceDidChange, which prepares the mesh and label or schedules a delayed mesh
 * release.
 */
#include "session/Worm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "session/Engine.h"
#include "shell/MathUtils.h"
#include "shell/Utils.h"
#include "shell/Logger.h"

namespace zq {

namespace {
[[maybe_unused]] const Logger& LOG = Logger::GetLogger("Worm");

constexpr float WEIGHT_EXPONENT = std::bit_cast<float>(0x3F3504F3u);  // 1 / sqrt(2)
constexpr float SMOOTHING_BASE = std::bit_cast<float>(0x3DE392E0u);   // about 0.11112


// An ability missing from the dictionary counts the same as a disabled one.
bool HasEnabled(const AbilitiesDict& abilities, std::uint8_t type) {
    auto it = abilities.find(type);
    return it != abilities.end() && it->second.enabled;
}
}  // namespace

Worm::Worm(Engine& engine, std::string name, bool ownWorm)
    : engine_(engine), name_(std::move(name)), isWormThis(ownWorm), lifeToken_(std::make_shared<Worm*>(this)) {
    auto* factory = engine_.GetScene().wormMeshManagerFactory;
    // Only creates the manager; its mesh is initialised when the worm first becomes visible.
    meshManager = factory->Create(*this);
}

Worm::~Worm() = default;

// Visibility does not change here, so this alone neither initialises the mesh nor makes a label.
// Both read the config when the worm is shown, so set it before SetVisible(true).
void Worm::SetConfig(const WormConfig& config) {
    bool was = visible_;
    config_ = config;
    AppearanceDidChange(was);
}

void Worm::SetVisible(bool visible) {
    bool was = visible_;
    visible_ = visible;
    AppearanceDidChange(was);
}

void Worm::SetDefaults() {
    SetWeight(0.25f);
    config_.name.clear();
    alive = true;
    abilities.clear();
    visible_ = false;
}

void Worm::SetWeight(float weight) { SetWeight(weight, engine_.GetGameParams()); }

// Derives radius and point count from the weight. A weight of 0.25, below the maximum, gives b of
// about 1.17, s of about 5.45, a radius of about 0.248 and n of about 3.24, so three points.
void Worm::SizeFor(float weight, const GameParams& params) {
    sizedWeight_ = weight;
    sizedWeightMax_ = params.wormWeightMax;
    sizedWeightSigma_ = params.wormWeightSigma;
    float w = weight;
    float m = params.wormWeightMax;
    if (weight > m) {
        float s = params.wormWeightSigma;
        // Growth past the maximum flattens without a jump: with m = 100 and s = 50, a weight of
        // 150 counts as about 139, and no weight reaches 100 + 50 x pi / 2.
        w = m + s * std::atan((weight - m) / s);
    }
    float b = std::pow(5.0f * w, WEIGHT_EXPONENT);
    float s = std::sqrt(4.0f * b + 25.0f);
    radius = (0.9f * s + 5.0f) * 0.025f;
    boundingRadius = radius * 1.325f;
    float n = (s - 5.0f) * 5.0f + 1.0f;
    // A weight the server got wrong (NaN) must not turn into an out-of-range count.
    int count = n >= 3.0f ? (n <= 200.0f ? static_cast<int>(n) : 200) : 3;
    int old = pointsCount;
    // New points start on the old tail in all three arrays, since the next frame reads each of
    // them; going from 3 to 5 copies point 2 into 3 and 4. With no old points there is no tail to
    // copy. Shrinking only lowers the count.
    if (old > 0 && old < count) {
        auto i0 = static_cast<std::size_t>(old);
        auto i1 = static_cast<std::size_t>(count);
        auto& pastPoints = chains_[past_];
        auto& lastPoints = chains_[last_];
        std::fill(pastPoints.begin() + i0, pastPoints.begin() + i1, pastPoints[i0 - 1]);
        std::fill(lastPoints.begin() + i0, lastPoints.begin() + i1, lastPoints[i0 - 1]);
        std::fill(drawnPoints.begin() + i0, drawnPoints.begin() + i1, drawnPoints[i0 - 1]);
    }
    pointsCount = count;
    sizedCount_ = count;
}

void Worm::Step(float x, float y, bool accelerating) {
    BodyStep body;
    if (StepHead(x, y, accelerating, body)) FollowHeads({&body, 1});
}

// Each new point mixes its own old place, the old place of the point ahead and the new place of
// the point ahead. With k = 0.25, c = 0.5, old points 10 and 9 and a new head at 11, the second
// point becomes 19 x 0.25 + 11 x 0.5 = 10.25. Points within a body must go in order, but bodies
// are independent, so four advance together.
void Worm::FollowHeads(std::span<const BodyStep> bodies) {
    constexpr std::size_t LANES = 4;
    for (std::size_t first = 0; first < bodies.size(); first += LANES) {
        const std::size_t used = std::min(LANES, bodies.size() - first);
        const BodyStep* lane = bodies.data() + first;
        std::size_t longest = 0;
        std::array<Vector2, LANES> p{}, before{};
        for (std::size_t l = 0; l < used; ++l) {
            longest = std::max(longest, lane[l].count);
            p[l] = lane[l].from[0];
            // The new head must already be in to[0]; the loop below starts at point 1.
            before[l] = lane[l].to[0];
        }
        for (std::size_t i = 1; i < longest; ++i) {
            // Unrolled, so that each lane's values stay in registers.
            auto follow = [&](std::size_t l) {
                // The test against used comes first, because lanes past it lie outside the span.
                if (l >= used || i >= lane[l].count) return;
                const Vector2 q = lane[l].from[i];
                const Vector2 v = (p[l] + q) * lane[l].k + before[l] * lane[l].c;
                lane[l].to[i] = v;
                before[l] = v;
                p[l] = q;
            };
            static_assert(LANES == 4);
            follow(0);
            follow(1);
            follow(2);
            follow(3);
        }
    }
}

void Worm::UpdateKinematics(float t, const Rect& viewBorder) {
    if (!visible_) return;
    auto count = static_cast<std::size_t>(pointsCount);
    // The drawn points' box, found on the way: a worm none of whose control points comes within
    // its bounding radius of the view draws nothing, and its mesh needs no walk of them.
    constexpr float FAR = std::numeric_limits<float>::infinity();
    // The box starts inside out, so with no usable point it overlaps nothing and the worm counts
    // as out of view.
    float minX = FAR, minY = FAR, maxX = -FAR, maxY = -FAR;
    auto extend = [&](Vector2 p) {
        // Comparisons leave a NaN point out, as the visibility test does.
        minX = p.x < minX ? p.x : minX;
        maxX = p.x > maxX ? p.x : maxX;
        minY = p.y < minY ? p.y : minY;
        maxY = p.y > maxY ? p.y : maxY;
    };
    if (alive) {
        float dt = engine_.Clock().DeltaTimeSec();
        // Tying the factor to elapsed time keeps smoothing independent of frame rate: one frame of
        // 0.095 s keeps about 1/9 of the gap, and two of half that keep 1/3 each, again 1/9.
        float a = std::pow(SMOOTHING_BASE, dt / 0.095f);
        const auto& pastPoints = chains_[past_];
        const auto& lastPoints = chains_[last_];
        for (std::size_t i = 0; i < count; ++i) {
            // At t = 0 the target is the past chain, at t = 1 the last one.
            Vector2 target = pastPoints[i] + (lastPoints[i] - pastPoints[i]) * t;
            drawnPoints[i] = target + (drawnPoints[i] - target) * a;
            extend(drawnPoints[i]);
        }
    } else {
        // A dead worm's body stays where it was drawn, but the view can still move, so its box is
        // needed.
        for (std::size_t i = 0; i < count; ++i) extend(drawnPoints[i]);
    }
    const float r = boundingRadius;
    const bool inView = viewBorder.xMin() < maxX + r && minX - r < viewBorder.xMin() + viewBorder.width &&
                        viewBorder.yMin() < maxY + r && minY - r < viewBorder.yMin() + viewBorder.height;
    if (inView) {
        meshManager->UpdateMesh(viewBorder);
    } else {
        meshManager->UpdateMeshOutOfView(viewBorder);
    }
}

void Worm::UpdateAppearance() {
    const FrameClock& clock = engine_.Clock();
    float dt = clock.DeltaTimeSec();
    float opacityTarget = 0.0f;
    if (alive) {
        // While hasting, the target swings between 0.8 and 1.0 every 0.8 seconds; spawn grace then
        // halves it.
        opacityTarget = haste ? static_cast<float>(0.9 + 0.1 * std::cos(2.5 * 3.141592653589793 * clock.TimeSecPrecise())) : 1.0f;
        if (HasEnabled(abilities, Ability::SPAWN_GRACE_TYPE)) opacityTarget *= 0.5f;
    }
    drawnOpacity = Utils::TimeDeltaIncrementSec(drawnOpacity, opacityTarget, dt, 1.0f);
    drawnGlowExpand = Utils::TimeDeltaIncrementSec(drawnGlowExpand, !alive ? 1.0f : (haste ? 1.0f : 0.0f), dt, 2.5f);
    magnetOpacityDrawen = Utils::TimeDeltaIncrementSec(magnetOpacityDrawen, HasEnabled(abilities, Ability::MAGNETIC_TYPE) ? 1.0f : 0.0f, dt, 1.0f);
    flexOpacityDrawen = Utils::TimeDeltaIncrementSec(flexOpacityDrawen, HasEnabled(abilities, Ability::FLEXIBLE_TYPE) ? 1.0f : 0.0f, dt, 1.0f);
    float velocityTarget = HasEnabled(abilities, Ability::VELOCITY_TYPE) ? (haste ? 0.9f : 0.2f) : 0.0f;
    velocityOpacityDrawen = Utils::TimeDeltaIncrementSec(velocityOpacityDrawen, velocityTarget, dt, 1.0f);
    // The label can be null even for a visible worm, as a view may make none.
    if (wormLabel) wormLabel->SetOpacity(drawnOpacity);
    if (!alive && drawnOpacity < 0.0001f && visible_) {
        visible_ = false;
        AppearanceDidChange(true);
    }
}

// Acts on the change from wasVisible to visible_, so callers must update visible_ first.
void Worm::AppearanceDidChange(bool wasVisible) {
    active_ = visible_;
    if (visible_ && !wasVisible) {
        // A worm shown again before its delayed release still has its mesh and reuses it.
        if (!meshManager->IsInitialized()) meshManager->Initialize(config_, engine_.GetGameParams().gameMode);
        meshManager->SetRendererEnabled(true);
        // The own worm asks for a label even when player names are switched off.
        if (!wormLabel && (isWormThis || engine_.GameView().IsShowPlayerNames())) {
            wormLabel = engine_.GameView().CreateWormLabel(config_);
        }
    } else if (!visible_ && wasVisible) {
        ScheduleMeshRelease();
        meshManager->SetRendererEnabled(false);
        wormLabel.reset();
    }
}

// Hiding, showing and hiding again within the timeout queues two tasks with the same id. If the
// first disposes the mesh and the worm is then shown and hidden once more, the second finds a
// newer id and leaves that mesh to its own task.
void Worm::ScheduleMeshRelease() {
    std::weak_ptr<Worm*> token = lifeToken_;
    std::uint64_t id = meshManager->GetInitializationId();
    // The task holds a weak token instead of the worm, so it neither prolongs the worm's life nor
    // touches it after deletion.
    engine_.PostDelayed(DISPOSE_INVISIBLE_MESH_TIMEOUT_SEC, [token, id] {
        auto alive = token.lock();
        if (!alive) return;  // the worm is gone
        Worm& worm = **alive;
        if (worm.visible_ || worm.meshManager->GetInitializationId() != id) return;
        worm.meshManager->Dispose();
    });
}

void Worm::WillBeDeleted() {
    meshManager->Dispose();
    wormLabel.reset();
    active_ = false;
    // Dropping the token turns pending release tasks into no-ops, even while the object itself
    // still exists.
    lifeToken_.reset();
}

Vector2 Worm::GetDrawnPoint(int n) const {
    int c = pointsCount;
    if (c <= 0) return {0.0f, 0.0f};
    if (n >= 0 && n < c) return drawnPoints[static_cast<std::size_t>(n)];
    // Extrapolation needs three points; with fewer the nearest end point stands in.
    if (c < 3) return drawnPoints[n < 0 ? 0 : static_cast<std::size_t>(c - 1)];
    auto fn = static_cast<float>(n);
    if (n < 0) {
        Vector2 p0 = drawnPoints[0], p1 = drawnPoints[1], p2 = drawnPoints[2];
        // Continues the curve through the three end points as a quadratic: n = -1 weighs them 3,
        // -3 and 1, so coordinates 0, 1, 4 extend to 1.
        return p0 * ((fn - 1) * (fn - 2) / 2) - p1 * (fn * (fn - 2)) + p2 * (fn * (fn - 1) / 2);
    }
    // Counts steps past the tail, so n = c gives 1 and the weights mirror those at the head.
    auto fm = static_cast<float>(n + 1 - c);
    auto uc = static_cast<std::size_t>(c);
    Vector2 q0 = drawnPoints[uc - 1], q1 = drawnPoints[uc - 2], q2 = drawnPoints[uc - 3];
    return q0 * ((fm + 1) * (fm + 2) / 2) - q1 * (fm * (fm + 2)) + q2 * (fm * (fm + 1) / 2);
}

// With no points the result is v itself at the largest float distance, so check the distance
// before using the point. On a tie the point nearer the head wins.
Worm::ClosestPoint Worm::GetClosestPoint(Vector2 v) const {
    ClosestPoint best{v, std::numeric_limits<float>::max()};
    for (int i = 0; i < pointsCount; ++i) {
        Vector2 p = drawnPoints[static_cast<std::size_t>(i)];
        float d = (p - v).Length();
        if (d < best.distance) best = {p, d};
    }
    return best;
}

}  // namespace zq
