#pragma once
// The player's steering: three interchangeable touch modes (direction-and-acceleration, a
// movable joystick, a fixed joystick), the chosen one remembered in the preferences, and the
// answer to the engine's periodic question for a WormStep. On a desktop the keyboard (arrows
// or A/D turn; up, W, space or shift accelerate) and a game controller (left stick heading,
// right trigger or south button accelerates) steer too; they take over while used and hand
// back to the pointer when it moves, and they change nothing the modes store.
//   GameControls controls(context, uiParent, [&engine] { return engine.GetLastSentControlData(); });
//   engine.SetOnControlDataRequested([&](auto& reply) { reply(controls.GetControlData()); });
//   per frame: controls.Update();
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "controls/ControlContext.h"
#include "shell/GameTypes.h"

namespace zq {

class ControlMode;
class Node;

class GameControls {
public:
    class ControlModeBridge {
    public:
        virtual ~ControlModeBridge() = default;
        virtual std::string Identifier() const = 0;
        virtual void WillAppear(WormStep lastControlData) = 0;
        virtual void WillDisappear() = 0;
    };
    class ControlDataProvider {
    public:
        virtual ~ControlDataProvider() = default;
        virtual WormStep GetControlData() const = 0;
    };

    // Keyboard turn rate, radians per second.
    static constexpr float KEY_TURN_RATE = 3.6f;
    // Stick deflection below which the controller does not steer.
    static constexpr float STICK_DEAD_ZONE = 0.3f;
    // Trigger travel beyond which the controller accelerates.
    static constexpr float TRIGGER_THRESHOLD = 0.35f;

    // The modes' visuals go under `uiParent` (a full-screen UI node). `lastSentControlData`
    // gives the engine's last sent step (heading continuity across modes and rounds).
    GameControls(ControlContext context, Node& uiParent, std::function<WormStep()> lastSentControlData);
    ~GameControls();
    GameControls(const GameControls&) = delete;
    GameControls& operator=(const GameControls&) = delete;

    void RegisterControlMode(ControlMode& mode);
    ControlMode& ResolveControlMode(const std::string& identifier);
    void SetMode(ControlMode& mode);
    void SetDirAndAccControl();
    void SetMovableLeftHandedJoystickControl();
    void SetFixedLeftHandedJoystickControl();
    // Round start and round end (the game view's playing and result states).
    void WillAppear();
    void WillDisappear();
    WormStep GetControlData() const;
    // The own worm's heading (nothing before it is known). From WillAppear on, the controls
    // hold it until the pointer moves, a touch begins, or a key or stick steers: a pointer
    // resting where the play button was does not turn the new worm.
    void SetWormHeading(std::function<std::optional<float>()> wormHeading) { wormHeading_ = std::move(wormHeading); }
    // True while the round's first input is awaited.
    bool HoldsWormHeading() const { return awaitingInput_; }
    // An autopilot steers: GetControlData answers `step` and the arrow shows it; nullopt
    // hands the heading back to the player's input.
    void SteerBy(std::optional<WormStep> step);

    // Per frame: the active mode's step, then keyboard and controller.
    void Update();

    ControlMode* CurrentControlMode() const { return currentControlMode_; }
    ControlMode& DirectionAndAcceleration() { return *directionAndAccelerationControl_; }
    ControlMode& MovableJoystick() { return *movableLeftHandedJoystickControl_; }
    ControlMode& FixedJoystick() { return *fixedLeftHandedJoystickControl_; }
    // True while the keyboard or a controller holds the heading.
    bool ExternalSteering() const { return externalSteering_; }

private:
    void UpdateExternalSteering();
    // The mouse moved or a touch began since the last call.
    bool PointerUsed();

    ControlContext context_;
    std::function<WormStep()> lastSentControlData_;
    std::unique_ptr<ControlMode> directionAndAccelerationControl_;
    std::unique_ptr<ControlMode> movableLeftHandedJoystickControl_;
    std::unique_ptr<ControlMode> fixedLeftHandedJoystickControl_;
    std::map<std::string, ControlMode*> controlsRegistry_;
    ControlMode* currentControlMode_ = nullptr;

    bool externalSteering_ = false;
    bool externalHaste_ = false;
    std::optional<WormStep> autopilotStep_;
    std::function<std::optional<float>()> wormHeading_;
    bool awaitingInput_ = false;
    float externalAngle_ = 0.0f;
    Vector2 lastMouse_;
};

}  // namespace zq
