#pragma once
// PointerHandler: pointer events as plain callbacks, for views that take taps or drags
// without being a widget (a swipeable preview, a full-screen blocker). Only the events with a
// callback set are taken; the rest bubble up to the parent.
#include <functional>

#include "runtime/ui/Component.h"
#include "runtime/ui/PointerEventData.h"

namespace zq {

class PointerHandler final : public Component {
public:
    using Callback = std::function<void(PointerEventData&)>;
    Callback onPointerDown, onPointerUp, onClick, onBeginDrag, onDrag, onEndDrag, onScroll;

    std::unique_ptr<Component> Clone() const override;
    bool TakesPointer(PointerKind kind) const override { return static_cast<bool>(Slot(kind)); }
    void OnPointer(PointerKind kind, PointerEventData& e) override;

private:
    const Callback& Slot(PointerKind kind) const;
};

}  // namespace zq
