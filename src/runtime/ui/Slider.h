#pragma once
// Slider: a value in 0..1 shown by a fill (its anchorMax.x follows the value) and a handle
// (its anchors' x follow the value), dragged from left to right along the slider's rect.
// Not interactable: shows the value and ignores the pointer (an experience bar).
#include "runtime/ui/Selectable.h"
#include "runtime/ui/UiEvent.h"

namespace zq {

class RectTransform;

class Slider final : public Selectable {
public:
    RectTransform* fillRect = nullptr;
    RectTransform* handleRect = nullptr;
    UiEvent<float> onValueChanged;

    Slider() { normalColor = pressedColor = disabledColor = Color::White(); }

    float Value() const { return value_; }
    // Clamps to 0..1 (NaN counts as 0); raises onValueChanged when the value changes.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // The keyboard's left and right move the value by a tenth.
    bool Step(int direction) override;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Slider>(*this); }
    void RemapReferences(const CloneMap& map) override;
    void PreDraw() override;

protected:
    void OnPress(PointerEventData& e) override { FollowPointer(e); }
    void OnDragMove(PointerEventData& e) override { FollowPointer(e); }
    bool WantsDrag() const override { return true; }

private:
    void FollowPointer(PointerEventData& e);
    void UpdateVisuals();
    float value_ = 0.0f;
};

}  // namespace zq
