#pragma once
// One piece of food: sits where its id says, grows in, and fades out when eaten or removed.
#include <memory>
#include <string>

#include "runtime/Vector2.h"
#include "session/PortionConfig.h"

namespace zq {

class Engine;

class Portion {
public:
    // Made by Engine::CreatePortion; `name` is the scene object's name.
    Portion(Engine& engine, std::string name);
    Portion(const Portion&) = delete;
    Portion& operator=(const Portion&) = delete;

    const PortionConfig& GetConfig() const { return _config; }
    // Stores the config and places the portion from its id.
    void SetConfig(const PortionConfig& config);
    bool IsVisible() const { return _visible; }
    void SetVisible(bool visible);

    void UpdateAppearance();
    void UpdateKinematics();
    void WillBeDeleted();

    Vector2 GetDrawnPosition() const { return drawnPosition; }
    float GetDrawnBaseRadius() const { return drawnBaseRadius; }
    float GetDrawnGlowRadius() const { return drawnGlowRadius; }
    float GetBoundingRadius() const { return boundingRadius; }
    float GetDrawnOpacity() const { return drawnOpacity; }
    float GetGlowPhase() const { return glowPhase; }
    float GetSpinPhase() const { return spinPhase; }
    bool IsPowerUp() const { return _config.skin >= 80; }
    const std::string& Name() const { return name_; }
    bool IsActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }

    // Written directly by the protocol.
    bool alive = true;
    Vector2 targetPosition{0.0f, 0.0f};
    float targetRadius = 0.0f;
    float targetOpacity = 0.0f;

private:
    void AppearanceDidChange(bool wasVisible);

    Engine& engine_;
    std::string name_;
    PortionConfig _config;
    bool _visible = false;
    bool active_ = true;
    bool registered_ = false;
    Vector2 drawnPosition{0.0f, 0.0f};
    float drawnBaseRadius = 0.0f;
    float drawnGlowRadius = 0.0f;
    float boundingRadius = 0.0f;
    float drawnOpacity = 1.0f;
    float glowPhase = 0.0f;
    float spinPhase = 0.0f;
};

}  // namespace zq
