#pragma once
// What the wire told of the player's own round beyond its score: the kills it was credited
// with and how its worm died. Cleared when the engine prepares the next round.
#include <cstdint>
#include <optional>
#include <string>

#include "shell/MathUtils.h"

namespace zq {

struct RoundRecord {
    int kills = 0;
    bool died = false;
    std::optional<std::int16_t> killerId;  // the worm whose body the own worm ran into
    std::u16string killerName;             // empty when that worm was not known
    bool headshot = false;
    Vector2 deathHead;
    float deathRadius = 0.0f;

    // The own worm died with its head at the border, with no worm named.
    bool DiedAtBorder(float worldRadius) const {
        return died && !killerId && deathHead.Length() + deathRadius >= worldRadius - BORDER_SLACK;
    }

    // World units inside the border within which a death counts as the border's: the own head is
    // recorded a tick before the step that crossed it.
    static constexpr float BORDER_SLACK = 1.5f;
};

}  // namespace zq
