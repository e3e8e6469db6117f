/*
 * Turns raw pointer events into the press, release, click and drag hooks that subclasses override,
 * and shows the widget's state. OnPointer keeps pressed_, which PreDraw then reads to choose the
 * tint, so the look follows at the next draw. IsInteractable is asked afresh each time, so a
 * change in the node's hierarchy takes effect without any notification.
 */
#include "runtime/ui/Selectable.h"

#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Graphic.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/PointerEventData.h"
#include "runtime/ui/UiDrawContext.h"

namespace zq {

bool Selectable::IsInteractable() const {
    return interactable && CanvasGroup::EffectiveInteractable(node()) && node().ActiveInHierarchy();
}

void Selectable::RemapReferences(const CloneMap& map) { targetGraphic = map.Map(targetGraphic); }

void Selectable::PreDraw() {
    if (!targetGraphic) return;
    // Disabled is tested first, so a widget switched off while held does not keep its pressed
    // tint.
    if (!IsInteractable()) targetGraphic->stateTint = disabledColor;
    else if (pressed_) targetGraphic->stateTint = pressedColor;
    else targetGraphic->stateTint = normalColor;
}

void Selectable::Draw(UiDrawContext& ctx) {
    if (!focusRing || !IsInteractable()) return;
    // Four bars just outside the rect, so the widget's own look stays untouched.
    constexpr float GAP = 4.0f, WIDTH = 3.0f;
    const Rect r = node().Rect().rect();
    // For a rect from 0 to 100 the ring runs from -7 to 107, its left bar covering -7 to -4.
    const float x0 = r.xMin() - GAP - WIDTH, x1 = r.xMax() + GAP + WIDTH;
    const float y0 = r.yMin() - GAP - WIDTH, y1 = r.yMax() + GAP + WIDTH;
    Color c = focusRingColor;
    c.a *= ctx.alpha;
    const Rect uv{0, 0, 1, 1};
    ctx.AddQuad(nullptr, Rect::MinMax(x0, y0, x1, y0 + WIDTH), uv, c);
    ctx.AddQuad(nullptr, Rect::MinMax(x0, y1 - WIDTH, x1, y1), uv, c);
    // The side bars stop at the top and bottom ones. Overlapping corners would look darker or
    // denser when the colour is translucent.
    ctx.AddQuad(nullptr, Rect::MinMax(x0, y0 + WIDTH, x0 + WIDTH, y1 - WIDTH), uv, c);
    ctx.AddQuad(nullptr, Rect::MinMax(x1 - WIDTH, y0 + WIDTH, x1, y1 - WIDTH), uv, c);
}

bool Selectable::TakesPointer(PointerKind kind) const {
    switch (kind) {
        case PointerKind::Down:
        case PointerKind::Up:
        case PointerKind::Click: return true;
        case PointerKind::BeginDrag:
        case PointerKind::Drag:
        case PointerKind::EndDrag: return WantsDrag();
        case PointerKind::Scroll: return false;
    }
    return false;
}

void Selectable::OnPointer(PointerKind kind, PointerEventData& e) {
    bool live = IsInteractable();
    switch (kind) {
        case PointerKind::Down:
            if (!live) return;
            pressed_ = true;
            OnPress(e);
            break;
        case PointerKind::Up:
            // A release counts only after an accepted press. pressed_ is cleared even if the
            // widget has been disabled meanwhile, but OnRelease is then left out.
            if (!pressed_) return;
            pressed_ = false;
            if (live) OnRelease(e);
            break;
        case PointerKind::Click:
            if (live) OnClick(e);
            break;
        case PointerKind::BeginDrag:
        case PointerKind::Drag:
            if (live) OnDragMove(e);
            break;
        case PointerKind::EndDrag:
        case PointerKind::Scroll: break;
    }
}

}  // namespace zq
