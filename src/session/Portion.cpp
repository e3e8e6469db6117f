/*
 * Runs a portion's life on screen: a config fixes its place, becoming visible sets its target size
 * and registers it with the engine's cluster mesh manager, and per-frame updates step the drawn
 * values toward their targets. Changes of visibility made here pass through AppearanceDidChange,
 * which acts only on a real change, so adding and removing stay paired.
 */
#include "session/Portion.h"

#include <algorithm>

#include "session/Engine.h"
#include "shell/MathUtils.h"
#include "shell/Utils.h"

namespace zq {

// The characters carry no terminating zero; length alone marks the end.
Portion::SceneName::SceneName(std::string_view name) : length(static_cast<std::uint8_t>(std::min(name.size(), CAPACITY))) {
    std::copy_n(name.data(), length, chars.data());
}

void Portion::SceneName::WritePending() const {
    // "Portion_" + the id in lowercase hexadecimal, at least four digits.
    constexpr std::string_view PREFIX = "Portion_";
    // Eight digits hold any 32-bit id, and with the eight-letter prefix the name needs at most 16
    // characters.
    char digits[8];
    int n = 0;
    std::uint32_t value = pendingId_;
    do {
        // Digits come out lowest first and are copied back in reverse: 0x1A2 gives 2, a, 1, then a
        // padding 0, and reads "Portion_01a2".
        digits[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n < 4) digits[n++] = '0';
    char* end = std::copy(PREFIX.begin(), PREFIX.end(), chars.data());
    while (n > 0) *end++ = digits[--n];
    length = static_cast<std::uint8_t>(end - chars.data());
    pending_ = false;
}

// Most fields have no initialiser of their own, so Reuse must set each one.
Portion::Portion(Engine& engine, const SceneName& name, Phases phases) : engine_(&engine) { Reuse(name, phases); }

void Portion::Reuse(const SceneName& name, Phases phases) {
    name_ = name;
    config_ = PortionConfig{};
    visible_ = false;
    active_ = true;
    alive = true;
    targetPosition = {0.0f, 0.0f};
    drawnPosition = {0.0f, 0.0f};
    targetRadius = 0.0f;
    drawnBaseRadius = 0.0f;
    drawnGlowRadius = 0.0f;
    boundingRadius = 0.0f;
    targetOpacity = 0.0f;
    drawnOpacity = 1.0f;
    glowPhase = phases.glowPhase;
    spinPhase = phases.spinPhase;
}

Vector2 Portion::PositionOf(std::int32_t portionId) const {
    return PositionOf(portionId, engine_->GetGameParams().GetWorldRadiusBordered());
}

void Portion::SetConfig(const PortionConfig& config) {
    bool was = visible_;
    config_ = config;
    // Drawn and target positions start equal, so a newly placed portion does not glide in from the
    // origin.
    targetPosition = drawnPosition = PositionOf(config.id);
    AppearanceDidChange(was);
}

void Portion::SetVisible(bool visible) {
    bool was = visible_;
    visible_ = visible;
    AppearanceDidChange(was);
}

void Portion::AppearanceDidChange(bool wasVisible) {
    if (visible_ && !wasVisible) {
        targetRadius = IsPowerUp() ? 1.0f : config_.radius;
        targetOpacity = 1.0f;
        engine_->PortionsClusterMeshManager().AddPortion(*this);
    } else if (!visible_ && wasVisible) {
        engine_->PortionsClusterMeshManager().RemovePortion(*this);
    }
}

void Portion::UpdateAppearance() {
    float dt = engine_->Clock().DeltaTimeSec();
    drawnBaseRadius = Utils::TimeDeltaIncrementSec(drawnBaseRadius, std::min(0.5f, targetRadius), dt, 1.5f);
    // The caps apply to the drawn size only: a target radius of 2 gives a base of 0.5 and a glow
    // of 2.5 (1.5 x 2 = 3, capped).
    drawnGlowRadius = Utils::TimeDeltaIncrementSec(drawnGlowRadius, std::min(2.5f, 1.5f * targetRadius), dt, 1.5f);
    boundingRadius = std::max(drawnBaseRadius, drawnGlowRadius);
    drawnOpacity = Utils::TimeDeltaIncrementSec(drawnOpacity, targetOpacity, dt, 1.5f);
    // A living portion is never hidden here, however faint; a dead one leaves the mesh manager
    // once, as visible_ is cleared first.
    if (drawnOpacity < 0.0001f && !alive && visible_) {
        visible_ = false;
        AppearanceDidChange(true);
    }
}

void Portion::UpdateKinematics() {
    if (!visible_) return;
    float dt = engine_->Clock().DeltaTimeSec();
    drawnPosition.x = Utils::TimeDeltaIncrementSec(drawnPosition.x, targetPosition.x, dt, 2.0f);
    drawnPosition.y = Utils::TimeDeltaIncrementSec(drawnPosition.y, targetPosition.y, dt, 2.0f);
}

void Portion::WillBeDeleted() { WillBeDeleted(engine_->PortionsClusterMeshManager()); }

}  // namespace zq
