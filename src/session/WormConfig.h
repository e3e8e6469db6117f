#pragma once
// Identity and look of a worm as the server announces it.
#include <cstdint>
#include <string>

namespace zq {

struct WormConfig {
    std::int16_t id = 0;
    std::uint8_t team = 0;
    std::int16_t skin = 0;
    std::int16_t eyes = 0;
    std::int16_t mouth = 0;
    std::int16_t hat = 0;
    std::int16_t glasses = 0;
    std::u16string name;
};

}  // namespace zq
