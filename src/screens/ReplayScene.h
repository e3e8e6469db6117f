#pragma once
// A recorded round watched in the client: the demo played into an engine and a game view of
// its own, on the demo's clock, with no network. The app advances it by its own frame time;
// the speed, pause, seeking and frame step only change how many recorded frames each app frame
// runs. The camera follows the own worm, another worm (the next one, or one picked on screen),
// or a free camera dragged around.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "demo/Demo.h"
#include "demo/DemoClock.h"
#include "demo/DemoPlayer.h"
#include "render/GameView.h"
#include "runtime/FrameLoop.h"
#include "runtime/Vector2.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/Scheduler.h"
#include "shell/Tweener.h"

namespace zq {

class Renderer;

class ReplayScene {
public:
    static constexpr double MIN_SPEED = 0.25;
    static constexpr double MAX_SPEED = 8.0;
    // Recorded frames one app frame may run (8x at 60 frames a second needs 8).
    static constexpr int MAX_FRAMES_PER_STEP = 32;

    struct Shared {
        AssetsManager* assetsManager = nullptr;
        const Localisation* i18n = nullptr;
        Input* input = nullptr;
        const Screen* screen = nullptr;
        FontLibrary* fonts = nullptr;
    };

    // `demo` must be playable.
    ReplayScene(std::shared_ptr<const Demo> demo, Shared shared);
    ~ReplayScene();
    ReplayScene(const ReplayScene&) = delete;
    ReplayScene& operator=(const ReplayScene&) = delete;

    // Runs the recorded frames that `realDeltaSec` of the app's time covers at the current speed.
    void Advance(double realDeltaSec);
    void Render(Renderer& renderer);

    void SetPaused(bool paused) { paused_ = paused; }
    bool IsPaused() const { return paused_; }
    void SetSpeed(double speed);
    double Speed() const { return speed_; }
    // Plays the round again from its start to `sec`: coarse steps to a second before, exact after.
    void SeekTo(double sec);
    // One recorded frame on, paused.
    void StepFrame();
    double PositionSec() const { return player_.PositionSec(); }
    double DurationSec() const { return demo_->GetSummary().durationSec; }
    bool AtEnd() const { return player_.AtEnd(); }

    // The camera: the own worm, the next worm in the world (by id, then the own again), the
    // worm nearest to a screen point, or free (moved by a drag in pixels).
    void FollowOwn();
    void FollowNext();
    bool FollowAt(Vector2 pixel);
    void DragFreeCamera(Vector2 pixelDelta);
    // The followed player's name; empty for the own worm; "-" for the free camera.
    std::string FollowedName() const;
    std::int16_t FollowedId() const { return followId_; }
    bool IsFree() const { return freeCamera_.has_value(); }

    const Demo& GetDemo() const { return *demo_; }
    Engine& GetEngine() { return engine_; }
    GameView& View() { return view_; }

private:
    std::optional<Vector2> Target() const;
    const Worm* Followed() const;

    std::shared_ptr<const Demo> demo_;
    DemoClock clock_;
    FrameLoop loop_{clock_};
    Scheduler scheduler_{loop_};
    Tweener tweener_{scheduler_};
    GameView view_;
    Engine engine_;
    MessageProcessor processor_{engine_};
    DemoPlayer player_;
    FrameLoop::Registration step_;
    double speed_ = 1.0;
    double owedSec_ = 0.0;
    bool paused_ = false;
    std::int16_t followId_ = -1;  // -1: the own worm
    std::optional<Vector2> freeCamera_;
};

}  // namespace zq
