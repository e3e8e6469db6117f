#pragma once
// The two joystick modes: a virtual joystick for the first finger (its base placed where the
// finger goes down) and an acceleration pad for the second. The movable form drags the base
// after a finger that strays far and keeps the pad on a leash; the fixed form leaves both
// where they were put. Sizes are physical (millimetres through the screen density).
#include "controls/ControlMode.h"

namespace zq {

class AbstractJoystickControl : public ControlMode {
public:
    static constexpr float CONTROL_DIAMETER_MM = 20.0f;
    static constexpr float CONTROL_MIN_DISPOSE_MM = 6.0f;
    static constexpr float CONTROL_MAX_DISPOSE_MM = 12.0f;
    static constexpr float SENSE_AREA_RADIUS_MM = 10.0f;
    // The joystick's rectangle in the root's local units (before it is scaled to 20 mm).
    static constexpr float JOYSTICK_SIZE = 200.0f;

    void WillAppear(WormStep lastControlData) override;
    void WillDisappear() override;
    void SteerExternally(float angle) override;

    bool LeftHanded() const { return leftHanded_; }
    bool MovableControls() const { return movableControls_; }
    Vector2 DirCenterScreenSpace() const { return dirCenterScreenSpace_; }
    Vector2 AccCenterScreenSpace() const { return accCenterScreenSpace_; }
    Vector2 AccCourseScreenSpace() const { return accCourseScreenSpace_; }
    Node& DirControl() { return *dirControl_; }
    Node& AccControl() { return *accControl_; }
    Node& DirKnob() { return *dirKnob_; }

protected:
    AbstractJoystickControl(ControlContext context, Node& uiParent, const std::string& name, bool leftHanded,
                            bool movableControls);

    void Step(float dt) override;
    void OnDirTouch(const Input::Touch& touch) override;
    void OnAccTouch(const Input::Touch& touch) override;

private:
    Vector2 KeepFromEdges(Vector2 p) const;
    void SetGroupAlpha(Node& node, float alpha);

    bool leftHanded_;
    bool movableControls_;
    Node* dirControl_ = nullptr;
    Node* dirKnob_ = nullptr;
    Image* dirKnobImage_ = nullptr;
    Node* accControl_ = nullptr;
    Node* pointerNode_ = nullptr;
    Vector2 accCenterScreenSpace_;
    Vector2 accCourseScreenSpace_;
    Vector2 dirCenterScreenSpace_;
};

}  // namespace zq
