/*
 * Steers by the vector from the screen centre to the finger or mouse, kept both in pixels and as
 * an angle. Step first collects input, then eases the touch and haste values, and finally places,
 * turns, scales and colours the arrow from them. SteerExternally writes the same heading state, so
 * a later Step draws an outside heading like a pointer's.
 */
#include "controls/DirectionAndAccelerationControl.h"

#include <algorithm>
#include <cmath>

#include "runtime/ui/Image.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/ShapeSprites.h"
#include "shell/MathUtils.h"

namespace zq {

DirectionAndAccelerationControl::DirectionAndAccelerationControl(ControlContext context, Node& uiParent)
    : ControlMode(context, uiParent, IDENTIFIER) {
    arrowNode_ = root_->CreateChild("pointer");
    arrowNode_->Rect().SetFixed({0.5f, 0.5f}, {56, 56});
    pointerImage_ = arrowNode_->AddComponent<Image>();
    pointerImage_->sprite = ShapeSprites::Arrow(64);
    pointerImage_->raycastTarget = false;
    // Transparent until the first Step lets ColorArrow choose the alpha.
    pointerImage_->color.a = 0.0f;
    arrowNode_->SetActive(false);
    arrowNode_->SetAsFirstSibling();
}

void DirectionAndAccelerationControl::WillAppear(WormStep last) {
    root_->SetActive(true);
    ResetTouchState(last);
    pointerImage_->color.a = 0.0f;
    arrowNode_->SetActive(true);
}

void DirectionAndAccelerationControl::WillDisappear() {
    root_->SetActive(false);
    pointerImage_->color.a = 0.0f;
    arrowNode_->SetActive(false);
}

void DirectionAndAccelerationControl::SteerExternally(float angle) {
    dirCourseAngle_ = angle;
    // The same 0.4 of the shorter side that Step takes as full deflection: 240 pixels on a 1000 by
    // 600 screen.
    const float r = 0.4f * std::min(ScreenWidth(), ScreenHeight());
    dirCourseScreenSpace_ = Vector2{std::cos(angle), std::sin(angle)} * r;
    dirTouched_ = true;
}

void DirectionAndAccelerationControl::OnDirTouch(const Input::Touch& t) {
    switch (t.phase) {
        // Putting the finger down only sets the flag; the heading changes with the phases that
        // follow, and lifting the finger keeps the last heading.
        case Input::TouchPhase::Began: dirTouched_ = true; break;
        case Input::TouchPhase::Ended:
        case Input::TouchPhase::Cancelled: dirTouched_ = false; break;
        default:
            // WillAppear clears the flag, so a finger still down from before does not steer until
            // the flag is set again.
            if (dirTouched_) {
                dirCourseScreenSpace_ = t.position - ScreenCentre();
                dirCourseAngle_ = MathUtils::ToAngle(dirCourseScreenSpace_);
            }
            break;
    }
}

void DirectionAndAccelerationControl::OnAccTouch(const Input::Touch& t) {
    switch (t.phase) {
        case Input::TouchPhase::Began: accTouched_ = true; break;
        case Input::TouchPhase::Ended:
        case Input::TouchPhase::Cancelled: accTouched_ = false; break;
        default: break;
    }
}

void DirectionAndAccelerationControl::Step(float dt) {
    const Input& in = *context_.input;
    // A resting mouse rewrites the heading every frame, so it has to be shut out while another
    // source holds it.
    if (in.mousePresent && !in.touchSupported && !headingHeld_) {
        dirCourseScreenSpace_ = in.MousePosition() - ScreenCentre();
        dirCourseAngle_ = MathUtils::ToAngle(dirCourseScreenSpace_);
        dirTouched_ = true;
    }
    if (in.touchSupported) RouteTouches();
    // Must follow RouteTouches, which may have just changed accTouched_.
    haste_ = HasteInput();
    EaseFuzzy(dt);

    const float k = MmPerPixel();
    const float r = 0.4f * k * std::min(ScreenWidth(), ScreenHeight());
    const Vector2 v = MathUtils::MinLengthApprox(dirCourseScreenSpace_ * k, r);
    // Deflection as a share of r; a zero r gives no deflection instead of a division by zero.
    const Vector2 d = r > 0.0f ? v * (1.0f / r) : Vector2{};
    ColorArrow(MathUtils::FastHypot(d));
    // Full deflection contributes 120 units, and the extra 40 is meant to keep the arrow off the
    // centre.
    const Vector2 at = MathUtils::AddLengthApprox(d * 120.0f, 40.0f);
    arrowNode_->Rect().anchoredPosition = at;
    arrowNode_->localRotation = dirCourseAngle_;
    // Grows from 1 to 1.3 when both eased values are 1.
    const float scale = 1.0f + 0.08f * dirTouchedFuzzy_ + 0.22f * accTouchedFuzzy_;
    arrowNode_->localScale = {scale, scale, 1.0f};
}

}  // namespace zq
