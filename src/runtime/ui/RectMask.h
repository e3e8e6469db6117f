#pragma once
// RectMask: clips the drawing and the hit testing of its node's children to the node's rect
// (as an axis-aligned pixel box: rotate a masked panel and the clip stays upright).
#include "runtime/ui/Component.h"

namespace zq {

class RectMask final : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RectMask>(*this); }
};

}  // namespace zq
