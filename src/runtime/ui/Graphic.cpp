/*
 * Accepts a local-space point when raycastTarget is on and the point lies inside the node's rect,
 * edges included.
 */
#include "runtime/ui/Graphic.h"

#include "runtime/ui/Node.h"

namespace zq {

bool Graphic::Raycast(Vector2 local) const {
    if (!raycastTarget) return false;
    Rect r = node().Rect().rect();
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

}  // namespace zq
