#pragma once
// Round parameters announced by the server; they hold until the next announcement.
#include <cstdint>

#include "shell/GameTypes.h"

namespace zq {

struct GameParams {
    static constexpr std::uint8_t TEAM_DEFAULT = 0;

    GameMode gameMode = GameMode::ARENA;
    std::int16_t wormThisId = 0;
    float worldRadius = 500.0f;
    float wormWeightMax = 4000.0f;
    float wormWeightSigma = 7000.0f;

    float GetWorldRadiusBordered() const { return worldRadius * 1.02f; }
};

}  // namespace zq
