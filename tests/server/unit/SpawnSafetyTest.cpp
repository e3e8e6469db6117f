// A new worm's first seconds and a simple player's round length, in the arenas players join.
#include "server/Arena.h"
#include "tests/server/support/WireDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <thread>
#include <vector>

namespace zq::test {
namespace {

using server::Arena;
using Bytes = std::vector<std::uint8_t>;

struct Crowd {
    const char* name;
    std::uint8_t mode;
    int bots;
    float maxRadius;
};

TEST(SpawnSafety, TwentyJoiningAtOnceRarelyDieInTheirFirstThreeSeconds) {
    const Crowd crowds[] = {
        {"ARENA default", server::MessageEncoder::MODE_ARENA, Arena::Options{}.bots, Arena::DEFAULT_MAX_RADIUS},
        {"TEAM2 default", server::MessageEncoder::MODE_TEAM2, Arena::Options{}.bots, Arena::DEFAULT_MAX_RADIUS},
        // An arena that may not widen for its crowd.
        {"ARENA crowded", server::MessageEncoder::MODE_ARENA, 12, 40},
        {"TEAM2 crowded", server::MessageEncoder::MODE_TEAM2, 12, 40},
    };
    int diedAll = 0, joinedAll = 0;
    for (const Crowd& c : crowds) {
        int died = 0, joined = 0;
        for (std::uint64_t seed = 1; seed <= 5; ++seed) {
            Arena::Options o;
            o.mode = c.mode;
            o.bots = c.bots;
            o.maxRadius = c.maxRadius;
            o.seed = seed;
            Arena arena(o);
            for (int i = 0; i < 50; ++i) arena.Tick();  // bots spread out and grow
            std::vector<std::int16_t> ids;
            for (int i = 0; i < 20; ++i) {
                int h = arena.Join({u"P", {}}, {[](Bytes) {}, [] {}});
                ids.push_back(*arena.PlayerWormId(h));
            }
            for (int i = 0; i < 30; ++i) arena.Tick();
            for (std::int16_t id : ids) died += arena.FindWorm(id)->alive ? 0 : 1;
            joined += static_cast<int>(ids.size());
        }
        std::printf("[ spawn    ] %s: %d of %d died within 3 s of joining\n", c.name, died, joined);
        diedAll += died;
        joinedAll += joined;
        EXPECT_LE(died * 50, joined) << c.name << ": " << died << " of " << joined << " died within 3 s";
    }
    std::printf("[ spawn    ] all: %d of %d\n", diedAll, joinedAll);
}

bool ListsGrace(const std::vector<WireAbility>& abilities) {
    return std::any_of(abilities.begin(), abilities.end(),
                       [](const WireAbility& a) { return a.type == Arena::SPAWN_GRACE_TYPE; });
}

TEST(SpawnSafety, GraceLetsANewWormPassBodiesUnharmedAndIsListedOnlyToThoseWhoAsk) {
    Arena::Options o;
    o.radius = 60;
    o.bots = 0;
    o.foodDensity = 0;
    o.powerUps = 0;
    o.seed = 3;
    Arena arena(o);
    std::vector<Bytes> asked, plain;
    int h = arena.Join({u"New", {}, true}, {[&](Bytes b) { asked.push_back(std::move(b)); }, [] {}});
    const std::int16_t id = *arena.PlayerWormId(h);
    arena.Join({u"Old", {}}, {[&](Bytes b) { plain.push_back(std::move(b)); }, [] {}});
    // A long idle body right across the newcomer's way, and a worm driving into the newcomer's side.
    const Arena::Worm& w = *arena.FindWorm(id);
    const server::Point head = w.body.Head();
    const float h0 = w.heading, across = h0 + std::numbers::pi_v<float> / 2;
    const server::Point cross{head.x + std::cos(h0) * 2.0f, head.y + std::sin(h0) * 2.0f};
    const std::int16_t wall = arena.SpawnWorm(u"Wall", {}, 0, cross.x + std::cos(across) * 6, cross.y + std::sin(across) * 6,
                                              across + std::numbers::pi_v<float>, 60, Arena::Control::IDLE);
    const server::Point side = w.body.At(w.body.PointsCount() / 2);
    const std::int16_t rammer = arena.SpawnWorm(u"Ram", {}, 0, side.x + std::cos(across) * 1.0f, side.y + std::sin(across) * 1.0f,
                                                across + std::numbers::pi_v<float>, 4, Arena::Control::IDLE);
    for (int i = 0; i < 6; ++i) arena.Tick();
    EXPECT_TRUE(arena.FindWorm(id)->alive) << "a body does not stop a worm in its grace";
    ASSERT_NE(arena.FindWorm(rammer), nullptr);
    EXPECT_TRUE(arena.FindWorm(rammer)->alive) << "nor does a worm in its grace kill";
    EXPECT_TRUE(arena.FindWorm(wall)->alive);

    auto ownGrace = [&](std::size_t from) {
        std::vector<bool> out;
        std::size_t n = 0;
        for (const Bytes& m : asked) {
            if (m[0] != 1) continue;
            WireFrame f = DecodeFrame(m, false, n++ > 0);
            if (n > from && f.own) out.push_back(ListsGrace(f.own->abilities));
        }
        return out;
    };
    for (bool listed : ownGrace(0)) EXPECT_TRUE(listed) << "listed through the grace";
    std::size_t n = 0, ownSeen = 0;
    for (const Bytes& m : plain) {
        if (m[0] != 1) continue;
        WireFrame f = DecodeFrame(m, false, n++ > 0);
        if (!f.own) continue;
        ++ownSeen;
        EXPECT_FALSE(ListsGrace(f.own->abilities)) << "a client that did not ask hears the plain protocol";
    }
    EXPECT_GT(ownSeen, 0u);

    // The grace ends about 2 s after the join, and only with the head clear of every body.
    std::size_t before = ownGrace(0).size();
    for (int i = 0; i < 40 && arena.FindWorm(id)->InGrace(); ++i) arena.Tick();
    EXPECT_FALSE(arena.FindWorm(id)->InGrace());
    arena.Tick();
    auto later = ownGrace(before);
    ASSERT_FALSE(later.empty());
    EXPECT_FALSE(later.back());
    EXPECT_GT(arena.Clearance(arena.FindWorm(id)->body.Head().x, arena.FindWorm(id)->body.Head().y,
                              arena.FindWorm(id)->body.Radius(), id),
              0.0f);
}

TEST(SpawnSafety, JoinersInAWideSparseArenaMeetAnotherWormWithinSeconds) {
    // Twelve bots in an arena of radius 100 (a host's setting, or one widened for a crowd that
    // has gone): four players join at once and say when they are first shown another worm.
    int joined = 0, late = 0, unmet = 0;
    std::vector<float> firstSight;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        Arena::Options o;
        o.radius = 100;
        o.seed = seed;
        Arena arena(o);
        for (int i = 0; i < 100; ++i) arena.Tick();
        struct Joiner {
            std::vector<Bytes> sent;
            std::int16_t id = 0;
        };
        std::vector<Joiner> joiners(4);
        for (Joiner& j : joiners) {
            const int h = arena.Join({u"P", {}}, {[&j](Bytes b) { j.sent.push_back(std::move(b)); }, [] {}});
            j.id = *arena.PlayerWormId(h);
        }
        for (int i = 0; i < 120; ++i) arena.Tick();
        for (const Joiner& j : joiners) {
            float seen = -1;
            std::size_t frames = 0;
            for (const Bytes& m : j.sent) {
                if (m[0] != 1 || seen >= 0) continue;
                const WireFrame f = DecodeFrame(m, false, frames++ > 0);
                for (const auto& shown : f.showWorms)
                    if (shown.id != j.id) seen = static_cast<float>(frames) * 0.1f;
            }
            ++joined;
            late += seen < 0 || seen > 5.0f ? 1 : 0;
            unmet += seen < 0 || seen > 10.0f ? 1 : 0;
            firstSight.push_back(seen);
        }
    }
    std::printf("[ meet     ] first sight of another worm (s, -1: none in 12 s):");
    for (float s : firstSight) std::printf(" %.1f", s);
    std::printf("; %d of %d joiners saw none within 5 s, %d within 10 s\n", late, joined, unmet);
    EXPECT_LE(late * 8, joined) << late << " of " << joined << " joiners saw no other worm within 5 s";
    EXPECT_LE(unmet, 1) << unmet << " of " << joined << " joiners saw no other worm within 10 s";
}

// A default arena after minutes of play: its bots have eaten and grown as they do in a server
// that has been up for a while, and a new player meets them as they are then.
constexpr int WARM_TICKS = 3 * 60 * 10;

// Seconds a circling player lives in `arena` (at most `limitSec`). `turnSec` is how long its
// wanted heading takes to go round: 8 s is the bot tool's circle, 1 s is faster than a worm can
// turn (a mouse circling the window), so the worm turns on the spot as tightly as it can.
float CircleLifetimeSec(Arena& arena, float turnSec, float limitSec) {
    const int h = arena.Join({u"Circle", {}}, {[](Bytes) {}, [] {}});
    const std::int16_t id = *arena.PlayerWormId(h);
    constexpr float PI2 = 2 * std::numbers::pi_v<float>;
    const int limit = static_cast<int>(limitSec * 10);
    float lived = limitSec;
    for (int tick = 0; tick < limit; ++tick) {
        const float heading = std::fmod(static_cast<float>(tick) * 0.1f * PI2 / turnSec, PI2);
        arena.Steer(h, static_cast<std::uint8_t>(static_cast<int>(heading / PI2 * 128) & 0x7F));
        arena.Tick();
        if (!arena.FindWorm(id)->alive) {
            lived = static_cast<float>(tick + 1) * 0.1f;
            break;
        }
    }
    arena.Leave(h);
    for (int i = 0; i < 30; ++i) arena.Tick();  // the result panel, then Play again
    return lived;
}

TEST(SpawnSafety, ACirclingPlayerLivesHalfAMinuteInNineRoundsOfTen) {
    // Six warmed arenas side by side, four rounds one after another in each, the two circles taking turns.
    constexpr std::size_t ARENAS = 6, ROUNDS = 4;
    std::vector<float> lived(ARENAS * ROUNDS);
    std::vector<float> heaviestBot(ARENAS);
    std::vector<std::thread> arenas;
    for (std::size_t k = 0; k < ARENAS; ++k)
        arenas.emplace_back([&, k] {
            Arena::Options o;
            o.seed = k + 1;
            Arena arena(o);
            for (int i = 0; i < WARM_TICKS; ++i) arena.Tick();
            for (const auto& [id, w] : arena.Worms()) heaviestBot[k] = std::max(heaviestBot[k], w.body.Weight());
            for (std::size_t r = 0; r < ROUNDS; ++r)
                lived[k * ROUNDS + r] = CircleLifetimeSec(arena, (k + r) % 2 ? 1.0f : 8.0f, 30.0f);
        });
    for (auto& t : arenas) t.join();
    int lasted = 0;
    std::printf("[ circle   ] heaviest bot after 3 min:");
    for (float w : heaviestBot) std::printf(" %.0f", w);
    std::printf("; lived:");
    for (float s : lived) {
        std::printf(" %.1f", s);
        lasted += s >= 30.0f ? 1 : 0;
    }
    std::printf(" s; %d of %zu rounds lasted 30 s\n", lasted, lived.size());
    EXPECT_GE(lasted * 10, static_cast<int>(lived.size()) * 9);
}

}  // namespace
}  // namespace zq::test
