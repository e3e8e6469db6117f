#pragma once
// One worm as the client draws it: identity and look, size from weight, the body as three
// chains of control points (after the previous server step, after the newest, as drawn now)
// and the fading values the mesh builder reads.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "runtime/Rect.h"
#include "runtime/Vector2.h"
#include "session/AbilitiesDict.h"
#include "session/GameParams.h"
#include "session/IWormLabel.h"
#include "session/IWormMeshManager.h"
#include "session/WormConfig.h"

namespace zq {

class Engine;

class Worm {
public:
    static constexpr float DISPOSE_INVISIBLE_MESH_TIMEOUT_SEC = 5.0f;
    static constexpr int MAX_CONTROL_POINTS = 200;
    static constexpr int MAX_INTER_POINTS = 797;

    struct ClosestPoint {
        Vector2 point;
        float distance;
    };

    // Made by Engine::CreateWorm; `name` is the scene object's name.
    Worm(Engine& engine, std::string name, bool isWormThis);
    ~Worm();
    Worm(const Worm&) = delete;
    Worm& operator=(const Worm&) = delete;

    const WormConfig& GetConfig() const { return config_; }
    void SetConfig(const WormConfig& config);
    bool IsVisible() const { return visible_; }
    void SetVisible(bool visible);

    void SetDefaults();
    void SetWeight(float weight);
    // The same under `params`, the engine's round parameters. The server repeats a weight frame
    // after frame, and the same weight under the same limits gives the same sizes: that case
    // is decided here, in line.
    void SetWeight(float weight, const GameParams& params) {
        score = weight * 50.0f;
        // NaN never compares equal, so it is always worked out.
        if (weight == sizedWeight_ && params.wormWeightMax == sizedWeightMax_ && params.wormWeightSigma == sizedWeightSigma_ &&
            pointsCount == sizedCount_) {
            return;
        }
        SizeFor(weight, params);
    }
    // Replaces every point of the three chains with `count` points from `getPoint()`, at most
    // MAX_CONTROL_POINTS of them (the rest are not requested).
    template <class GetPoint>
    void SetPoints(GetPoint&& getPoint, int count) {
        if (count < 0) count = 0;
        if (count > MAX_CONTROL_POINTS) count = MAX_CONTROL_POINTS;
        pointsCount = count;
        auto& pastPoints = chains_[past_];
        auto& lastPoints = chains_[last_];
        for (int i = 0; i < count; ++i) {
            Vector2 p = getPoint();
            pastPoints[static_cast<std::size_t>(i)] = p;
            lastPoints[static_cast<std::size_t>(i)] = p;
            drawnPoints[static_cast<std::size_t>(i)] = p;
        }
    }
    void Step(float x, float y, bool haste);
    // Step in two parts, so that the bodies of several worms can follow their heads together:
    // a body's points follow one another, so only several bodies at once keep the processor busy.
    struct BodyStep {
        const Worm* worm;
        const Vector2* from;
        Vector2* to;
        float k;
        float c;
        std::size_t count;
    };
    // The head's part of Step. True when the rest of the body is still to follow (told in `body`):
    // FollowHeads must run before anything reads or changes this worm's points again.
    // In line: every move record of a frame takes one.
    bool StepHead(float x, float y, bool accelerating, BodyStep& body) {
        haste = accelerating;
        auto count = static_cast<std::size_t>(pointsCount);
        if (count == 0) return false;
        // The newest chain becomes the previous one either way.
        const auto& from = chains_[last_];
        Vector2 d = Vector2{x, y} - from[0];
        float length = d.Length();
        if (!(length > 0.0f)) {
            past_ = last_;
            return false;
        }
        const std::uint8_t into = past_ != last_ ? past_ : static_cast<std::uint8_t>(1 - last_);
        auto& to = chains_[into];
        to[0] = {x, y};
        float k = radius / (length + radius);
        body = {this, from.data(), to.data(), k, 1.0f - 2.0f * k, count};
        past_ = last_;
        last_ = into;
        return count > 1;
    }
    // The bodies' part of Step, up to four side by side (each worm at most once), each in exactly
    // Step's arithmetic.
    static void FollowHeads(std::span<const BodyStep> bodies);
    void UpdateAppearance();
    void UpdateKinematics(float t, const Rect& viewBorder);
    void WillBeDeleted();

