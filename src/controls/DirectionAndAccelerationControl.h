#pragma once
// The default mode: the heading points from the screen centre (where the own worm is drawn) to
// the first finger or the mouse; a second finger anywhere, the left mouse button or space
// accelerates. The arrow around the worm shows heading and deflection.
#include "controls/ControlMode.h"

namespace zq {

class DirectionAndAccelerationControl final : public ControlMode {
public:
    static constexpr const char* IDENTIFIER = "DirectionAndAccelerationControl";

    DirectionAndAccelerationControl(ControlContext context, Node& uiParent);

    std::string Identifier() const override { return IDENTIFIER; }
    void WillAppear(WormStep lastControlData) override;
    void WillDisappear() override;
    void SteerExternally(float angle) override;

protected:
    void Step(float dt) override;
    void OnDirTouch(const Input::Touch& touch) override;
    void OnAccTouch(const Input::Touch& touch) override;

private:
    Vector2 ScreenCentre() const { return {ScreenWidth() / 2.0f, ScreenHeight() / 2.0f}; }
    Node* arrowNode_ = nullptr;
};

}  // namespace zq
