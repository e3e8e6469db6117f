/*
 * Maps each pointer event kind to one callback slot. TakesPointer and OnPointer read the same
 * slot, so an event is claimed exactly when there is a callback to run.
 */
#include "runtime/ui/PointerHandler.h"

namespace zq {

// The copy takes no pointer events until its own callbacks are set.
std::unique_ptr<Component> PointerHandler::Clone() const {
    return std::make_unique<PointerHandler>();  // callbacks belong to one instance
}

const PointerHandler::Callback& PointerHandler::Slot(PointerKind kind) const {
    switch (kind) {
        case PointerKind::Down: return onPointerDown;
        case PointerKind::Up: return onPointerUp;
        case PointerKind::Click: return onClick;
        case PointerKind::BeginDrag: return onBeginDrag;
        case PointerKind::Drag: return onDrag;
        case PointerKind::EndDrag: return onEndDrag;
        case PointerKind::Scroll: return onScroll;
    }
    return onClick;
}

void PointerHandler::OnPointer(PointerKind kind, PointerEventData& e) {
    Callback f = Slot(kind);  // a copy: the callback may replace itself
    if (f) f(e);
}

}  // namespace zq
