/*
 * Keeps one of three steering modes current and merges its heading with keyboard, controller and
 * autopilot input into the WormStep that GetControlData returns. SetMode does the switching for
 * the constructor, the mode buttons and the setters. Update runs per frame: pointer use releases a
 * heading held by keys or stick, the mode steps, then external input and the autopilot may
 * overwrite what it shows. WillAppear resets who holds the heading, so an autopilot step has to be
 * given after it.
 */
#include "controls/GameControls.h"

#include <cmath>

#include "controls/DirectionAndAccelerationControl.h"
#include "controls/FixedLeftHandedJoystickControl.h"
#include "controls/MovableLeftHandedJoystickControl.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Node.h"
#include "shell/Logger.h"
#include "shell/MathUtils.h"
#include "shell/ZQPrefsStorage.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("GameControls");
}  // namespace

// The modes must be registered before the stored identifier is resolved. The button listeners
// capture this, so the object has to stay at one address.
GameControls::GameControls(ControlContext context, Node& uiParent, std::function<WormStep()> lastSentControlData)
    : context_(context), lastSentControlData_(std::move(lastSentControlData)) {
    directionAndAccelerationControl_ = std::make_unique<DirectionAndAccelerationControl>(context_, uiParent);
    movableLeftHandedJoystickControl_ = std::make_unique<MovableLeftHandedJoystickControl>(context_, uiParent);
    fixedLeftHandedJoystickControl_ = std::make_unique<FixedLeftHandedJoystickControl>(context_, uiParent);

    controlsRegistry_.clear();
    RegisterControlMode(*directionAndAccelerationControl_);
    RegisterControlMode(*movableLeftHandedJoystickControl_);
    RegisterControlMode(*fixedLeftHandedJoystickControl_);
    // Each mode's button moves on to the next mode, round the three.
    directionAndAccelerationControl_->NextModeButton().onClick.AddListener([this] { SetMovableLeftHandedJoystickControl(); });
    movableLeftHandedJoystickControl_->NextModeButton().onClick.AddListener([this] { SetFixedLeftHandedJoystickControl(); });
    fixedLeftHandedJoystickControl_->NextModeButton().onClick.AddListener([this] { SetDirAndAccControl(); });
    for (auto& [id, mode] : controlsRegistry_) mode->Root().Find("next_mode_button")->SetActive(true);

    SetMode(ResolveControlMode(ZQPrefsStorage::CONTROL_MODE.Get()));
}

GameControls::~GameControls() = default;

void GameControls::RegisterControlMode(ControlMode& mode) { controlsRegistry_[mode.Identifier()] = &mode; }

ControlMode& GameControls::ResolveControlMode(const std::string& identifier) {
    auto it = controlsRegistry_.find(identifier);
    return it == controlsRegistry_.end() ? *directionAndAccelerationControl_ : *it->second;
}

void GameControls::SetMode(ControlMode& mode) {
    currentControlMode_ = &mode;
    // Without bound stores (a bot, a tool) the choice lasts for the run only.
    if (ZQPrefsStorage::IsBound() && !ZQPrefsStorage::CONTROL_MODE.Set(mode.Identifier()))
        LOG.Warn("Control mode not stored: " + mode.Identifier());
    // Hiding covers the new mode too, so its WillAppear has to come afterwards.
    for (auto& [id, m] : controlsRegistry_) m->WillDisappear();
    mode.WillAppear(lastSentControlData_ ? lastSentControlData_() : WormStep{});
}

void GameControls::SetDirAndAccControl() { SetMode(*directionAndAccelerationControl_); }
void GameControls::SetMovableLeftHandedJoystickControl() { SetMode(*movableLeftHandedJoystickControl_); }
void GameControls::SetFixedLeftHandedJoystickControl() { SetMode(*fixedLeftHandedJoystickControl_); }

void GameControls::WillAppear() {
    externalSteering_ = false;
    autopilotStep_.reset();
    // Armed only with a heading callback, since Update calls wormHeading_ without testing it.
    awaitingInput_ = static_cast<bool>(wormHeading_);
    lastMouse_ = context_.input->MousePosition();  // only a move from here counts
    if (currentControlMode_) currentControlMode_->WillAppear(lastSentControlData_ ? lastSentControlData_() : WormStep{});
}

