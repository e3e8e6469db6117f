#pragma once
// The joystick on the left whose base follows a finger that strays far; pad on the right.
#include "controls/AbstractJoystickControl.h"

namespace zq {

class MovableLeftHandedJoystickControl final : public AbstractJoystickControl {
public:
    static constexpr const char* IDENTIFIER = "MovableLeftHandedJoystickControl";
    MovableLeftHandedJoystickControl(ControlContext context, Node& uiParent)
        : AbstractJoystickControl(context, uiParent, IDENTIFIER, true, true) {}
    std::string Identifier() const override { return IDENTIFIER; }
};

}  // namespace zq
