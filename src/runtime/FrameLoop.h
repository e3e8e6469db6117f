#pragma once
// One frame at a time, always in the same order of stages:
//   Input, FixedTick (0..n times, 50 Hz), MainThread, Waits, Update, EndOfFrame,
//   RenderWorld, RenderUi, Present.
// The loop knows nothing of the game: everything it runs is a hook registered for a stage.
// Hooks of a stage run in registration order; a Registration removes its hook when it dies.
// Hooks may add or remove hooks (their own included) while the loop runs: a hook added during
// its stage first runs in the next frame, a removed one never runs again.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "runtime/FrameClock.h"

namespace zq {

enum class FrameStage : std::uint8_t {
    Input,
    FixedTick,
    MainThread,
    Waits,
    Update,
    EndOfFrame,
    RenderWorld,
    RenderUi,
    Present,
};
inline constexpr int FRAME_STAGE_COUNT = 9;
std::string_view FrameStageName(FrameStage stage);

class FrameLoop {
    struct Hooks;

public:
    static constexpr double FIXED_STEP_SEC = 0.02;

    // Keeps a hook registered while it lives; move-only. Safe to outlive the loop.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration() { Reset(); }

        // Removes the hook now; it never runs again.
        void Reset();
        bool IsActive() const;

    private:
        friend class FrameLoop;
        Registration(std::weak_ptr<Hooks> hooks, FrameStage stage, std::uint64_t id)
            : hooks_(std::move(hooks)), stage_(stage), id_(id) {}
        std::weak_ptr<Hooks> hooks_;
        FrameStage stage_ = FrameStage::Update;
        std::uint64_t id_ = 0;
    };

    explicit FrameLoop(FrameClock& clock);
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    [[nodiscard]] Registration Add(FrameStage stage, std::function<void()> hook);

    // Starts the next frame on the clock and runs every stage once (FixedTick once per due tick).
    void RunFrame();
    void RunFrames(int count) {
        for (int i = 0; i < count && !quitRequested_; ++i) RunFrame();
    }
    // Runs frames until Quit(); with a frame-rate limit it sleeps between frames.
    void Run();
    void Quit() { quitRequested_ = true; }
    bool IsQuitRequested() const { return quitRequested_; }
    // Frames per second for Run(); 0 means no limit (a renderer's vsync paces the loop).
    void SetFrameRateLimit(double fps) { frameRateLimit_ = fps > 0 ? fps : 0; }
    // After a long stall the loop runs at most this many fixed ticks in one frame and drops the rest.
    void SetMaxFixedTicksPerFrame(int n) { maxFixedTicksPerFrame_ = n > 0 ? n : 1; }

    FrameClock& Clock() { return clock_; }
    const FrameClock& Clock() const { return clock_; }
    // Fixed ticks run so far; tick k happens at k * FIXED_STEP_SEC of the clock.
    std::uint64_t FixedTickCount() const { return fixedTickCount_; }

private:
    void RunStage(FrameStage stage);

    FrameClock& clock_;
    std::shared_ptr<Hooks> hooks_;
    std::uint64_t fixedTickCount_ = 0;
    int maxFixedTicksPerFrame_ = 10;
    double frameRateLimit_ = 0;
    bool quitRequested_ = false;
};

}  // namespace zq
