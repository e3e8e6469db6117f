/*
 * Ties a drawable's registration to its lifetime and reports sorting changes to its list.
 */
#include "runtime/gfx/Drawable.h"

namespace zq {

Drawable::Drawable(WorldDrawList* list) : list_(list) {
    if (list_) list_->Add(this);
}

Drawable::~Drawable() {
    if (list_) list_->Remove(this);
}

void Drawable::SetSorting(int layer, int order) {
    // Unchanged values must not trigger a needless re-sort.
    if (layer == layer_ && order == order_) return;
    layer_ = layer;
    order_ = order;
    if (list_) list_->MarkUnsorted();
}

}  // namespace zq
