#pragma once
// What every steering mode reads each frame: input, the screen and the frame clock. All three
// outlive the controls.
#include "runtime/FrameClock.h"
#include "runtime/Input.h"
#include "runtime/Screen.h"

namespace zq {

struct ControlContext {
    const Input* input = nullptr;
    const Screen* screen = nullptr;
    const FrameClock* clock = nullptr;
};

}  // namespace zq
