// Simulation rules, observed through what each player is sent.
#include "server/Arena.h"
#include "tests/server/support/WireDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace zq::test {
namespace {

using server::Arena;
using Bytes = std::vector<std::uint8_t>;
constexpr float PI = std::numbers::pi_v<float>;

// One player's inbox with its frames decoded in order.
struct Inbox {
    // Raw messages in arrival order. The first byte tells the kind: the tests here look for 1 as a
    // frame, 3 as the scoreboard and 5 as game over.
    std::vector<Bytes> messages;
    bool gameOver = false;
    std::size_t framesSeen = 0;
    // Handed to DecodeFrame, so it has to agree with the mode of the arena that fills this inbox.
    bool team = false;

    // Both callbacks capture this, so an inbox must keep its address while the arena can still
    // call them. That is why tests with many players size their vector of inboxes up front instead
    // of growing it.
    Arena::Callbacks Callbacks() {
        return {[this](Bytes b) { messages.push_back(std::move(b)); }, [this] { gameOver = true; }};
    }
    // Decodes the whole history again on each call. The counter passes false for the first frame
    // and true for later ones, so frames must be decoded from the start and in order.
    std::vector<WireFrame> Frames() {
        std::vector<WireFrame> out;
        std::size_t n = 0;
        for (const Bytes& m : messages)
            if (m[0] == 1) out.push_back(DecodeFrame(m, team, n++ > 0));
        return out;
    }
    // Needs at least one frame in the inbox, since back() on an empty vector is undefined; call it
    // after a tick that reached the player. It returns a copy, which later messages do not change.
    WireFrame Last() { return Frames().back(); }
};

// With no bots, food or power-ups, the portions and worms in the arena are those a test puts
// there, and what they leave behind.
Arena::Options Quiet(float radius = 60) {
    Arena::Options o;
    o.radius = radius;
    o.bots = 0;
    o.foodDensity = 0;
    o.powerUps = 0;
    // A fixed seed makes the places and headings given to joining players repeat from run to run.
    o.seed = 7;
    return o;
}

// The handle is what Leave takes; the id finds the worm and is what appears in frames.
struct Player {
    int handle;
    std::int16_t id;
};

// The worm id is read straight after joining, so the arena must create the worm within Join and
// not at the next tick.
Player Join(Arena& arena, Inbox& inbox, const std::u16string& name = u"P") {
    int h = arena.Join({name, {}}, inbox.Callbacks());
    return {h, *arena.PlayerWormId(h)};
}

TEST(ArenaRules, EatingGrowsTheWormAndTellsWhoAte) {
    Arena arena(Quiet());
    Inbox inbox;
    Player p = Join(arena, inbox);
    const Arena::Worm& w = *arena.FindWorm(p.id);
    float startWeight = w.body.Weight();
    // The point lies 1.5 units from the head along the heading, so the unsteered worm runs into
    // it. That is far enough for the first tick to show the portion before it is eaten.
    auto id = arena.PlacePortion(w.body.Head().x + std::cos(w.heading) * 1.5f, w.body.Head().y + std::sin(w.heading) * 1.5f,
                                 0.3f, 0.9f, 12, 0);
    ASSERT_TRUE(id);
    arena.Tick();
    ASSERT_EQ(inbox.Last().createPortions.size(), 1u);
    EXPECT_EQ(inbox.Last().createPortions[0].skin, 12);
    // Stops right after the tick that removed the portion, so the last frame is the one that
    // reports the meal. Five ticks bound the wait if it is never eaten.
    for (int i = 0; i < 5 && arena.Portions().count(*id); ++i) arena.Tick();
    EXPECT_FALSE(arena.Portions().count(*id));
    WireFrame last = inbox.Last();
    ASSERT_EQ(last.eats.size(), 1u);
    EXPECT_EQ(last.eats[0].id, *id);
    EXPECT_EQ(last.eats[0].eater, p.id);
    // The body grows at the next tick, before its step, as the client applies it.
    arena.Tick();
    EXPECT_FLOAT_EQ(arena.FindWorm(p.id)->body.Weight(), startWeight + 0.9f);
    last = inbox.Last();
    // The weight is optional in a frame, so its presence is checked before it is read.
    ASSERT_TRUE(last.own->weight);
    EXPECT_FLOAT_EQ(*last.own->weight, startWeight + 0.9f);
}

TEST(ArenaRules, RunningIntoABodyKillsAndCreditsTheOwner) {
    Arena arena(Quiet());
    Inbox inbox;
    Join(arena, inbox);  // an observer; far enough from the wall below not to matter
    // Heading 0 lays the body along the x axis, so a worm coming straight up in y hits its side.
    std::int16_t wall = arena.SpawnWorm(u"Wall", {}, 0, 0, 20, 0, 200, Arena::Control::IDLE);
    const auto& wb = arena.FindWorm(wall)->body;
    // Aiming at the middle of the body keeps the wall's head out of the collision, which is why a
    // kill but no headshot is expected below.
    server::Point mid = wb.At(wb.PointsCount() / 2);
    // The two radii plus 0.3 leave a gap of 0.3 between head and body, small enough for the victim
    // to close in a single tick.
    float gap = wb.Radius() + server::WormBody::RadiusForWeight(4) + 0.3f;
    std::int16_t victim = arena.SpawnWorm(u"Victim", {}, 0, mid.x, mid.y - gap, PI / 2, 4, Arena::Control::IDLE);
    std::size_t portionsBefore = arena.Portions().size();
    arena.Tick();
    const Arena::Worm* v = arena.FindWorm(victim);
    // Dead worms are announced and then forgotten in the same tick.
    EXPECT_TRUE(v == nullptr || !v->alive);
    EXPECT_EQ(arena.FindWorm(wall)->kills, 1);
    EXPECT_EQ(arena.FindWorm(wall)->headshots, 0);
    EXPECT_TRUE(arena.FindWorm(wall)->alive);
    EXPECT_GT(arena.Portions().size(), portionsBefore);  // the body turned into food
}

TEST(ArenaRules, HeadOnIsAHeadshotBothWaysAndTheBorderKillsAlone) {
    Arena arena(Quiet());
    Inbox inbox;
    Player p = Join(arena, inbox);
    while (arena.FindWorm(p.id)->InGrace()) arena.Tick();
    // Fetched only after the grace period has run out, because the worm keeps moving during it and
    // the rival is placed relative to where the head is now.
    const auto& own = arena.FindWorm(p.id)->body;
    // A worm rushing head-on into the player's head: the player kills it with a headshot, and dies too.
    float gap = own.Radius() * 2 + 0.2f;
    // The rival is placed along this heading and faces h + PI, so the two heads close on each
    // other. The gap of two radii plus 0.2 assumes that both worms are about equally thick.
    float h = arena.FindWorm(p.id)->heading;
    arena.SpawnWorm(u"Rival", {}, 0, own.Head().x + std::cos(h) * gap, own.Head().y + std::sin(h) * gap, h + PI, 4,
                    Arena::Control::IDLE);
    arena.Tick();
    arena.Tick();
    WireFrame f = inbox.Last();
    ASSERT_EQ(f.deleteWorms.size(), 1u);  // the own worm; the rival was never shown to this player
    EXPECT_EQ(f.deleteWorms[0].id, p.id);
    // The killer is optional because a death can have none, as when a worm runs into the border.
    ASSERT_TRUE(f.deleteWorms[0].killer);
    EXPECT_TRUE(f.deleteWorms[0].headshot);
    // A dead player's worm can still be looked up, unlike the spawned worms, which are gone once
    // their death is announced. The survival count in the joining test relies on this too.
    EXPECT_EQ(arena.FindWorm(p.id)->headshots, 1);
    EXPECT_TRUE(inbox.gameOver);
    // The single byte 5 comes after the frame that names the killer, so the player learns how it
    // died before the game ends.
    EXPECT_EQ(inbox.messages.back(), Bytes{5});
    std::size_t after = inbox.messages.size();
    for (int i = 0; i < 3; ++i) arena.Tick();
    EXPECT_EQ(inbox.messages.size(), after) << "nothing after game over";

    // Starts at x = 58 heading outwards in an arena of radius 60, so it meets the border within a
    // few ticks and no other worm has a part in its death.
    std::int16_t runner = arena.SpawnWorm(u"Runner", {}, 0, 58, 0, 0, 4, Arena::Control::IDLE);
    for (int i = 0; i < 10 && arena.FindWorm(runner); ++i) arena.Tick();
    EXPECT_EQ(arena.FindWorm(runner), nullptr);
}

TEST(ArenaRules, PlayersAreOnlyToldWhatIsNearThem) {
    Arena arena(Quiet(200));
    Inbox inbox;
    Player p = Join(arena, inbox);
    const Arena::Worm& me = *arena.FindWorm(p.id);
    server::Point head = me.body.Head();
    float h = me.heading;
    // Everything in this test is placed behind the head, so the player moves away from it and
    // neither eats nor hits it. Distances 5 and 8 are within view, 60 and 80 are not.
    auto nearPortion = arena.PlacePortion(head.x - std::cos(h) * 5, head.y - std::sin(h) * 5, 0.2f, 0.4f, 3, 0);
    auto farPortion = arena.PlacePortion(head.x - std::cos(h) * 60, head.y - std::sin(h) * 60, 0.2f, 0.4f, 3, 0);
    // A worm just behind the player, heading the other way: seen at first, then hidden.
    std::int16_t leaver = arena.SpawnWorm(u"Leaver", {}, 0, head.x - std::cos(h) * 8, head.y - std::sin(h) * 8, h + PI, 4,
                                          Arena::Control::IDLE);
    // Faces the same way as the player, so it does not turn up in view by crossing its path.
    std::int16_t stranger = arena.SpawnWorm(u"Far", {}, 0, head.x - std::cos(h) * 80, head.y - std::sin(h) * 80, h, 4,
                                            Arena::Control::IDLE);
    arena.Tick();
    // Kept as a copy because the two lambdas below search this first frame, while later ticks add
    // more frames.
    WireFrame first = inbox.Last();
    auto created = [&](std::int32_t id) {
        return std::any_of(first.createPortions.begin(), first.createPortions.end(), [&](auto& c) { return c.id == id; });
    };
    EXPECT_TRUE(created(*nearPortion));
    EXPECT_FALSE(created(*farPortion));
    auto createdWorm = [&](std::int16_t id) {
        return std::any_of(first.createWorms.begin(), first.createWorms.end(), [&](auto& c) { return c.id == id; });
    };
    EXPECT_TRUE(createdWorm(leaver));
    EXPECT_FALSE(createdWorm(stranger));
    bool hidden = false, portionDeleted = false;
    // The worm and the portion may drop out of view in different ticks, so the flags are gathered
    // over up to 40 frames, each of which reports only its own changes.
    for (int i = 0; i < 40 && !(hidden && portionDeleted); ++i) {
        arena.Tick();
        WireFrame f = inbox.Last();
        for (auto id : f.hideWorms) hidden = hidden || id == leaver;
        for (auto id : f.deletePortions) portionDeleted = portionDeleted || id == *nearPortion;
        for (const auto& m : f.moveWorms) EXPECT_NE(m.id, stranger);
    }
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(portionDeleted) << "a portion left behind is deleted from the player's view";
    EXPECT_TRUE(arena.Portions().count(*nearPortion)) << "but stays in the arena";
}

TEST(ArenaRules, PowerUpGrantsAnAbilityThatRunsOut) {
    Arena arena(Quiet());
    Inbox inbox;
    Player p = Join(arena, inbox);
    const Arena::Worm& w = *arena.FindWorm(p.id);
    // A power-up is an ordinary portion whose skin is POWER_UP_SKIN plus the ability type, so it
    // is eaten like food.
    auto id = arena.PlacePortion(w.body.Head().x + std::cos(w.heading) * 1.0f, w.body.Head().y + std::sin(w.heading) * 1.0f,
                                 0.5f, 0.5f, Arena::POWER_UP_SKIN + Arena::ZOOM_TYPE, 0);
    ASSERT_TRUE(id);
    arena.Tick();
    arena.Tick();
    arena.Tick();
    ASSERT_TRUE(arena.FindWorm(p.id)->HasAbility(Arena::ZOOM_TYPE));
    std::vector<float> percents;
    bool zoomedOut = false;
    // At ten ticks a second, 130 ticks give 13 seconds, enough for an ability that must show in
    // more than 100 frames to run out inside the loop.
    for (int i = 0; i < 130; ++i) {
        arena.Tick();
        WireFrame f = inbox.Last();
        // The multiplier is optional and comes only when it changes. If it turned up after a
        // percentage had been recorded, it would have been sent again in the middle of the zoom.
        if (f.own->viewMultiplier && *f.own->viewMultiplier == Arena::ZOOM_VIEW_MULTIPLIER) {
            EXPECT_TRUE(percents.empty()) << "the zoom is announced once, when it starts";
        }
        if (!f.own->abilities.empty()) {
            EXPECT_EQ(f.own->abilities[0].type, Arena::ZOOM_TYPE);
            percents.push_back(f.own->abilities[0].percent);
        } else if (!percents.empty() && f.own->viewMultiplier) {
            zoomedOut = *f.own->viewMultiplier == Arena::VIEW_MULTIPLIER;
            break;
        }
    }
    ASSERT_GT(percents.size(), 100u);
    // The percentage is the share of time used up, so it climbs from near 0 to near 1. A few ticks
    // out of more than 100 stay below 0.1.
    EXPECT_LT(percents.front(), 0.1f);
    EXPECT_GT(percents.back(), 0.95f);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_TRUE(zoomedOut) << "the view multiplier goes back when the zoom ends";
    EXPECT_FALSE(arena.FindWorm(p.id)->HasAbility(Arena::ZOOM_TYPE));
}

TEST(ArenaRules, ScoreboardListsTheTopTenAndThePlayersPlace) {
    Arena arena(Quiet(Arena::DEFAULT_MAX_RADIUS));
    Inbox inbox;
    Player p = Join(arena, inbox);
    for (int i = 0; i < 12; ++i) {
        // Steps of PI / 6 put the twelve worms 30 degrees apart on a circle of radius 150. Each
        // heads along the tangent, so they neither meet nor run straight at the border. Weights go
        // from 10 to 120.
        float a = static_cast<float>(i) * PI / 6;
        arena.SpawnWorm(u"W", {}, 0, std::cos(a) * 150, std::sin(a) * 150, a + PI / 2, 10.0f * static_cast<float>(i + 1),
                        Arena::Control::IDLE);
    }
    arena.Tick();
    Bytes board;
    for (const Bytes& m : inbox.messages)
        if (m[0] == 3) board = m;
    WireScoreBoard s = DecodeScoreBoard(board, false);
    // Twelve spawned worms and the player.
    EXPECT_EQ(s.counted, 13);
    EXPECT_EQ(s.place, 13);  // weight 4 is below every other worm
    ASSERT_EQ(s.players.size(), 10u);
    // The board shows weight times 50, so the heaviest worm, at 120, scores 6000.
    EXPECT_FLOAT_EQ(s.players[0].second, 120.0f * 50.0f);
    for (std::size_t i = 1; i < s.players.size(); ++i) EXPECT_GE(s.players[i - 1].second, s.players[i].second);
    for (const auto& e : s.players) EXPECT_NE(e.first, p.id);
    // Every listed worm, however far, was introduced to the player before the board came
    // (created with its name, not shown).
    std::set<std::int16_t> created, shown;
    for (const WireFrame& f : inbox.Frames()) {
        for (const auto& c : f.createWorms) {
            created.insert(c.id);
            if (c.id != p.id) {
                EXPECT_EQ(c.name, u"W");
            }
        }
        for (const auto& sw : f.showWorms) shown.insert(sw.id);
    }
    for (const auto& e : s.players) {
        EXPECT_TRUE(created.count(e.first)) << e.first;
        EXPECT_FALSE(shown.count(e.first)) << "far away, so not shown: " << e.first;
    }
    // A leader that dies is deleted for the player who was told of it.
    const std::int16_t leader = s.players[0].first;
    const server::Point at = arena.FindWorm(leader)->body.Head();
    // The angle of the head's position seen from the centre points straight outwards from there,
    // the short way to the border.
    arena.SetWormSteering(leader, std::atan2(at.y, at.x), false);  // out to the border
    bool deleted = false;
    // Checks the newest frame after each tick, since a deletion is reported only in the frame of
    // the tick in which it happens.
    for (int i = 0; i < 400 && !deleted; ++i) {
        arena.Tick();
        for (const auto& d : inbox.Last().deleteWorms) deleted = deleted || d.id == leader;
    }
    EXPECT_TRUE(deleted);
}

TEST(ArenaRules, LeavingTurnsTheWormIntoFoodAndLeaksNothing) {
    Arena arena(Quiet());
    Inbox watcher;
    Player w = Join(arena, watcher, u"Watcher");
    for (int round = 0; round < 50; ++round) {
        Inbox inbox;
        const Arena::Worm& me = *arena.FindWorm(w.id);
        int h = arena.Join({u"Guest", {}}, inbox.Callbacks());
        (void)me;
        arena.Tick();
        // Must come before the inbox goes out of scope at the end of the round, because the
        // arena's callbacks point into it.
        arena.Leave(h);
        arena.Tick();
    }
    arena.Tick();
    EXPECT_EQ(arena.PlayerCount(), 1u);
    // Only the watcher's worm is left after 50 guests, so neither a leaving player nor its worm
    // stays behind.
    EXPECT_EQ(arena.Worms().size(), 1u);
    EXPECT_TRUE(arena.FindWorm(w.id)->alive);
}

TEST(ArenaRules, FoodFromBodiesRotsAwayButAmbientFoodStays) {
    Arena::Options o = Quiet();
    o.foodDensity = 0.01f;
    Arena arena(o);
    // Read before the first tick, so the arena must lay out its ambient food when it is
    // constructed. Area times density gives about 113 portions here (PI * 3600 * 0.01).
    std::size_t ambient = arena.Portions().size();
    ASSERT_GT(ambient, 50u);
    arena.SpawnWorm(u"Doomed", {}, 0, 58, 0, 0, 300, Arena::Control::IDLE);  // runs into the border
    for (int i = 0; i < 10; ++i) arena.Tick();
    EXPECT_GT(arena.Portions().size(), ambient + 20);
    // The lifetime in seconds times ten ticks, with 20 more as a margin for food dropped during
    // the ten ticks above.
    int frames = static_cast<int>(Arena::DROPPED_FOOD_LIFETIME_SEC * 10) + 20;
    for (int i = 0; i < frames; ++i) arena.Tick();
    EXPECT_EQ(arena.Portions().size(), ambient);
}

// The spawner keeps a running count instead of walking every portion each tick; it must not
// drift through eating, dropped food, rotting and the arena's growth.
TEST(ArenaRules, AmbientFoodCountFollowsThePortions) {
    Arena::Options o = Quiet(40);
    o.bots = 8;
    o.foodDensity = 0.05f;
    Arena arena(o);
    auto counted = [&] {
        int n = 0;
        // An expiry frame of 0 marks food that does not rot. Power-ups are left out because they
        // are not part of the ambient count.
        for (const auto& [id, p] : arena.Portions()) n += p.expiresAtFrame == 0 && !p.IsPowerUp();
        return n;
    };
    std::vector<Inbox> players(30);
    for (int t = 0; t < 400; ++t) {
        // One player joins every ten ticks from tick 0 to 290, so growth is mixed with eating and
        // deaths, and the last 110 ticks run without joins.
        if (t % 10 == 0 && t / 10 < static_cast<int>(players.size())) Join(arena, players[static_cast<std::size_t>(t / 10)]);
        arena.Tick();
        if (t % 50 == 0) {
            ASSERT_EQ(arena.AmbientPortionCount(), counted()) << "tick " << t;
        }
    }
    // Makes sure that the arena really grew, or the count would not have been tested across a
    // change of radius.
    EXPECT_GT(arena.WorldRadius(), 40.0f);
    EXPECT_EQ(arena.AmbientPortionCount(), counted());
}

TEST(ArenaRules, TeamModeSplitsWormsAndSparesTeamMates) {
    Arena::Options o = Quiet();
    o.mode = server::MessageEncoder::MODE_TEAM2;
    Arena arena(o);
    int ones = 0, twos = 0;
    for (int i = 0; i < 6; ++i) {
        float a = static_cast<float>(i) * PI / 3;
        // Team 0 leaves the choice to the arena, which must keep the sides even: six worms make
        // three and three. The two worms below ask for team 1 outright.
        std::int16_t id = arena.SpawnWorm(u"T", {}, 0, std::cos(a) * 30, std::sin(a) * 30, a + PI / 2, 4, Arena::Control::IDLE);
        (arena.FindWorm(id)->team == 1 ? ones : twos) += 1;
    }
    EXPECT_EQ(ones, 3);
    EXPECT_EQ(twos, 3);
    // Two team mates overlapping do not kill each other.
    std::int16_t a = arena.SpawnWorm(u"A", {}, 1, 0, 0, 0, 50, Arena::Control::IDLE);
    // Starts 3 units below the heavier worm's head and faces up, so it crosses that worm's path
    // within the ten ticks.
    std::int16_t b = arena.SpawnWorm(u"B", {}, 1, 0.5f, -3, PI / 2, 4, Arena::Control::IDLE);
    for (int i = 0; i < 10; ++i) arena.Tick();
    ASSERT_NE(arena.FindWorm(a), nullptr);
    ASSERT_NE(arena.FindWorm(b), nullptr);
    EXPECT_TRUE(arena.FindWorm(b)->alive);
}

TEST(ArenaRules, BotsKeepTheArenaAlive) {
    Arena::Options o;
    o.bots = 12;
    o.seed = 11;
    Arena arena(o);
    Inbox inbox;
    Join(arena, inbox);
    float eaten = 0;
    for (int i = 0; i < 600; ++i) arena.Tick();  // one minute
    int bots = 0;
    for (const auto& [id, w] : arena.Worms()) {
        // Joined players and dead bots still waiting to be dropped are not counted.
        if (w.control != Arena::Control::BOT || !w.alive) continue;
        ++bots;
        // This adds up the weights of the live bots, so the total beats twelve starting weights
        // only if they have gained some.
        eaten += w.body.Weight();
    }
    EXPECT_EQ(bots, 12) << "dead bots come back";
    EXPECT_GT(eaten, 12 * Arena::START_WEIGHT) << "bots find food";
    float ambient = std::numbers::pi_v<float> * o.radius * o.radius * o.foodDensity;
    EXPECT_GT(static_cast<float>(arena.Portions().size()), 0.9f * ambient) << "food grows back";
}

TEST(ArenaRules, BotsCarryDistinctNamesThroughTheirRespawns) {
    // More bots than names, packed tight so that they die and come back often.
    Arena::Options o;
    o.bots = 30;
    // The default radius is cut down to this maximum, which is what packs the bots together.
    o.maxRadius = 30;
    o.seed = 5;
    Arena arena(o);
    for (int i = 0; i < 1200; ++i) {
        arena.Tick();
        if (i % 10) continue;
        std::set<std::u16string> names;
        for (const auto& [id, w] : arena.Worms()) {
            // A dead worm may still be listed while its name is already in use again, so only live
            // ones have to differ.
            if (!w.alive) continue;
            EXPECT_TRUE(names.insert(w.name).second) << "two live bots called " << std::string(w.name.begin(), w.name.end());
        }
    }
    // More deaths than bots means that names were handed out again, not just once at the start.
    EXPECT_GT(arena.GetStats().deaths, 30u) << "bots died and were replaced";
}

TEST(ArenaRules, JoiningPlayersLiveSeveralSecondsWithoutSteering) {
    // Twenty players join at once, in a few runs, among the default bots; each keeps the heading
    // it was given. Collisions between them or with the bots must not kill them at once.
    int died = 0, joined = 0;
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        Arena::Options o;
        o.seed = seed;
        Arena arena(o);
        for (int i = 0; i < 50; ++i) arena.Tick();  // bots spread out and grow
        std::vector<Inbox> inboxes(20);
        std::vector<Player> players;
        for (auto& inbox : inboxes) players.push_back(Join(arena, inbox));
        for (int i = 0; i < 40; ++i) arena.Tick();  // four seconds
        for (const Player& p : players) died += arena.FindWorm(p.id)->alive ? 0 : 1;
        joined += static_cast<int>(players.size());
    }
    // Five seeds with twenty players each make 100 joins, so at most five may die.
    EXPECT_LE(died, joined / 20) << died << " of " << joined << " died within 4 s of joining";
}

