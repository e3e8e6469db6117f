#pragma once
// The interleaved vertex every mesh, sprite and widget is drawn with: 20 bytes, no padding.
#include <cstddef>
#include <cstdint>

#include "runtime/Color.h"

namespace zq {

struct Vertex {
    float posX = 0.0f;
    float posY = 0.0f;
    float tcU = 0.0f;
    float tcV = 0.0f;
    Color32 tint{};
};

static_assert(sizeof(Vertex) == 20, "vertex must stay 20 bytes");
static_assert(offsetof(Vertex, tcU) == 8 && offsetof(Vertex, tint) == 16);

}  // namespace zq
