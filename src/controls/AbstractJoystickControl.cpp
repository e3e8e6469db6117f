/*
 * Shows a direction stick and an acceleration pad on screen and turns touches or the mouse into a
 * course. The constructor builds the nodes once, WillAppear resets and shows them, and Step moves
 * them. The touch handlers only record centres, courses and touched flags; Step then lets the
 * centres follow the finger, eases the fading and lays out the nodes. Centres and courses are kept
 * in screen pixels while limits are in millimetres, with MmPerPixel converting between them.
 */
#include "controls/AbstractJoystickControl.h"

#include <algorithm>
#include <cmath>

#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/ShapeSprites.h"
#include "shell/MathUtils.h"

namespace zq {

namespace {
Image* AddShape(Node& parent, const std::string& name, std::shared_ptr<Sprite> sprite, float size, Color color) {
    Node* n = parent.CreateChild(name);
    n->Rect().SetFixed({0.5f, 0.5f}, {size, size});
    auto* image = n->AddComponent<Image>();
    image->sprite = std::move(sprite);
    image->color = color;
    // The shapes are decoration, so they are left out of pointer hits.
    image->raycastTarget = false;
    return image;
}
}  // namespace

AbstractJoystickControl::AbstractJoystickControl(ControlContext context, Node& uiParent, const std::string& name, bool leftHanded,
                                                 bool movableControls)
    : ControlMode(context, uiParent, name), leftHanded_(leftHanded), movableControls_(movableControls) {
    const float s = JOYSTICK_SIZE;
    dirControl_ = root_->CreateChild("dir_control");
    dirControl_->Rect().SetFixed({0.5f, 0.5f}, {s, s});
    // Starts invisible; Step raises the alpha once the control is in use.
    dirControl_->AddComponent<CanvasGroup>()->alpha = 0.0f;
    AddShape(*dirControl_, "base", ShapeSprites::Disc(128), s, {0.05f, 0.07f, 0.12f, 0.35f});
    AddShape(*dirControl_, "rim", ShapeSprites::Ring(128, 0.08f), s, {1, 1, 1, 0.8f});
    dirKnobImage_ = AddShape(*dirControl_, "knob", ShapeSprites::Disc(96), s * 0.42f, {1, 1, 1, 0.0f});
    // AddShape returns the image, so the knob's node is looked up by its path.
    dirKnob_ = root_->Find("dir_control/knob");

    pointerNode_ = dirControl_->CreateChild("pointer");
    pointerNode_->Rect().SetFixed({0.5f, 0.5f}, {44, 44});
    pointerImage_ = pointerNode_->AddComponent<Image>();
    pointerImage_->sprite = ShapeSprites::Arrow(64);
    pointerImage_->raycastTarget = false;
    pointerImage_->color.a = 0.0f;

    accControl_ = root_->CreateChild("acc_control");
    accControl_->Rect().SetFixed({0.5f, 0.5f}, {s, s});
    accControl_->AddComponent<CanvasGroup>()->alpha = 0.0f;
    AddShape(*accControl_, "pad", ShapeSprites::Disc(128), s, {0.53f, 0.77f, 0.25f, 0.35f});
    AddShape(*accControl_, "rim", ShapeSprites::Ring(128, 0.08f), s, {0.53f, 0.77f, 0.25f, 0.9f});
    Node* chevrons = accControl_->CreateChild("label");
    chevrons->Rect().SetStretch();
    auto* label = chevrons->AddComponent<Label>();
    label->text = "\xC2\xBB";  // a double chevron: "faster"
    label->fontSize = 90;
    label->richText = false;
    label->raycastTarget = false;
    // A quarter turn in radians, which stands the sideways chevrons upright.
    chevrons->localRotation = 1.5707964f;
    // The next-mode button stays on top of the controls.
    NextModeButton();
    // The lookup needs the button to exist already, so NextModeButton is called first.
    root_->Find("next_mode_button")->SetAsLastSibling();
}

// The node must carry a CanvasGroup; the constructor gives one to both controls.
void AbstractJoystickControl::SetGroupAlpha(Node& node, float alpha) { node.GetComponent<CanvasGroup>()->alpha = alpha; }

void AbstractJoystickControl::WillAppear(WormStep last) {
    root_->SetActive(true);
    ResetTouchState(last);
    pointerImage_->color.a = 0.0f;
    pointerNode_->SetActive(true);
    dirControl_->SetActive(true);
    accControl_->SetActive(true);
    SetGroupAlpha(*dirControl_, 0.0f);
    SetGroupAlpha(*accControl_, 0.0f);
    const float width = ScreenWidth(), height = ScreenHeight();
    // The stick goes to the side of the steering hand and the pad to the other. On a 1000 by 500
    // screen a left-handed player has the stick at (200, 150) and the pad at (800, 150).
    dirCenterScreenSpace_ = {(leftHanded_ ? 0.2f : 0.8f) * width, 0.3f * height};
    accCenterScreenSpace_ = {(leftHanded_ ? 0.8f : 0.2f) * width, 0.3f * height};
}

// Touch state is left as it is, since WillAppear resets it before the next use.
void AbstractJoystickControl::WillDisappear() {
    root_->SetActive(false);
    pointerImage_->color.a = 0.0f;
    pointerNode_->SetActive(false);
    SetGroupAlpha(*dirControl_, 0.0f);
    SetGroupAlpha(*accControl_, 0.0f);
}

// Sets the heading as if a finger were held at the edge of the sense area, whose radius is divided
// by millimetres per pixel to get pixels. With a mouse and no touch support, Step overwrites this
// course unless headingHeld_ is set.
void AbstractJoystickControl::SteerExternally(float angle) {
    dirCourseAngle_ = angle;
    dirCourseScreenSpace_ = Vector2{std::cos(angle), std::sin(angle)} * (SENSE_AREA_RADIUS_MM / MmPerPixel());
    dirTouched_ = true;
}

void AbstractJoystickControl::OnDirTouch(const Input::Touch& t) {
    switch (t.phase) {
        case Input::TouchPhase::Began: {
            const float len = MathUtils::FastHypot(dirCourseScreenSpace_);
            // The centre is put 10 pixels behind the finger along the last course, so a new touch
            // carries on in the old heading instead of jumping. With a last course of (30, 40),
            // length 50, the centre lies (6, 8) before the touch. A course of almost no length has
            // no direction to keep and would divide by zero.
            dirCenterScreenSpace_ = len < 0.00001f ? t.position : t.position - dirCourseScreenSpace_ * (10.0f / len);
            dirTouched_ = true;
            break;
        }
        case Input::TouchPhase::Ended:
        case Input::TouchPhase::Cancelled: dirTouched_ = false; break;
        default:
            // Movement counts only between a began and an ended touch.
            if (dirTouched_) {
                dirCourseScreenSpace_ = t.position - dirCenterScreenSpace_;
                dirCourseAngle_ = MathUtils::ToAngle(dirCourseScreenSpace_);
            }
            break;
    }
}

void AbstractJoystickControl::OnAccTouch(const Input::Touch& t) {
    switch (t.phase) {
        case Input::TouchPhase::Began:
            // Unlike the stick, the pad centres right under the finger and starts with no course.
            accCenterScreenSpace_ = t.position;
            accCourseScreenSpace_ = {};
            accTouched_ = true;
            break;
        case Input::TouchPhase::Ended:
        case Input::TouchPhase::Cancelled: accTouched_ = false; break;
        default:
            if (accTouched_) accCourseScreenSpace_ = t.position - accCenterScreenSpace_;
            break;
    }
}

Vector2 AbstractJoystickControl::KeepFromEdges(Vector2 p) const {
    // Millimetres divided by millimetres per pixel give the margin in pixels, so a whole sense
    // area fits between the centre and the edge.
    const float margin = SENSE_AREA_RADIUS_MM / MmPerPixel();
    const float width = ScreenWidth(), height = ScreenHeight();
    // On a screen narrower than two margins the centre is the only place left.
    p.x = margin * 2.0f < width ? std::clamp(p.x, margin, width - margin) : width / 2.0f;
    p.y = margin * 2.0f < height ? std::clamp(p.y, margin, height - margin) : height / 2.0f;
    return p;
}

void AbstractJoystickControl::Step(float dt) {
    const Input& in = *context_.input;
    const float width = ScreenWidth(), height = ScreenHeight();
    if (in.touchSupported) {
        RouteTouches();
    } else if (in.mousePresent && !headingHeld_) {
        dirCourseScreenSpace_ = in.MousePosition() - dirCenterScreenSpace_;
        dirCourseAngle_ = MathUtils::ToAngle(dirCourseScreenSpace_);
        accCenterScreenSpace_ = {0.8f * width, 0.3f * height};
        // The mouse steers without a button being pressed, so the stick counts as touched.
        dirTouched_ = true;
    }
    haste_ = HasteInput();

    const float k = MmPerPixel();
    // From here v and h are in millimetres. v keeps its value when the centre moves below, so the
    // knob and arrow show the course from before the move.
    const Vector2 v = dirCourseScreenSpace_ * k;
    const float h = MathUtils::FastHypot(v);
    // A centre left too far behind is drawn after the finger, so that turning back doesn't need a
    // long way. The test for h above zero guards the division by h.
    if (dirTouched_ && movableControls_ && h > 0.0f) {
        float moveMm = 0.0f;
        // Beyond the maximum distance the centre moves at up to 80 mm per second, but no further
        // than the excess: at dt 0.02 the cap is 1.6 mm, so an excess of 1 mm is closed in one
        // step. Between the two limits it creeps at up to 0.5 mm per second.
        if (h > CONTROL_MAX_DISPOSE_MM) moveMm = std::min(80.0f * dt, h - CONTROL_MAX_DISPOSE_MM);
        else if (h > CONTROL_MIN_DISPOSE_MM) moveMm = std::min(0.5f * dt, h - CONTROL_MIN_DISPOSE_MM);
        // v / h is the direction, moveMm its length, and dividing by k turns the millimetres back
        // into pixels.
        dirCenterScreenSpace_ += v * (moveMm / h / k);
    }
    dirCenterScreenSpace_ = KeepFromEdges(dirCenterScreenSpace_);

    if (accTouched_ && movableControls_) {
        const Vector2 c = accCourseScreenSpace_ * k;
        const float g = MathUtils::FastHypot(c);
        // The pad has no speed limit: the whole excess is made up at once, so 3 mm too far moves
        // the centre by 3 mm.
        if (g > CONTROL_MAX_DISPOSE_MM) accCenterScreenSpace_ += c * ((g - CONTROL_MAX_DISPOSE_MM) / g / k);
    }
    accCenterScreenSpace_ = KeepFromEdges(accCenterScreenSpace_);

    // Must come before the alphas below, which use the eased values.
    EaseFuzzy(dt);
    // In units of the sense radius, so the layout offsets below don't depend on screen density.
    const Vector2 d = MathUtils::MinLengthApprox(v, SENSE_AREA_RADIUS_MM) * (1.0f / SENSE_AREA_RADIUS_MM);

    // The stick stays faintly visible at 0.2 when idle and reaches 0.6 at half easing, while the
    // pad fades out completely.
    SetGroupAlpha(*dirControl_, 0.2f + 0.8f * dirTouchedFuzzy_);
    SetGroupAlpha(*accControl_, accTouchedFuzzy_);
    dirKnobImage_->color.a = dirTouchedFuzzy_;
    ColorArrow(MathUtils::FastHypot(d));
    dirControl_->Rect().anchoredPosition = ScreenToRoot(dirCenterScreenSpace_);
    accControl_->Rect().anchoredPosition = ScreenToRoot(accCenterScreenSpace_);
    const float rootW = root_->Rect().Size().x;
    const float jw = dirControl_->Rect().Size().x;
    // Without a laid-out width the scale would divide by zero, so the old scale is kept.
    if (rootW > 0.0f && jw > 0.0f) {
        // The divisor is the control's unscaled width in millimetres: its share of the root width,
        // times the screen width in pixels, times k. A 200 unit control in a 1000 unit root on a
        // 2000 pixel screen at 0.1 mm per pixel is 40 mm wide, so a wanted 20 mm would give a
        // scale of 0.5.
        const float scale = CONTROL_DIAMETER_MM / (k * jw / rootW * width);
        dirControl_->localScale = {scale, scale, 1.0f};
        accControl_->localScale = {scale, scale, 1.0f};
    }
    // Offsets are in the control's own units: a course of half the sense radius puts the knob 40
    // units from the centre.
    dirKnob_->Rect().anchoredPosition = d * 80.0f;
    pointerNode_->Rect().anchoredPosition = MathUtils::AddLengthApprox(d * 120.0f, 40.0f);
    pointerNode_->localRotation = dirCourseAngle_;
}

}  // namespace zq
