#pragma once
// Enumerations and small records shared by every subsystem.
#include <cstdint>

namespace zq {

// The round's mode: the game server sends the number, the gateway and the preferences the name.
enum class GameMode : std::uint8_t { ARENA = 0, TEAM2 = 16 };

// Kinds of wearable items; the names travel in user data and purchase requests.
enum class PropertyType : std::uint8_t { SKIN = 0, EYES = 1, MOUTH = 2, GLASSES = 3, HAT = 4 };

// Steering input: heading in radians (0 along +x, pi/2 along +y) and the acceleration flag.
struct WormStep {
    float direction = 0.0f;
    bool haste = false;
    constexpr bool operator==(const WormStep&) const = default;
};

}  // namespace zq
