/*
 * Holds what the steering modes share: an initially inactive UI root with its button, and the
 * touch, haste and heading state that the derived classes fill. Update passes the frame time to
 * the derived Step only while the root is active. The helpers build on each other within a step:
 * RouteTouches sets the touch flags, HasteInput reads them, EaseFuzzy smooths the result and
 * ColorArrow turns the smoothed values into the arrow's colour.
 */
#include "controls/ControlMode.h"

#include <algorithm>
#include <cmath>

#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/ShapeSprites.h"
#include "shell/Utils.h"

namespace zq {

ControlMode::ControlMode(ControlContext context, Node& uiParent, const std::string& name) : context_(context) {
    root_ = uiParent.CreateChild(name);
    root_->Rect().SetStretch();
    auto* group = root_->AddComponent<CanvasGroup>();
    group->blocksRaycasts = true;

    // The next-mode button: a small round button in the lower-left corner.
    Node* button = root_->CreateChild("next_mode_button");
    button->Rect().SetFixed({0, 0}, {64, 64}, {56, 56});
    auto* face = button->AddComponent<Image>();
    face->sprite = ShapeSprites::Disc(96);
    face->color = {0.08f, 0.1f, 0.16f, 0.55f};
    nextModeButton_ = button->AddComponent<Button>();
    Node* ring = button->CreateChild("ring");
    ring->Rect().SetStretch();
    auto* ringImage = ring->AddComponent<Image>();
    ringImage->sprite = ShapeSprites::Ring(96, 0.12f);
    ringImage->color = {1, 1, 1, 0.7f};
    // The ring and the icon take no raycasts, which leaves the disc as the button's only target.
    ringImage->raycastTarget = false;
    Node* icon = button->CreateChild("icon");
    icon->Rect().SetStretch();
    auto* label = icon->AddComponent<Label>();
    label->text = "\xE2\x87\x84";  // a pair of opposite arrows: "switch"
    label->fontSize = 30;
    label->raycastTarget = false;
    label->richText = false;

    root_->SetActive(false);
}

ControlMode::~ControlMode() = default;

bool ControlMode::IsActive() const { return root_->ActiveSelf(); }

void ControlMode::Update() {
    if (!IsActive()) return;
    Step(context_.clock->DeltaTimeSec());
}

float ControlMode::MmPerPixel() const { return context_.screen->MillimetresPerPixel(); }
// At least 1, because ScreenToRoot divides by it.
float ControlMode::ScreenWidth() const { return static_cast<float>(std::max(1, context_.screen->Width())); }
float ControlMode::ScreenHeight() const { return static_cast<float>(std::max(1, context_.screen->Height())); }

Vector2 ControlMode::ScreenToRoot(Vector2 p) const {
    const Vector2 size = root_->Rect().Size();
    // With a root 500 units wide on a 1000 pixel screen, x = 750 gives 500 * (0.75 - 0.5) = 125.
    return {size.x * (p.x / ScreenWidth() - 0.5f), size.y * (p.y / ScreenHeight() - 0.5f)};
}

void ControlMode::RouteTouches() {
    const auto& touches = context_.input->Touches();
    const std::size_t n = std::min<std::size_t>(2, touches.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The finger id decides, not the place in the list, so finger 1 still accelerates when it
        // is the only touch.
        if (touches[i].fingerId == 0) OnDirTouch(touches[i]);
        else if (touches[i].fingerId == 1) OnAccTouch(touches[i]);
    }
}

void ControlMode::HoldHeading(bool held, bool haste) {
    headingHeld_ = held;
    // Haste without a held heading is dropped here, so it cannot colour the arrow.
    heldHaste_ = held && haste;
}

bool ControlMode::HasteInput() const {
    if (accTouched_) return true;
    const Input& in = *context_.input;
    return (in.mousePresent && in.GetMouseButton(0)) || in.GetKey(Input::Key::Space);
}

void ControlMode::EaseFuzzy(float dt) {
    dirTouchedFuzzy_ = Utils::TimeDeltaIncrementSec(dirTouchedFuzzy_, dirTouched_ ? 1.0f : 0.0f, dt, 8.0f);
    // heldHaste_ enters only this eased value; haste_ is left alone.
    accTouchedFuzzy_ = Utils::TimeDeltaIncrementSec(accTouchedFuzzy_, haste_ || heldHaste_ ? 1.0f : 0.0f, dt, 8.0f);
}

void ControlMode::ColorArrow(float d) {
    const float u = accTouchedFuzzy_;
    // Untouched and centred the alpha is 0.25 * 0.35 = 0.0875; touched at full deflection it
    // reaches 1.
    const float alpha = (0.25f + 0.75f * d * d) * (0.35f + 0.65f * dirTouchedFuzzy_);
    pointerImage_->color = {ARROW_IDLE[0] + (ARROW_HASTE[0] - ARROW_IDLE[0]) * u,
                            ARROW_IDLE[1] + (ARROW_HASTE[1] - ARROW_IDLE[1]) * u,
                            ARROW_IDLE[2] + (ARROW_HASTE[2] - ARROW_IDLE[2]) * u, alpha};
}

void ControlMode::ResetTouchState(WormStep last) {
    dirTouched_ = false;
    haste_ = false;
    accTouched_ = false;
    dirCourseAngle_ = last.direction;
    // The vector must agree with the angle, since the arrow's place comes from one and its
    // rotation from the other.
    dirCourseScreenSpace_ = Vector2{std::cos(last.direction), std::sin(last.direction)} * 10.0f;
}

}  // namespace zq
