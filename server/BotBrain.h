#pragma once
// Steering for a bot worm: wander, seek food, avoid bodies and the border, sometimes boost.

#include "server/WormBody.h"

#include <cstdint>
#include <random>

namespace zq::server {

class Arena;

class BotBrain {
public:
    struct Decision {
        float heading;
        bool haste;
    };

    Decision Decide(const Arena& arena, std::int16_t selfId, const WormBody& body, float heading, std::mt19937_64& rng);

private:
    float wanderHeading_ = 0;
    int wanderFrames_ = 0;
    int boostFrames_ = 0;
};

}  // namespace zq::server
