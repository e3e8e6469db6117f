#include "server/BotBrain.h"

#include "server/Arena.h"

#include <cmath>
#include <numbers>

namespace zq::server {

namespace {
constexpr float PI = std::numbers::pi_v<float>;
}

BotBrain::Decision BotBrain::Decide(const Arena& arena, std::int16_t selfId, const WormBody& body, float heading,
                                    std::mt19937_64& rng) {
    std::uniform_real_distribution<float> u01(0, 1);
    const Point head = body.Head();
    const float r = body.Radius();
    const float look = 2.0f + 4.0f * r;

    // Danger first: probe ahead; if blocked, take the clearest of a fan of headings.
    auto clearanceAlong = [&](float h) {
        float worst = 1e9f;
        for (float d : {look * 0.5f, look}) {
            const float x = head.x + std::cos(h) * d, y = head.y + std::sin(h) * d;
            worst = std::min({worst, arena.Clearance(x, y, r, selfId), arena.PlayerWayClearance(x, y, r)});
        }
        return worst;
    };
    float ahead = clearanceAlong(heading);
    if (ahead < 1.0f + r) {
        float bestHeading = heading, best = ahead;
        for (int k = 1; k <= 8; ++k) {
            for (int sign : {-1, 1}) {
                float h = heading + static_cast<float>(sign * k) * PI / 8.0f;
                float c = clearanceAlong(h);
                if (c > best) {
                    best = c;
                    bestHeading = h;
                }
            }
        }
        boostFrames_ = 0;
        return {bestHeading, false};
    }

    // Sent to meet a player who sees nobody: go there (keeping out of its way, as above).
    if (const auto meeting = arena.MeetingPoint(selfId)) {
        wanderFrames_ = 0;
        boostFrames_ = 0;
        return {std::atan2(meeting->y - head.y, meeting->x - head.x), false};
    }

    // Food: head for the most worthwhile portion nearby; chase power-ups with a burst.
    if (const Arena::Portion* p = arena.BestPortionNear(head.x, head.y, 6.0f + 6.0f * r)) {
        float h = std::atan2(p->y - head.y, p->x - head.x);
        if (p->IsPowerUp() && body.Weight() > Arena::MIN_BOOST_WEIGHT * 1.5f && boostFrames_ == 0 && u01(rng) < 0.1f)
            boostFrames_ = 10;
        bool haste = boostFrames_ > 0;
        if (boostFrames_ > 0) --boostFrames_;
        wanderFrames_ = 0;
        return {h, haste};
    }

    // Wander, drifting back towards the middle when far out.
    if (wanderFrames_ <= 0) {
        float dist = std::sqrt(head.x * head.x + head.y * head.y);
        if (dist > arena.WorldRadius() * 0.6f) {
            wanderHeading_ = std::atan2(-head.y, -head.x) + (u01(rng) - 0.5f) * 1.2f;
        } else {
            wanderHeading_ = heading + (u01(rng) - 0.5f) * 2.5f;
        }
        wanderFrames_ = 15 + static_cast<int>(u01(rng) * 25);
        if (body.Weight() > Arena::MIN_BOOST_WEIGHT * 2 && u01(rng) < 0.15f) boostFrames_ = 8;
    }
    --wanderFrames_;
    bool haste = boostFrames_ > 0;
    if (boostFrames_ > 0) --boostFrames_;
    return {wanderHeading_, haste};
}

}  // namespace zq::server
