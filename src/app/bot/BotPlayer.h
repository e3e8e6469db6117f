#pragma once
// One headless player: an engine, its decoder and a steering policy, connected as a guest.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/gfx/Texture.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"

namespace zq {

class TraceWriter;

class BotPlayer {
public:
    enum class Policy { HEADING, CIRCLE, FOOD };
    static bool ParsePolicy(const std::string& text, Policy& out);

    struct Settings {
        std::u16string name = u"bot";
        std::int16_t skin = 0;
        Policy policy = Policy::FOOD;
        float heading = 0.0f;  // radians, for HEADING
        Engine::ConnectionSettings connection;
        // Wires views (a world view, for instance) into the engine's scene; empty for none.
        std::function<void(Engine::Scene&)> installViews;
        // A person steers instead of the policy (the game's controls); empty for the policy.
        std::function<WormStep()> steer;
    };

    BotPlayer(const FrameClock& clock, Scheduler& scheduler, Settings settings);
    ~BotPlayer();

    void Connect(const std::string& serverUrl);
    // Ends this player before it connected (a refused start-game call, for instance).
    void MarkFailed(std::string reason) {
        failed_ = true;
        failureText_ = std::move(reason);
    }
    // Waiting for a server address from the gateway: not finished, nothing to step.
    void SetPending(bool pending) { pending_ = pending; }
    bool IsPending() const { return pending_; }
    // Per-frame step: the engine's step.
    void Update() { engine_.Update(); }
    void SetTrace(TraceWriter* trace) { trace_ = trace; }

    bool IsFinished() const { return gameOver_ || failed_; }
    bool IsGameOver() const { return gameOver_; }
    bool HasFailed() const { return failed_; }
    bool HasStarted() const { return started_; }
    const std::string& FailureText() const { return failureText_; }
    std::uint64_t SteeringRequests() const { return steeringRequests_; }
    // What the round looked like from this player's side, for the closing summary.
    std::uint64_t FramesReceived() const { return framesReceived_; }
    float LastScore() const { return lastScore_; }
    float BestScore() const { return bestScore_; }
    double GameOverAtSec() const { return gameOverAtSec_; }
    const Engine& GetEngine() const { return engine_; }
    Engine& GetEngine() { return engine_; }

    // The heading the policy asks for now.
    WormStep Decide() const { return Decide(engine_, clock_, settings_.policy, settings_.heading); }
    // The same for any engine's world: the autopilot of the game client steers with it too.
    static WormStep Decide(const Engine& engine, const FrameClock& clock, Policy policy, float heading);

private:
    const FrameClock& clock_;
    Settings settings_;
    Texture miniMap_;
    Engine engine_;
    MessageProcessor processor_;
    TraceWriter* trace_ = nullptr;
    bool started_ = false;
    bool pending_ = false;
    bool gameOver_ = false;
    bool failed_ = false;
    std::string failureText_;
    std::uint64_t steeringRequests_ = 0;
    std::uint64_t framesReceived_ = 0;
    float lastScore_ = 0.0f;
    float bestScore_ = 0.0f;
    double gameOverAtSec_ = -1.0;
};

}  // namespace zq
