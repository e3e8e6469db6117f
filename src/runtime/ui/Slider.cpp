/*
 * Maps a pointer position or an arrow key to a value in 0..1 and shows it by moving anchors. Both
 * ways of input end in SetValue, which clamps, updates the visuals and then notifies.
 */
#include "runtime/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "runtime/ui/Node.h"
#include "runtime/ui/PointerEventData.h"

namespace zq {

namespace {
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

bool Slider::Step(int direction) {
    if (!IsInteractable()) return false;
    SetValue(value_ + 0.1f * static_cast<float>(direction));
    return true;
}

void Slider::SetValue(float v) {
    v = Clamp01(v);
    // Without this, dragging past an end would notify again and again with the same value.
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamp01(v);
    UpdateVisuals();
}

void Slider::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    fillRect = map.Map(fillRect);
    handleRect = map.Map(handleRect);
}

void Slider::PreDraw() {
    Selectable::PreDraw();
    // Repeated before each draw, so rects assigned after the last change also show the value.
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    if (fillRect) {
        fillRect->anchorMin = {0.0f, fillRect->anchorMin.y};
        fillRect->anchorMax = {value_, fillRect->anchorMax.y};
    }
    if (handleRect) {
        handleRect->anchorMin = {value_, handleRect->anchorMin.y};
        handleRect->anchorMax = {value_, handleRect->anchorMax.y};
    }
}

void Slider::FollowPointer(PointerEventData& e) {
    Vector2 local = node().WorldToLocal(e.position);
    Rect r = node().Rect().rect();
    if (r.width <= 0.0f) return;
    // With r.x = -100 and a width of 200, a local x of 50 gives 150 / 200 = 0.75.
    SetValue((local.x - r.x) / r.width);
}

}  // namespace zq
