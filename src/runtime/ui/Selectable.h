#pragma once
// Selectable: the base of widgets the player operates (Button, Slider, Dropdown, TextInput).
// A widget reacts only while it is interactable itself, every CanvasGroup above it is
// interactable and it is active in the hierarchy. `targetGraphic` receives the state tint:
// normal, pressed while a pointer holds it, disabled when not interactable.
#include "runtime/Color.h"
#include "runtime/ui/Component.h"

namespace zq {

class Graphic;

class Selectable : public Component {
public:
    bool interactable = true;
    Graphic* targetGraphic = nullptr;
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool IsInteractable() const;
    bool IsPressed() const { return pressed_; }

    void RemapReferences(const CloneMap& map) override;
    void PreDraw() override;
    bool TakesPointer(PointerKind kind) const override;
    void OnPointer(PointerKind kind, PointerEventData& e) override;

protected:
    // Subclasses act here; called only while interactable.
    virtual void OnPress(PointerEventData&) {}
    virtual void OnRelease(PointerEventData&) {}
    virtual void OnClick(PointerEventData&) {}
    virtual void OnDragMove(PointerEventData&) {}
    virtual bool WantsDrag() const { return false; }

    bool pressed_ = false;
};

}  // namespace zq
