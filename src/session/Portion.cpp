#include "session/Portion.h"

#include <algorithm>

#include "session/Engine.h"

namespace zq {

namespace {
constexpr float PI2f = 6.28318548f;

float Approach(float current, float target, float dt, float rate) {
    if (current < target) return std::min(target, current + dt * rate);
    if (current > target) return std::max(target, current - dt * rate);
    return current;
}
}  // namespace

Portion::Portion(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {
    glowPhase = engine_.Random(PI2f);
    spinPhase = engine_.Random(PI2f);
}

void Portion::SetConfig(const PortionConfig& config) {
    bool was = _visible;
    _config = config;
    auto id = static_cast<std::uint32_t>(config.id);
    float u = static_cast<float>(id & 0xFFFFu);
    float v = static_cast<float>((id >> 16) & 0xFFFFu);
    float r = engine_.GetGameParams().GetWorldRadiusBordered();
    constexpr float SCALE = 1.0f / 32768.0f;
    Vector2 p{(u * SCALE - 1.0f) * r, (v * SCALE - 1.0f) * r};
    targetPosition = p;
    drawnPosition = p;
    AppearanceDidChange(was);
}

void Portion::SetVisible(bool visible) {
    bool was = _visible;
    _visible = visible;
    AppearanceDidChange(was);
}

void Portion::AppearanceDidChange(bool wasVisible) {
    if (_visible && !wasVisible) {
        targetRadius = IsPowerUp() ? 1.0f : _config.radius;
        targetOpacity = 1.0f;
        engine_.PortionsClusterMeshManager().AddPortion(*this);
        registered_ = true;
    } else if (!_visible && wasVisible) {
        engine_.PortionsClusterMeshManager().RemovePortion(*this);
        registered_ = false;
    }
}

void Portion::UpdateAppearance() {
    float dt = engine_.Clock().DeltaTimeSec();
    drawnBaseRadius = Approach(drawnBaseRadius, std::min(0.5f, targetRadius), dt, 1.5f);
    drawnGlowRadius = Approach(drawnGlowRadius, std::min(2.5f, 1.5f * targetRadius), dt, 1.5f);
    boundingRadius = std::max(drawnBaseRadius, drawnGlowRadius);
    drawnOpacity = Approach(drawnOpacity, targetOpacity, dt, 1.5f);
    if (drawnOpacity < 0.0001f && !alive && _visible) {
        _visible = false;
        AppearanceDidChange(true);
    }
}

void Portion::UpdateKinematics() {
    if (!_visible) return;
    float dt = engine_.Clock().DeltaTimeSec();
    drawnPosition.x = Approach(drawnPosition.x, targetPosition.x, dt, 2.0f);
    drawnPosition.y = Approach(drawnPosition.y, targetPosition.y, dt, 2.0f);
}

void Portion::WillBeDeleted() {
    engine_.PortionsClusterMeshManager().RemovePortion(*this);
    registered_ = false;
    active_ = false;
}

}  // namespace zq
