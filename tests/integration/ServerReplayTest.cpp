// Server ticks replayed through the client's decoder: the body the client draws is the body the
// server collides, tick after tick, whether or not the worm eats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "server/Arena.h"
#include "tests/session/SessionFixture.h"

namespace zq {
namespace {

class ServerReplay : public test::SessionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ServerReplay, ClientPointsFollowTheServerBody) {
    const bool withFood = GetParam();
    server::Arena::Options options;
    options.bots = 0;
    options.foodDensity = 0;
    options.powerUps = 0;
    server::Arena arena(options);
    std::vector<std::vector<std::uint8_t>> inbox;
    const int handle = arena.Join({u"me", {}}, {[&](std::vector<std::uint8_t> b) { inbox.push_back(std::move(b)); }, {}});
    const auto& own = *arena.FindWorm(*arena.PlayerWormId(handle));
    if (withFood) {
        // A line of rich food on the worm's way: it grows in many ticks.
        const server::Point head = own.body.Head();
        for (int k = 1; k < 60; ++k) {
            const float d = 0.35f * static_cast<float>(k);
            arena.PlacePortion(head.x + std::cos(own.heading) * d, head.y + std::sin(own.heading) * d, 0.2f, 3.0f, 1, 0);
        }
    }
    const float startWeight = own.body.Weight();
    float worst = 0;
    for (int tick = 0; tick < 40 && own.alive; ++tick) {
        arena.Tick();
        for (const auto& m : inbox) processor.Process(m);
        inbox.clear();
        const Worm& drawn = engine.GetWormThis();
        ASSERT_EQ(drawn.GetPointsCount(), own.body.PointsCount()) << "tick " << tick;
        for (int i = 0; i < own.body.PointsCount(); ++i) {
            const Vector2 c = drawn.LastPoints()[static_cast<std::size_t>(i)];
            worst = std::max(worst, std::hypot(c.x - own.body.At(i).x, c.y - own.body.At(i).y));
        }
    }
    if (withFood) {
        EXPECT_GT(own.body.Weight(), startWeight * 4);
    }
    // Only the wire's coordinate rounding may separate them.
    EXPECT_LT(worst, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Food, ServerReplay, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Eating" : "Fasting"; });

}  // namespace
}  // namespace zq
