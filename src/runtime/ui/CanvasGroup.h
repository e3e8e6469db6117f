#pragma once
// CanvasGroup: fades and gates a whole subtree. Alphas multiply down the tree. A group that is
// not interactable disables every widget under it (they still catch the pointer, so nothing
// behind them reacts); one that does not block raycasts lets the pointer pass through its
// subtree. A subtree whose combined alpha is 0 is neither drawn nor hit.
#include "runtime/ui/Component.h"

namespace zq {

class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<CanvasGroup>(*this); }

    // Product of the alphas of every group on `node` and its ancestors.
    static float EffectiveAlpha(const Node& node);
    // False when a group on `node` or an ancestor is not interactable.
    static bool EffectiveInteractable(const Node& node);
};

}  // namespace zq
