#pragma once
// Identity of a food portion; the id also encodes its position in the arena.
#include <cstdint>

namespace zq {

struct PortionConfig {
    std::int32_t id = 0;
    std::uint8_t team = 0;
    float radius = 0.0f;
    std::uint8_t skin = 0;
};

}  // namespace zq