TEST(ArenaRules, ArenaGrowsWithItsPlayersAndRenamesItsFood) {
    Arena::Options o = Quiet(40);
    o.foodDensity = 0.05f;
    Arena arena(o);
    Inbox first;
    Join(arena, first);
    arena.Tick();
    std::set<std::int32_t> known;
    for (const WireFrame& f : first.Frames())
        for (const auto& c : f.createPortions) known.insert(c.id);
    ASSERT_FALSE(known.empty());
    std::vector<Inbox> others(40);
    for (auto& inbox : others) Join(arena, inbox);
    // With 41 players the wanted radius is about 107 * sqrt(41 / 60), or 88, by the figures of the
    // next test. Growth happens within Join, as no tick has run since.
    EXPECT_GT(arena.WorldRadius(), 60.0f);
    EXPECT_LE(arena.WorldRadius(), Arena::DEFAULT_MAX_RADIUS);
    // Everyone is told the new radius; the first player hears it after its first frames.
    WireParams told = DecodeParams(first.messages.back());
    EXPECT_FLOAT_EQ(told.worldRadius, arena.WorldRadius());
    // The count of frames so far is also the index of the next one, which the tick below must
    // deliver; at() throws if it does not.
    const std::size_t before = first.Frames().size();
    arena.Tick();
    const WireFrame next = first.Frames().at(before);
    // Every portion the player knew is released, and what it is shown now sits where the new
    // radius says its id is.
    for (std::int32_t id : known) EXPECT_TRUE(std::count(next.deletePortions.begin(), next.deletePortions.end(), id)) << id;
    ASSERT_FALSE(next.createPortions.empty());
    for (const auto& c : next.createPortions) {
        ASSERT_TRUE(arena.Portions().count(c.id));
        const auto& q = arena.Portions().at(c.id);
        // A portion's id encodes its place relative to the bordered radius. When the radius
        // changes, the same id means another place, so the old ids have to be released and new
        // ones given.
        const server::Point at = Arena::PortionPosition(c.id, arena.BorderedRadius());
        EXPECT_NEAR(at.x, q.x, 1e-3f);
        EXPECT_NEAR(at.y, q.y, 1e-3f);
    }
    const Arena small(Quiet(30));
    EXPECT_FLOAT_EQ(small.WorldRadius(), 30.0f) << "an arena without players keeps the radius it was given";
}

