#pragma once
// One authoritative arena: worms, food, power-ups, bots, and what each player is told.
// Plain C++ with no networking; the socket server drives Tick() and delivers the bytes.

#include "server/BotBrain.h"
#include "server/CatalogueLooks.h"
#include "server/MessageEncoder.h"
#include "server/MiniMap.h"
#include "server/SpatialGrid.h"
#include "server/WormBody.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zq::server {

class Arena {
public:
    // Ability types.
    static constexpr std::uint8_t VELOCITY_TYPE = 0, FLEXIBLE_TYPE = 1, MAGNETIC_TYPE = 2, X2_TYPE = 3, X5_TYPE = 4,
                                  X10_TYPE = 5, ZOOM_TYPE = 6;
    // Not a power: marks a worm in its spawn grace, listed only to players who asked for it.
    static constexpr std::uint8_t SPAWN_GRACE_TYPE = 7;
    static constexpr std::uint8_t POWER_UP_SKIN = 80;  // portion skins from here on grant ability (skin - 80)
    static constexpr float ABILITY_DURATION_SEC = 12.0f;
    static constexpr float VIEW_MULTIPLIER = 12.5f;
    static constexpr float ZOOM_VIEW_MULTIPLIER = 18.0f;
    static constexpr float START_WEIGHT = 4.0f;
    static constexpr float MIN_BOOST_WEIGHT = 6.0f;
    // Bots shed what they eat past this weight (20 % of the excess a second): left to grow,
    // a dozen of them fill a practice arena with bodies as long as its width within minutes.
    static constexpr float BOT_COMFORT_WEIGHT = 30.0f;
    static constexpr float BOT_SHED_RATE = 0.2f;
    static constexpr float BASE_SPEED = 5.0f;    // units per second
    static constexpr float HASTE_SPEED = 10.0f;
    static constexpr int SCORE_PERIOD_FRAMES = 10;  // scoreboard and minimap once a second at 100 ms
    static constexpr float DROPPED_FOOD_LIFETIME_SEC = 90.0f;  // food from bodies and boosting rots away
    static constexpr float AREA_PER_WORM = 600.0f;  // the arena grows past its radius to keep this much room
    static constexpr float DEFAULT_MAX_RADIUS = 250.0f;  // what one tick carries, with its food, in time
    static constexpr int MAX_AMBIENT_FOOD = 20000;
    static constexpr float SPAWN_LOOKAHEAD_SEC = 4.0f;  // a new worm's way ahead is kept clear this long
    static constexpr float SPAWN_CLEARANCE = 3.0f;      // a spawn path this far from everything is clear
    static constexpr float SPAWN_ROOM = 14.0f;          // radius around a spawn point best clear to turn in
    static constexpr float SPAWN_BORDER_ROOM = 15.0f;   // spawn points keep this far from the border where they can
    // A joining player is placed, where the arena allows, with another worm about this near
    // (just past what it is sent at the start), so that it meets the game in a wide, sparse arena.
    static constexpr float SPAWN_MEET_RANGE = 16.0f;
    // A player who sees no other worm has the nearest bot within MEET_REACH sent to the point
    // its head reaches in MEET_LEAD_SEC.
    static constexpr float MEET_REACH = 80.0f;
    static constexpr float MEET_LEAD_SEC = 3.0f;
    // Bots keep this far out of where a player's head goes in the next PLAYER_WAY_SEC (at its
    // present rate of turn): a practice player meets bots but is not cut off by them.
    static constexpr float PLAYER_WAY_SEC = 8.0f;
    static constexpr float PLAYER_WAY_MARGIN = 4.0f;
    // And further from a player this new; a bot held off by it is still in the newcomer's view.
    static constexpr float NEWCOMER_SEC = 6.0f;
    static constexpr float NEWCOMER_MARGIN = 6.0f;
    static constexpr float SPAWN_GRACE_SEC = 2.0f;  // a joined worm can neither die on a body nor kill this long

    struct Options {
        std::uint8_t mode = MessageEncoder::MODE_ARENA;
        float radius = 40.0f;
        float maxRadius = DEFAULT_MAX_RADIUS;  // the arena grows with its players up to here, no further
        int bots = 12;
        int frameIntervalMs = 100;
        std::uint64_t seed = 1;
        float foodDensity = 0.12f;  // ambient portions per square unit
        int powerUps = -1;          // -1: one per 1500 square units, at least 3
        CatalogueLooks looks;
    };

    struct Ability {
        std::uint8_t type;
        float remainingSec;
    };

    enum class Control { PLAYER, BOT, IDLE };

    struct Worm {
        std::int16_t id = 0;
        std::uint8_t team = 0;
        MessageEncoder::Look look;
        std::u16string name;
        WormBody body;
        Control control = Control::IDLE;
        float heading = 0;
        float wantedHeading = 0;
        bool wantsHaste = false;
        bool haste = false;
        bool alive = true;
        float shedWeight = 0;
        float eatenWeight = 0;  // eaten this tick, added at the start of the next
        std::vector<Ability> abilities;
        int kills = 0;
        int headshots = 0;
        std::optional<std::int16_t> killerId;  // set when it died by another worm
        bool diedByHeadshot = false;
        std::uint64_t spawnFrame = 0;
        int graceFrames = 0;  // ticks left of its spawn grace; below 0 while it waits to be clear
        BotBrain brain;