void GameControls::WillDisappear() {
    if (currentControlMode_) currentControlMode_->WillDisappear();
}

WormStep GameControls::GetControlData() const {
    if (!currentControlMode_) return {0.0f, false};
    if (autopilotStep_) return *autopilotStep_;
    WormStep step = currentControlMode_->GetControlData();
    if (externalSteering_) step.direction = externalAngle_;
    step.haste = step.haste || externalHaste_;
    return step;
}

void GameControls::Update() {
    if (!currentControlMode_) return;
    // The pointer takes the heading back in the frame it is used, before the mode reads it.
    if (currentControlMode_->IsActive() && PointerUsed()) {
        externalSteering_ = false;
        awaitingInput_ = false;
    }
    // Evaluated twice: before the mode's step for what the last frame left, and at the end for
    // what this frame's keys or stick changed.
    auto held = [this] { return externalSteering_ || autopilotStep_ || awaitingInput_; };
    currentControlMode_->HoldHeading(held(), autopilotStep_ ? autopilotStep_->haste : externalHaste_);
    currentControlMode_->Update();
    if (!currentControlMode_->IsActive()) return;
    if (awaitingInput_) {
        // Turning from the worm's own heading when a key or stick is the first input.
        if (const std::optional<float> heading = wormHeading_()) currentControlMode_->SteerExternally(*heading);
    }
    UpdateExternalSteering();
    if (externalSteering_) awaitingInput_ = false;
    if (autopilotStep_) currentControlMode_->SteerExternally(autopilotStep_->direction);
    currentControlMode_->HoldHeading(held(), autopilotStep_ ? autopilotStep_->haste : externalHaste_);
}

void GameControls::SteerBy(std::optional<WormStep> step) { autopilotStep_ = step; }

// Moves lastMouse_ forward, so a second call in the same frame would miss the movement. A finger
// counts only in the frame its touch begins, not while it rests.
bool GameControls::PointerUsed() {
    const Input& in = *context_.input;
    const Vector2 mouse = in.MousePosition();
    bool used = in.mousePresent && !in.touchSupported && (mouse.x != lastMouse_.x || mouse.y != lastMouse_.y);
    lastMouse_ = mouse;
    for (const auto& t : in.Touches()) used = used || t.phase == Input::TouchPhase::Began;
    return used;
}

void GameControls::UpdateExternalSteering() {
    const Input& in = *context_.input;
    const float dt = context_.clock->DeltaTimeSec();

    const int turn = (in.GetKey(Input::Key::Left) || in.GetKey(Input::Key::A) ? 1 : 0) -
                     (in.GetKey(Input::Key::Right) || in.GetKey(Input::Key::D) ? 1 : 0);
    const Vector2 stick = in.ControllerStick();
    // The length counts, not each axis: (0.2, 0.2) is about 0.28 and does not steer, (0.3, 0.2) is
    // about 0.36 and does.
    const bool stickSteers = in.ControllerPresent() && MathUtils::FastHypot(stick) > STICK_DEAD_ZONE;
    // Taking over starts from the mode's current angle, so a key turns on from there without a
    // jump.
    if ((turn != 0 || stickSteers) && !externalSteering_) {
        externalSteering_ = true;
        externalAngle_ = currentControlMode_->DirCourseAngle();
    }
    // The stick sets the angle outright and wins over the keys, which turn it by rate: at 3.6
    // rad/s a 0.02 s frame adds 0.072 rad.
    if (stickSteers) {
        externalAngle_ = MathUtils::ToAngle(stick);
    } else if (turn != 0) {
        externalAngle_ = MathUtils::NormDir(externalAngle_ + static_cast<float>(turn) * KEY_TURN_RATE * dt);
    }
    // Rebuilt on each call and independent of externalSteering_, so accelerating by key or trigger
    // leaves the pointer in charge of the heading.
    externalHaste_ = in.GetKey(Input::Key::Up) || in.GetKey(Input::Key::W) || in.GetKey(Input::Key::Shift) ||
                     (in.ControllerPresent() && (in.ControllerTrigger() > TRIGGER_THRESHOLD || in.ControllerSouthButton()));
    // Still true after the keys are released: the last angle holds until the pointer is used or a
    // round starts.
    if (externalSteering_) currentControlMode_->SteerExternally(externalAngle_);
}

}  // namespace zq
