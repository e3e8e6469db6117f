#pragma once
// Button: raises onClick when a press and its release both land on it (or its children).
// The target graphic shows the pressed tint while a pointer holds the button.
#include "runtime/ui/Selectable.h"
#include "runtime/ui/UiEvent.h"

namespace zq {

class Button final : public Selectable {
public:
    UiEvent<> onClick;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Button>(*this); }
    // Raises onClick as a tap would (when interactable).
    void Press();
    void Submit() override { Press(); }

protected:
    void OnClick(PointerEventData&) override { onClick.Invoke(); }
};

}  // namespace zq
