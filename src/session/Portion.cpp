#include "session/Portion.h"

#include <algorithm>

#include "session/Engine.h"
#include "shell/MathUtils.h"
#include "shell/Utils.h"

namespace zq {

Portion::Portion(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {
    glowPhase = MathUtils::Random(MathUtils::PI2f);
    spinPhase = MathUtils::Random(MathUtils::PI2f);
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
    drawnBaseRadius = Utils::TimeDeltaIncrementSec(drawnBaseRadius, std::min(0.5f, targetRadius), dt, 1.5f);
    drawnGlowRadius = Utils::TimeDeltaIncrementSec(drawnGlowRadius, std::min(2.5f, 1.5f * targetRadius), dt, 1.5f);
    boundingRadius = std::max(drawnBaseRadius, drawnGlowRadius);
    drawnOpacity = Utils::TimeDeltaIncrementSec(drawnOpacity, targetOpacity, dt, 1.5f);
    if (drawnOpacity < 0.0001f && !alive && _visible) {
        _visible = false;
        AppearanceDidChange(true);
    }
}

void Portion::UpdateKinematics() {
    if (!_visible) return;
    float dt = engine_.Clock().DeltaTimeSec();
    drawnPosition.x = Utils::TimeDeltaIncrementSec(drawnPosition.x, targetPosition.x, dt, 2.0f);
    drawnPosition.y = Utils::TimeDeltaIncrementSec(drawnPosition.y, targetPosition.y, dt, 2.0f);
}

void Portion::WillBeDeleted() {
    engine_.PortionsClusterMeshManager().RemovePortion(*this);
    registered_ = false;
    active_ = false;
}

}  // namespace zq
