#pragma once
// One timed power of a worm, keyed by its type in the worm's ability dictionary.
#include <cstdint>

namespace zq {

struct Ability {
    static constexpr std::uint8_t VELOCITY_TYPE = 0;
    static constexpr std::uint8_t FLEXIBLE_TYPE = 1;
    static constexpr std::uint8_t MAGNETIC_TYPE = 2;
    static constexpr std::uint8_t X2_TYPE = 3;
    static constexpr std::uint8_t X5_TYPE = 4;
    static constexpr std::uint8_t X10_TYPE = 5;
    static constexpr std::uint8_t ZOOM_TYPE = 6;
    // Not a power: the practice server lists it for a worm in its spawn grace (it can neither
    // die nor kill yet), and only to a client that names the feature in its handshake. Drawn
    // half-transparent, with no icon.
    static constexpr std::uint8_t SPAWN_GRACE_TYPE = 7;
    static constexpr const char* FEATURES_HEADER = "ZQ-Features";
    static constexpr const char* FEATURES = "spawn-grace";

    Ability() = default;
    explicit Ability(std::uint8_t t) : type(t) {}

    std::uint8_t type = 0;
    bool enabled = false;
    float percentDone = 0.0f;
};

}  // namespace zq