    Vector2 GetHeadPosition() const { return drawnPoints[0]; }
    Vector2 GetDrawnPoint(int n) const;
    ClosestPoint GetClosestPoint(Vector2 v) const;

    float GetScore() const { return score; }
    float GetSegmentRadius() const { return radius; }
    float GetSegmentBoundingRadius() const { return boundingRadius; }
    int GetPointsCount() const { return pointsCount; }
    AbilitiesDict& GetAbilities() { return abilities; }
    const AbilitiesDict& GetAbilities() const { return abilities; }
    float GetDrawnOpacity() const { return drawnOpacity; }
    float GetDrawnGlowExpand() const { return drawnGlowExpand; }
    float GetMagnetOpacityDrawen() const { return magnetOpacityDrawen; }
    float GetFlexOpacityDrawen() const { return flexOpacityDrawen; }
    float GetVelocityOpacityDrawen() const { return velocityOpacityDrawen; }
    bool IsHaste() const { return haste; }
    bool IsWormThis() const { return isWormThis; }
    const std::string& Name() const { return name_; }
    // The scene object is active exactly while the worm is visible.
    bool IsActive() const { return active_; }
    bool HasWormLabel() const { return wormLabel != nullptr; }
    IWormLabel* GetWormLabel() const { return wormLabel.get(); }
    const IWormMeshManager& MeshManager() const { return *meshManager; }
    IWormMeshManager& MeshManager() { return *meshManager; }

    const std::array<Vector2, MAX_CONTROL_POINTS>& PastPoints() const { return chains_[past_]; }
    const std::array<Vector2, MAX_CONTROL_POINTS>& LastPoints() const { return chains_[last_]; }
    const std::array<Vector2, MAX_CONTROL_POINTS>& DrawnPoints() const { return drawnPoints; }

    bool alive = true;

private:
    void AppearanceDidChange(bool wasVisible);
    void ScheduleMeshRelease();
    // The sizes and point count `weight` gives under `params`.
    void SizeFor(float weight, const GameParams& params);

    Engine& engine_;
    std::string name_;
    std::unique_ptr<IWormMeshManager> meshManager;
    bool isWormThis;
    WormConfig config_;
    bool visible_ = false;
    bool active_ = true;
    float score = 0.0f;
    bool haste = false;
    float radius = 0.0f;
    float boundingRadius = 0.0f;
    AbilitiesDict abilities;
    int pointsCount = 0;
    // Which of chains_ holds the previous and which the newest chain (see there); next to the
    // count, as a move reads both.
    std::uint8_t past_ = 0;
    std::uint8_t last_ = 1;
    // What the sizes were last worked out from, and the count they gave (SetPoints may set another).
    float sizedWeight_ = -1.0f, sizedWeightMax_ = 0.0f, sizedWeightSigma_ = 0.0f;
    int sizedCount_ = -1;
    // The chains after the previous and after the newest server step. A step writes the newest
    // into the array the previous one leaves instead of copying one chain over the other; a
    // step that does not move makes both the same array. Points past pointsCount hold no meaning.
    std::array<std::array<Vector2, MAX_CONTROL_POINTS>, 2> chains_{};
    std::array<Vector2, MAX_CONTROL_POINTS> drawnPoints{};
    float drawnOpacity = 1.0f;
    float drawnGlowExpand = 0.0f;
    float magnetOpacityDrawen = 0.0f;
    float flexOpacityDrawen = 0.0f;
    float velocityOpacityDrawen = 0.0f;
    std::unique_ptr<IWormLabel> wormLabel;
    // Expires with the worm, so a delayed release finds out the object is gone.
    std::shared_ptr<Worm*> lifeToken_;
};

}  // namespace zq
