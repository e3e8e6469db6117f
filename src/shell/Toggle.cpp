/*
 * Keeps a switch's on/off state and shows each change as three tweens, two on the knob's corner
 * offsets and one on the background colour. Clicks and SetState both store the state, start the
 * animation and then notify, so a listener reading State() sees the new value. Without a tweener
 * or either image the change is still reported, just not animated.
 */
#include "shell/Toggle.h"

#include "runtime/ui/Image.h"
#include "runtime/ui/Node.h"
#include "shell/EaseFloat.h"
#include "shell/Tweener.h"

namespace zq {

void Toggle::Awake(Tweener* sceneTweener) {
    tweener = sceneTweener;
    if (tweener && instanceNumber_ == 0) instanceNumber_ = tweener->NextUniqueNumber();
    AnimateState();
}

std::string Toggle::SubjectName() const { return "toggle-" + std::to_string(instanceNumber_); }

void Toggle::SetState(bool value) {
    if (value == state_) return;
    state_ = value;
    AnimateState();
    onValueChanged.Invoke(state_);
}

void Toggle::HandleToggle() {
    state_ = !state_;
    AnimateState();
    onValueChanged.Invoke(state_);
}

void Toggle::AnimateState() {
    if (!tweener || !background || !checkmark) return;
    // A clone copies the tweener but not the number, so it draws its own here if Awake has not
    // run.
    if (instanceNumber_ == 0) instanceNumber_ = tweener->NextUniqueNumber();
    const Rect r = background->node().Rect().rect();
    const float w = r.width, h = r.height;
    // The knob is a square inset by m. For a 96 by 48 background m is 4 and a is 52: on, it spans
    // x from 52 to 92; off, from 4 to 44.
    const float m = h / 12.0f;
    const float a = w - h + m;
    const std::string subject = SubjectName();
    const std::string knob = subject + "-checkmark";
    RectTransform* knobRect = &checkmark->node().Rect();
    if (state_) {
        tweener->OffsetMin(knob, knobRect, {a, m}, 0.1f, &EaseFloat::FOURTH_POWER);
        tweener->OffsetMax(knob, knobRect, {-m, -m}, 0.1f, &EaseFloat::FOURTH_ROOT);
        tweener->Color(subject, background, colorOn, 0.1f, &EaseFloat::COS_IN_OUT);
    } else {
        tweener->OffsetMin(knob, knobRect, {m, m}, 0.1f, &EaseFloat::FOURTH_ROOT);
        tweener->OffsetMax(knob, knobRect, {-a, -m}, 0.1f, &EaseFloat::FOURTH_POWER);
        tweener->Color(subject, background, colorOff, 0.1f, &EaseFloat::COS_IN_OUT);
    }
}

std::unique_ptr<Component> Toggle::Clone() const {
    auto c = std::make_unique<Toggle>(*this);
    c->instanceNumber_ = 0;  // a clone animates under its own subject
    return c;
}

void Toggle::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    background = map.Map(background);
    checkmark = map.Map(checkmark);
}

}  // namespace zq