        float Score() const { return body.Weight() * 50.0f; }
        bool InGrace() const { return graceFrames != 0; }
        bool HasAbility(std::uint8_t type) const;
        float ViewMultiplier() const { return HasAbility(ZOOM_TYPE) ? ZOOM_VIEW_MULTIPLIER : VIEW_MULTIPLIER; }
        // Radius of the area this worm's player is sent, a little beyond the client's own view.
        float CullRadius() const { return 1.6f * (ViewMultiplier() * body.Radius() + 4.0f) + 2.0f; }
    };

    struct Portion {
        std::int32_t id;
        float x, y;
        float radius;
        float value;  // weight it gives
        std::uint8_t skin;
        std::uint8_t team;
        std::uint64_t expiresAtFrame = 0;  // 0: ambient food and power-ups stay until eaten
        bool IsPowerUp() const { return skin >= POWER_UP_SKIN; }
    };

    // What a player's round came to, reported when its worm died.
    struct RoundResult {
        std::int64_t score = 0;
        int kills = 0;
        int headshots = 0;
        int survivalSec = 0;
    };

    struct Callbacks {
        std::function<void(std::vector<std::uint8_t>)> send;
        std::function<void()> gameOver;  // the player's worm died; its last frame has been sent
    };

    struct JoinRequest {
        std::u16string name;
        MessageEncoder::Look look;
        bool listsSpawnGrace = false;  // the client understands SPAWN_GRACE_TYPE in ability lists
    };

    struct Stats {
        std::uint64_t ticks = 0;
        std::uint64_t messagesSent = 0;
        std::uint64_t bytesSent = 0;
        std::uint64_t deaths = 0;
    };

    explicit Arena(Options options);
    // Its worm table points into its own worms.
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Adds a player with a fresh worm; the game params go out at once, frames from the next tick.
    int Join(const JoinRequest& request, Callbacks callbacks);
    // `handler` hears the player's round result just before its game over.
    void OnRoundResult(int handle, std::function<void(const RoundResult&)> handler);
    // The player's worm (if alive) dies quietly and turns into food; nothing more is sent to it.
    void Leave(int handle);
    // Applies a steering byte: bit 7 haste, bits 6..0 the heading in 128 steps.
    void Steer(int handle, std::uint8_t controlByte);
    void Tick();

    // Queries (bots, tests).
    float WorldRadius() const { return options_.radius; }
    float BorderedRadius() const { return options_.radius * 1.02f; }
    bool IsTeamMode() const { return options_.mode == MessageEncoder::MODE_TEAM2; }
    const Options& GetOptions() const { return options_; }
    const std::map<std::int16_t, Worm>& Worms() const { return worms_; }
    const std::unordered_map<std::int32_t, Portion>& Portions() const { return portions_; }
    const Worm* FindWorm(std::int16_t id) const;
    std::optional<std::int16_t> PlayerWormId(int handle) const;
    std::size_t PlayerCount() const { return players_.size(); }
    const Stats& GetStats() const { return stats_; }
    // Food that stays until eaten (power-ups aside), counted as it comes and goes.
    int AmbientPortionCount() const { return ambientCount_; }
    // Smallest gap between a circle at (x, y) of radius r and any other worm's body, or the border.
    float Clearance(float x, float y, float r, std::int16_t ignoreId) const;
    // Smallest gap between a circle at (x, y) of radius r and the margin kept around every
    // player's way ahead (PLAYER_WAY_SEC); bots keep out of it.
    float PlayerWayClearance(float x, float y, float r) const;
    const Portion* BestPortionNear(float x, float y, float range) const;
    // Where a bot is sent to meet a player who has no other worm in view, if it is the bot sent.
    std::optional<Point> MeetingPoint(std::int16_t botId) const;

    // Direct placement, for tests and tools: a worm that keeps its heading (IDLE) or plays as a bot.
    std::int16_t SpawnWorm(const std::u16string& name, const MessageEncoder::Look& look, std::uint8_t team, float x,
                           float y, float heading, float weight, Control control);
    void SetWormSteering(std::int16_t id, float heading, bool haste);
    // Places a portion at the grid point nearest (x, y); returns its id, or nothing if taken.
    std::optional<std::int32_t> PlacePortion(float x, float y, float radius, float value, std::uint8_t skin,
                                             std::uint8_t team);
    void GrantAbility(std::int16_t wormId, std::uint8_t type, float seconds);

