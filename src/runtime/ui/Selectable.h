#pragma once
// Selectable: the base of widgets the player operates (Button, Slider, Dropdown, TextInput).
// A widget reacts only while it is interactable itself, every CanvasGroup above it is
// interactable and it is active in the hierarchy. `targetGraphic` receives the state tint:
// normal, pressed while a pointer holds it, disabled when not interactable.
//
// Keyboard: the event system moves a selection among the navigable widgets of a view (Tab,
// the arrows) and draws a ring around the selected one; Return or Space submits it.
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
    bool navigable = true;
    Color focusRingColor{1.0f, 0.84f, 0.37f, 1};
    // Set by the event system while the keyboard has selected this widget.
    bool focusRing = false;

    bool IsInteractable() const;
    bool IsPressed() const { return pressed_; }

    void RemapReferences(const CloneMap& map) override;
    void PreDraw() override;
    bool TakesPointer(PointerKind kind) const override;
    void OnPointer(PointerKind kind, PointerEventData& e) override;
    void Draw(UiDrawContext& ctx) override;

    // The keyboard's Return or Space on the selected widget.
    virtual void Submit() {}
    // Left (-1) or right (+1) on the selected widget; false: the arrow moves the selection.
    virtual bool Step(int direction) {
        (void)direction;
        return false;
    }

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