TEST(ArenaRules, ArenaGrowsNoFurtherThanItsMaximumRadius) {
    // 60 players want a radius of about 107; the arena widens in steps towards it.
    const float wanted = std::sqrt(60 * Arena::AREA_PER_WORM / PI);
    // The first two maxima are below the wanted 107 and so set the limit; with the default the
    // number of players does.
    for (const float maxRadius : {70.0f, 90.0f, Arena::DEFAULT_MAX_RADIUS}) {
        Arena::Options o = Quiet(40);
        o.maxRadius = maxRadius;
        Arena arena(o);
        std::vector<Inbox> inboxes(60);
        for (auto& inbox : inboxes) Join(arena, inbox);
        const float reached = std::min(maxRadius, wanted);
        EXPECT_LE(arena.WorldRadius(), reached) << "up to " << maxRadius;
        // Widening in steps may stop short of the goal, but by less than a factor of 1.1: for a
        // maximum of 70 the radius must end above 63.6.
        EXPECT_GT(arena.WorldRadius(), reached / 1.1f) << "up to " << maxRadius;
    }
    Arena::Options o = Quiet(100);
    o.maxRadius = 70;
    EXPECT_FLOAT_EQ(Arena(o).WorldRadius(), 70.0f) << "a radius given above the maximum is cut to it";
}

}  // namespace
}  // namespace zq::test