    // Portion ids carry their position on a 65536 x 65536 grid over the bordered square.
    static std::int32_t PortionIdAt(float x, float y, float borderedRadius);
    static Point PortionPosition(std::int32_t id, float borderedRadius);

private:
    struct KnownWorm {
        bool shown = false;
        float sentWeight = 0;
    };
    struct Player {
        int handle = 0;
        std::int16_t wormId = 0;
        Callbacks callbacks;
        std::uint64_t frames = 0;
        bool finished = false;
        std::unordered_set<std::int32_t> knownPortions;
        std::unordered_map<std::int16_t, KnownWorm> knownWorms;
        float sentWeight = -1;
        float sentViewMultiplier = -1;
        Point lastHead;
        float bestScore = 0;
        bool listsSpawnGrace = false;
        float lastHeading = 0;
        float turnRate = 0;  // radians a tick, smoothed
        std::function<void(const RoundResult&)> roundResult;
    };

    std::int16_t NextWormId();
    // Widens the arena when `population` worms would be crowded in it; players are told.
    void GrowFor(int population);
    std::uint8_t PickTeam() const;
    // A bot name no live worm of this arena carries (numbered once the list runs out).
    std::u16string PickBotName();
    struct Spawn {
        Point at;
        float heading;
    };
    Spawn SafeSpawn(float weight, bool nearOthers = false);
    // Smallest gap between the capsule a-b of radius r and any live body (or the way ahead of
    // its head), or the border, at most SPAWN_CLEARANCE. Stops measuring once the gap is at or
    // below `floor`, as such a path cannot win.
    float PathClearance(Point a, Point b, float r, float floor) const;
    const Worm* WormAt(std::int16_t id) const { return wormSlots_[static_cast<std::uint16_t>(id)]; }
    // The worms with a body point in the grid within `radius` of `at`, each once.
    void CollectNearWorms(Point at, float radius, std::vector<std::int16_t>& out) const;
    void RemovePortion(std::int32_t id);
    // Gives a portion its end (0: none, ambient food), keeping the ambient count.
    void SetExpiry(std::int32_t id, std::uint64_t frame);
    void SpawnAmbientFood();
    void DropFood(float x, float y, float value, std::uint8_t team);
    void RotDroppedFood();
    void MoveWorms(float dt);
    void EatFood();
    void FindCollisions();
    void Kill(Worm& w, std::optional<std::int16_t> killer, bool headshot);
    void DropBodyAsFood(const Worm& w);
    void RebuildBodyGrid();
    void RespawnBots();
    void SendFrames();
    void SendFrame(Player& p);
    void SendScores();
    void Deliver(Player& p, std::vector<std::uint8_t> bytes);
    std::vector<MessageEncoder::AbilityState> AbilityStates(const Worm& w, const Player& to) const;
    // Spawn grace: started for worms placed by SafeSpawn, counted down once a tick.
    void StartSpawnGrace(std::int16_t id);
    void CountDownSpawnGraces();
    void CollectPlayerWays();
    // The scoreboard's leaders, and their introduction to a player who does not know them yet.
    void CollectLeaders();
    void IntroduceLeaders(Player& p, MessageEncoder::Frame& frame);

    Options options_;
    std::mt19937_64 rng_;
    std::map<std::int16_t, Worm> worms_;
    std::unordered_map<std::int32_t, Portion> portions_;
    SpatialGrid portionGrid_;
    SpatialGrid bodyGrid_;          // key: worm id << 8 | point index, rebuilt every tick
    SpatialGrid headGrid_;          // the same keys, heads only, in coarser cells
    std::vector<Worm*> wormSlots_;  // by worm id: the live entries of `worms`, without a tree walk
    // Frame sending: the widest live body and the worms one player's frame looks at.
    float maxBodyReach_ = 0.0f;
    std::vector<std::int16_t> frameCandidates_;
    mutable std::vector<std::uint32_t> nearStamp_;
    mutable std::uint32_t nearQuery_ = 0;
    std::map<int, Player> players_;
    int nextHandle_ = 1;
    std::int16_t lastWormId_ = 0;
    int ambientFood_ = 0;
    int powerUpCount_ = 0;
    int ambientCount_ = 0;  // portions that stay until eaten, power-ups aside
    int botRespawnDelay_ = 0;
    std::uint64_t frameNumber_ = 0;
    std::unordered_map<std::int32_t, std::int16_t> eatenThisTick_;
    // Ids freed this tick stay free until the players have been told, so an id never names two
    // different portions within one frame.
    std::unordered_set<std::int32_t> vacatedThisTick_;
    std::vector<std::int16_t> diedThisTick_;
    // Where a player's head is going: its heading turned on at its present rate of turn.
    struct PlayerWay {
        static constexpr int SEGMENTS = 8;
        std::array<Point, SEGMENTS + 1> at;
        float radius;
        float margin;
        Point centre;  // of a circle holding the whole way, for a quick miss
        float reach;
    };
    std::vector<PlayerWay> playerWays_;
    // Once a second, the nearest free bot within MEET_REACH of each player who sees no other
    // worm is sent towards it: a player in a wide, sparse arena still meets the game.
    void SendBotsToLonelyPlayers();
    std::unordered_map<std::int16_t, Point> meetings_;
    std::vector<std::int16_t> leaders_;
    Stats stats_;
};

}  // namespace zq::server
