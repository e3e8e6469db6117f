/*
 * Both queries walk from the node up through its parents on every call and cache nothing, so a
 * changed group counts at once; without any group the answers are 1 and true.
 */
#include "runtime/ui/CanvasGroup.h"

#include "runtime/ui/Node.h"

namespace zq {

float CanvasGroup::EffectiveAlpha(const Node& node) {
    float a = 1.0f;
    for (const Node* n = &node; n; n = n->Parent()) {
        if (auto* g = n->GetComponent<CanvasGroup>()) a *= g->alpha;
    }
    return a;
}

bool CanvasGroup::EffectiveInteractable(const Node& node) {
    for (const Node* n = &node; n; n = n->Parent()) {
        if (auto* g = n->GetComponent<CanvasGroup>(); g && !g->interactable) return false;
    }
    return true;
}

}  // namespace zq
