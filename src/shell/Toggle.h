#pragma once
// Toggle: the on/off switch. A click inverts the state (HandleToggle). The knob (`checkmark`,
// stretched over `background` by its offsets) slides to the right end when on and the left end
// when off, leading edge first so that it stretches before it contracts, while the background
// colour blends between colorOff and colorOn; all through the tweener in 0.1 s. Setting State
// to the value it has does nothing. onValueChanged reports every change made by the player
// or through SetState.
#include <cstdint>
#include <string>

#include "runtime/Color.h"
#include "runtime/ui/Selectable.h"
#include "runtime/ui/UiEvent.h"

namespace zq {

class Image;
class Tweener;

class Toggle final : public Selectable {
public:
    Image* background = nullptr;
    Color colorOn{0, 1, 0, 1};
    Color colorOff{0.5f, 0.5f, 0.5f, 1};
    Image* checkmark = nullptr;
    Tweener* tweener = nullptr;
    UiEvent<bool> onValueChanged;

    Toggle() { pressedColor = normalColor; }

    // At creation, once wired: takes the scene's tweener and shows the initial state.
    void Awake(Tweener* sceneTweener);
    bool State() const { return state_; }
    void SetState(bool value);
    void HandleToggle();
    void Submit() override {
        if (IsInteractable()) HandleToggle();
    }

    // The tween subject of the background; the knob's is this + "-checkmark".
    std::string SubjectName() const;

    std::unique_ptr<Component> Clone() const override;
    void RemapReferences(const CloneMap& map) override;

protected:
    void OnClick(PointerEventData&) override { HandleToggle(); }

private:
    void AnimateState();
    bool state_ = false;
    std::int64_t instanceNumber_ = 0;
};

}  // namespace zq
