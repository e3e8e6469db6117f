/*
 * Tracks whether a widget is held and passes pointer events on to the subclass hooks while the
 * widget is interactable. OnPointer changes the pressed flag, and PreDraw turns that flag and the
 * interactable state into a tint for the target graphic before drawing.
 */
#include "runtime/ui/Selectable.h"

#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Graphic.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/PointerEventData.h"

namespace zq {

bool Selectable::IsInteractable() const {
    return interactable && CanvasGroup::EffectiveInteractable(node()) && node().ActiveInHierarchy();
}

void Selectable::RemapReferences(const CloneMap& map) { targetGraphic = map.Map(targetGraphic); }

void Selectable::PreDraw() {
    if (!targetGraphic) return;
    // Disabled is tested first, so it wins over a press still being held.
    if (!IsInteractable()) targetGraphic->stateTint = disabledColor;
    else if (pressed_) targetGraphic->stateTint = pressedColor;
    else targetGraphic->stateTint = normalColor;
}

bool Selectable::TakesPointer(PointerKind kind) const {
    switch (kind) {
        case PointerKind::Down:
        case PointerKind::Up:
        case PointerKind::Click: return true;
        case PointerKind::BeginDrag:
        case PointerKind::Drag:
        // A widget declines drags unless its subclass asks for them, which leaves them free for a
        // surrounding ScrollRect.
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
            // A press refused while disabled never set the flag, so its release is ignored too.
            if (!pressed_) return;
            // Cleared even if the widget was disabled during the press, so it cannot stay stuck as
            // pressed. Only the hook is skipped then.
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
