#pragma once
// One piece of food: sits where its id says, grows in, and fades out when eaten or removed.
#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/Vector2.h"
#include "session/IPortionsClusterMeshManager.h"
#include "session/PortionConfig.h"
#include "shell/MathUtils.h"

namespace zq {

class Engine;

class Portion {
public:
    // The scene object's name, held in place: longer names are cut; the protocol's need 16.
    // A food portion's name, "Portion_" and its id in hexadecimal, is written out only when
    // asked for: thousands are made per server frame and hardly any is ever named.
    struct SceneName {
        static constexpr std::size_t CAPACITY = 23;
        SceneName() = default;
        explicit SceneName(std::string_view name);
        static SceneName OfPortionId(std::uint32_t id) {
            SceneName n;
            n.SetPortionId(id);
            return n;
        }
        // Becomes the name OfPortionId(id) gives (what the characters held is written over
        // when the name is first viewed).
        void SetPortionId(std::uint32_t id) {
            pendingId_ = id;
            pending_ = true;
        }
        std::string_view View() const {
            if (pending_) WritePending();
            return {chars.data(), length};
        }
        mutable std::array<char, CAPACITY> chars{};
        mutable std::uint8_t length = 0;

    private:
        void WritePending() const;
        std::uint32_t pendingId_ = 0;
        mutable bool pending_ = false;
    };

    // The glow and spin phases, each uniform in [0, 2pi).
    struct Phases {
        float glowPhase = 0.0f;
        float spinPhase = 0.0f;
    };
    // Both phases from one 64-bit draw: its top 24 bits and the 24 below them.
    static Phases PhasesFromBits(std::uint64_t bits) {
        // 24 bits fill a float's mantissa, and the largest, (2^24 - 1) / 2^24 x 2pi, rounds below 2pi.
        constexpr float SCALE = MathUtils::PI2f / 16777216.0f;
        return {static_cast<float>(bits >> 40) * SCALE, static_cast<float>((bits >> 16) & 0xFFFFFFu) * SCALE};
    }

    // Made by the engine; `name` is the scene object's name.
    Portion(Engine& engine, const SceneName& name, Phases phases);
    Portion(const Portion&) = delete;
    // Makes this object a new portion, every field as a fresh one has it.
    void Reuse(const SceneName& name, Phases phases);
    // Reuse (named for its id), SetConfig(config), SetActive(true) and SetVisible(true) in one
    // step: how a created portion comes into the world, given where its id places it in an arena
    // of `worldRadiusBordered` and the engine's mesh manager. (A field added to those must be set
    // here too.) In line, as thousands come a second; fields are written one by one: a record
    // built field by field and copied whole through memory stalls the store buffer.
    void Show(Phases phases, PortionConfig config, float worldRadiusBordered, IPortionsClusterMeshManager& meshManager) {
        name_.SetPortionId(static_cast<std::uint32_t>(config.id));
        config_.id = config.id;
        config_.team = config.team;
        config_.radius = config.radius;
        config_.skin = config.skin;
        visible_ = true;
        active_ = true;
        alive = true;
        targetPosition = drawnPosition = PositionOf(config.id, worldRadiusBordered);
        drawnBaseRadius = 0.0f;
        drawnGlowRadius = 0.0f;
        boundingRadius = 0.0f;
        drawnOpacity = 1.0f;
        glowPhase = phases.glowPhase;
        spinPhase = phases.spinPhase;
        targetRadius = IsPowerUp() ? 1.0f : config_.radius;
        targetOpacity = 1.0f;
        meshManager.AddPortion(*this);
    }
    // Where a portion's id places it in an arena of `worldRadiusBordered`.
    static Vector2 PositionOf(std::int32_t portionId, float worldRadiusBordered) {
        auto id = static_cast<std::uint32_t>(portionId);
        float u = static_cast<float>(id & 0xFFFFu);
        float v = static_cast<float>((id >> 16) & 0xFFFFu);
        constexpr float SCALE = 1.0f / 32768.0f;
        return {(u * SCALE - 1.0f) * worldRadiusBordered, (v * SCALE - 1.0f) * worldRadiusBordered};
    }

    const PortionConfig& GetConfig() const { return config_; }
    // Stores the config and places the portion from its id.
    void SetConfig(const PortionConfig& config);
    bool IsVisible() const { return visible_; }
    void SetVisible(bool visible);

    void UpdateAppearance();
    void UpdateKinematics();
    void WillBeDeleted();
    // The same, told to `meshManager`, the engine's.
    void WillBeDeleted(IPortionsClusterMeshManager& meshManager) {
        meshManager.RemovePortion(*this);
        active_ = false;
    }

    Vector2 GetDrawnPosition() const { return drawnPosition; }
    float GetDrawnBaseRadius() const { return drawnBaseRadius; }
    float GetDrawnGlowRadius() const { return drawnGlowRadius; }
    float GetBoundingRadius() const { return boundingRadius; }
    float GetDrawnOpacity() const { return drawnOpacity; }
    float GetGlowPhase() const { return glowPhase; }
    float GetSpinPhase() const { return spinPhase; }
    bool IsPowerUp() const { return config_.skin >= 80; }
    std::string_view Name() const { return name_.View(); }
    bool IsActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }

    // Written directly by the protocol. Reuse gives every field below its fresh value.
    bool alive;
    Vector2 targetPosition;
    float targetRadius;
    float targetOpacity;

private:
    void AppearanceDidChange(bool wasVisible);
    // Where the id places a portion in the arena.
    Vector2 PositionOf(std::int32_t portionId) const;

    Engine* engine_;
    SceneName name_;
    PortionConfig config_;
    bool visible_;
    bool active_;
    Vector2 drawnPosition;  // NOLINT(readability-identifier-naming)
    float drawnBaseRadius;  // NOLINT(readability-identifier-naming)
    float drawnGlowRadius;  // NOLINT(readability-identifier-naming)
    float boundingRadius;   // NOLINT(readability-identifier-naming)
    float drawnOpacity;     // NOLINT(readability-identifier-naming)
    float glowPhase;        // NOLINT(readability-identifier-naming)
    float spinPhase;        // NOLINT(readability-identifier-naming)
};

}  // namespace zq
