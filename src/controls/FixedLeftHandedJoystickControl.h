#pragma once
// The joystick on the left whose base stays where the finger went down; pad on the right.
#include "controls/AbstractJoystickControl.h"

namespace zq {

class FixedLeftHandedJoystickControl final : public AbstractJoystickControl {
public:
    static constexpr const char* IDENTIFIER = "FixedLeftHandedJoystickControl";
    FixedLeftHandedJoystickControl(ControlContext context, Node& uiParent)
        : AbstractJoystickControl(context, uiParent, IDENTIFIER, true, false) {}
    std::string Identifier() const override { return IDENTIFIER; }
};

}  // namespace zq
