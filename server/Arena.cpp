/*
 * Simulates one worm arena in fixed ticks and tells each player what changed in its view. Tick()
 * drives it in a set order: worms move, heads eat, deaths are gathered and applied, food and bots
 * are topped up, then SendFrames builds a frame per player. The spatial grids are snapshots of
 * worms_ and portions_ and have to be rebuilt after movement before collisions or views are worked
 * out. Freed portion ids wait in vacatedThisTick_ until the frames have gone out, and dead worms
 * stay in worms_ until then, because the delete records are made from both. Join, Leave and Steer
 * act between ticks on the same state.
 */
#include "server/Arena.h"

#include "server/ServerLog.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zq::server {

namespace {
spdlog::logger& LOG() { return ServerLog::Get("Arena"); }

constexpr float PI2 = 2.0f * std::numbers::pi_v<float>;
// Cell size of the portion and body grids. The head grid holds one point per worm and is asked
// over longer distances, so its cells are coarser.
constexpr float CELL = 4.0f;
constexpr float HEAD_CELL = 16.0f;
constexpr float HIDE_MARGIN = 1.15f;  // hysteresis so that things at the view's edge do not flicker

// Brings an angle into (-pi, pi]. fmod leaves less than one full turn with the sign of the input,
// so a single correction is enough: 3.5 pi becomes 1.5 pi and then -0.5 pi.
float WrapAngle(float a) {
    a = std::fmod(a, PI2);
    if (a > std::numbers::pi_v<float>) a -= PI2;
    if (a <= -std::numbers::pi_v<float>) a += PI2;
    return a;
}

// Squared distance, so that range tests can compare against a squared range and save the root.
float Dist2(float ax, float ay, float bx, float by) { return (ax - bx) * (ax - bx) + (ay - by) * (ay - by); }

// The sign tells on which side of the line from o to a the point b lies: positive for a
// counterclockwise turn, zero when the three are in line.
float Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Projects p onto the line and clamps to the ends of the segment. A segment of no length gives t =
// 0, the plain distance to a; SafeSpawn relies on that when it measures around a single point.
float SegmentDistance(Point p, Point a, Point b) {
    float bx = b.x - a.x, by = b.y - a.y;
    float len2 = bx * bx + by * by;
    float t = len2 > 0 ? std::clamp(((p.x - a.x) * bx + (p.y - a.y) * by) / len2, 0.0f, 1.0f) : 0.0f;
    return std::sqrt(Dist2(p.x, p.y, a.x + bx * t, a.y + by * t));
}

// Zero when the segments cross. The sign tests are strict, so segments that merely touch or lie in
// one line fall through to the end point distances, which come out as zero there as well.
float SegmentsDistance(Point a, Point b, Point c, Point d) {
    const float d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
    // Two segments that do not cross are closest at an end point of one of them, so four point
    // distances cover every case.
    return std::min({SegmentDistance(a, c, d), SegmentDistance(b, c, d), SegmentDistance(c, a, b), SegmentDistance(d, a, b)});
}

// SpawnWorm keeps 32 code units of a name. A longer entry here would be stored cut short, and
// PickBotName would no longer recognise it as taken.
const char16_t* const BOT_NAMES[] = {u"Noodle", u"Wiggles", u"Slinky", u"Zigzag", u"Pretzel", u"Spaghetti", u"Loop",
                                     u"Squiggle", u"Twister", u"Ribbon", u"Comet", u"Dash", u"Sprout", u"Pickle",
                                     u"Mochi", u"Biscuit", u"Pixel", u"Ziggy", u"Tango", u"Whirl", u"Nibbles",
                                     u"Rascal", u"Bolt", u"Ember"};

static_assert(WormBody::MAX_CONTROL_POINTS <= 256, "a body key holds the point index in 8 bits");

// Packs worm id and point index into one grid key: worm 3, point 5 gives 3 * 256 + 5 = 773. The
// step through uint16 keeps the sign of an id from spilling into the upper bits.
std::int32_t BodyKey(std::int16_t id, int index) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(id)) << 8 |
                                     static_cast<std::uint32_t>(index));
}
// Undoes BodyKey: 773 >> 8 is worm 3, and the low 8 bits give point 5.
std::int16_t KeyWorm(std::int32_t key) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(key) >> 8); }
int KeyIndex(std::int32_t key) { return key & 0xFF; }
}  // namespace

bool Arena::Worm::HasAbility(std::uint8_t type) const {
    return std::any_of(abilities.begin(), abilities.end(), [type](const Ability& a) { return a.type == type; });
}

// Fills the arena before the first tick. It grows for the bots before any food is laid, since a
// later growth gives every portion a new id. The bots are spawned one by one, so each SafeSpawn
// already sees the bodies of those before it.
Arena::Arena(Options opts)
    : options_(std::move(opts)),
      rng_(options_.seed),
      portionGrid_(options_.radius * 1.02f, CELL),
      bodyGrid_(options_.radius * 1.02f, CELL),
      headGrid_(options_.radius * 1.02f, HEAD_CELL),
      wormSlots_(65536, nullptr) {
    // A negative count asks for one derived from the area, with a floor of three: radius 50 has an
    // area of about 7854 and gets 5, radius 30 would get 1 and is raised to 3.
    if (options_.powerUps < 0) {
        float area = std::numbers::pi_v<float> * options_.radius * options_.radius;
        options_.powerUps = std::max(3, static_cast<int>(area / 1500.0f));
    }
    options_.radius = std::min(options_.radius, options_.maxRadius);
    GrowFor(options_.bots);
    SpawnAmbientFood();
    for (int i = 0; i < options_.bots; ++i) {
        std::u16string name = PickBotName();
        // The first bots start at one to six times the start weight, so the arena opens with a mix
        // of sizes. Those from RespawnBots begin at START_WEIGHT.
        float weight = START_WEIGHT * std::uniform_real_distribution<float>(1.0f, 6.0f)(rng_);
        Spawn s = SafeSpawn(weight);
        SpawnWorm(name, options_.looks.Random(rng_), PickTeam(), s.at.x, s.at.y, s.heading, weight, Control::BOT);
    }
}

// The id of a portion is its position: each axis of the square from -rb to rb is cut into 65536
// steps, with y in the high half and x in the low. With rb = 100, x = 0 gives 32768 and x = 50
// gives 49152. The far edge would give 65536 and is clamped to 65535.
std::int32_t Arena::PortionIdAt(float x, float y, float rb) {
    auto grid = [rb](float v) {
        long g = std::lround((static_cast<double>(v) / rb + 1.0) * 32768.0);
        return static_cast<std::uint32_t>(std::clamp<long>(g, 0, 65535));
    };
    return static_cast<std::int32_t>(grid(y) << 16 | grid(x));
}

Point Arena::PortionPosition(std::int32_t id, float rb) {
    auto u = static_cast<std::uint32_t>(id) & 0xFFFF, v = (static_cast<std::uint32_t>(id) >> 16) & 0xFFFF;
    return {(static_cast<float>(u) * 3.0517578125e-5f - 1.0f) * rb, (static_cast<float>(v) * 3.0517578125e-5f - 1.0f) * rb};
}

const Arena::Worm* Arena::FindWorm(std::int16_t id) const {
    auto it = worms_.find(id);
    return it == worms_.end() ? nullptr : &it->second;
}

std::optional<std::int16_t> Arena::PlayerWormId(int handle) const {
    auto it = players_.find(handle);
    if (it == players_.end()) return std::nullopt;
    return it->second.wormId;
}

// Goes on from the last id handed out, so an id just freed is not taken again at once. After 32767
// the count wraps to 1. A dead worm holds its id while it is still in worms_. Throws when every id
// is in use.
std::int16_t Arena::NextWormId() {
    for (int tries = 0; tries < 32767; ++tries) {
        lastWormId_ = static_cast<std::int16_t>(lastWormId_ >= 32767 ? 1 : lastWormId_ + 1);
        if (!worms_.count(lastWormId_)) return lastWormId_;
    }
    throw std::runtime_error("no free worm id");
}

// The smaller team gets the newcomer and a tie goes to team 1. Worms that died this tick still
// count until Tick erases them. Outside team mode the team is 0.
std::uint8_t Arena::PickTeam() const {
    if (!IsTeamMode()) return 0;
    int a = 0, b = 0;
    for (const auto& [id, w] : worms_) (w.team == 1 ? a : b) += 1;
    return a <= b ? 1 : 2;
}

// Prefers a random name no live worm bears; names chosen by players count as taken too.
std::u16string Arena::PickBotName() {
    std::unordered_set<std::u16string> taken;
    for (const auto& [id, w] : worms_)
        if (w.alive) taken.insert(w.name);
    std::vector<std::u16string> free;
    for (const char16_t* n : BOT_NAMES)
        if (!taken.count(n)) free.emplace_back(n);
    if (!free.empty()) return free[std::uniform_int_distribution<std::size_t>(0, free.size() - 1)(rng_)];
    // More bots than names: the names again, numbered.
    for (int k = 2;; ++k) {
        // Tries every name with " 2" before any with " 3", so the first result may be "Noodle 2".
        // The outer loop has no bound but ends, as the set of taken names is finite.
        for (const char16_t* n : BOT_NAMES) {
            std::u16string numbered = std::u16string(n) + u" ";
            for (char c : std::to_string(k)) numbered += static_cast<char16_t>(c);
            if (!taken.count(numbered)) return numbered;
        }
    }
}

// Fills `out` with the worms that have a point in the queried cells, in the order the grid yields
// them. The stamps stay valid until the next call, and SendFrame reads them after its own call to
// see who is already listed.
void Arena::CollectNearWorms(Point at, float radius, std::vector<std::int16_t>& out) const {
    // Each worm once, by a stamp per id instead of sorting every point's key.
    out.clear();
    if (nearStamp_.empty()) nearStamp_.assign(65536, 0);
    // When the query counter wraps to 0, stamps from long ago could equal new numbers and hide
    // worms. The stamps are wiped and counting restarts at 1, so that 0 keeps meaning "not seen".
    if (++nearQuery_ == 0) {
        std::fill(nearStamp_.begin(), nearStamp_.end(), 0);
        nearQuery_ = 1;
    }
    bodyGrid_.Query(at.x, at.y, radius, [&](const SpatialGrid::Entry& e) {
        const std::int16_t id = KeyWorm(e.key);
        std::uint32_t& stamp = nearStamp_[static_cast<std::uint16_t>(id)];
        if (stamp == nearQuery_) return;
        stamp = nearQuery_;
        out.push_back(id);
    });
}

// Gap between the path a-b, widened by r, and the nearest live body, worm's way ahead or border,
// capped at SPAWN_CLEARANCE. Work stops once the gap is no larger than `floor`, so a result at or
// below `floor` says just "no better than that" and is not the exact gap.
float Arena::PathClearance(Point a, Point b, float r, float floor) const {
    // A gap of SPAWN_CLEARANCE is all a spawn needs, so the grids are asked only for what could
    // come that close (plus a tick's movement of slack, as they hold the points of the last
    // rebuild and every worm laid out since), and a wider gap reads as SPAWN_CLEARANCE.
    float best = std::min(SPAWN_CLEARANCE, options_.radius - (std::max(std::hypot(a.x, a.y), std::hypot(b.x, b.y)) + r));
    if (best <= floor) return best;
    const float ahead = BASE_SPEED * SPAWN_LOOKAHEAD_SEC;
    const float reachMax = r + maxBodyReach_;
    // Farthest a head gets in one tick: 1.4 is the factor MoveWorms applies for the velocity
    // ability, so the two have to change together.
    const float slack = 1.4f * HASTE_SPEED * static_cast<float>(options_.frameIntervalMs) / 1000.0f;
    const float query = reachMax + SPAWN_CLEARANCE + slack;
    bodyGrid_.QueryCapsule(a.x, a.y, b.x, b.y, query, [&](const SpatialGrid::Entry& e) {
        const Point at{e.x, e.y};
        // A lower bound that assumes the widest worm, cheap enough to skip most points before the
        // worm is looked up. Returning true lets the query go on, false ends it.
        const float lower = SegmentDistance(at, a, b) - reachMax;
        if (lower >= best) return true;
        const Worm* w = WormAt(KeyWorm(e.key));
        if (!w || !w->alive) return true;
        // Swaps the assumed widest radius for the real one. At distance 10 with r = 1 and a widest
        // radius of 2, `lower` is 7; for a worm of radius 0.5 the gap is 7 + 2 - 0.5 = 8.5.
        best = std::min(best, lower + maxBodyReach_ - w->body.Radius());
        return best > floor;
    });
    if (best <= floor) return best;
    // Where a worm is heading matters as much as where it lies.
    headGrid_.QueryCapsule(a.x, a.y, b.x, b.y, query + ahead, [&](const SpatialGrid::Entry& e) {
        const Worm* w = WormAt(KeyWorm(e.key));
        if (!w || !w->alive) return true;
        const Point head = w->body.Head();
        // Treats the stretch the worm would cover in SPAWN_LOOKAHEAD_SEC on its present heading as
        // a segment, so a spawn across its path counts as close even while the body is still far
        // off.
        const Point front{head.x + std::cos(w->heading) * ahead, head.y + std::sin(w->heading) * ahead};
        best = std::min(best, SegmentsDistance(head, front, a, b) - r - w->body.Radius());
        return best > floor;
    });
    return best;
}

Arena::Spawn Arena::SafeSpawn(float weight, bool nearOthers) {
    // Candidates over most of the disc, each with a few headings. A candidate's laid body and
    // the way ahead of it should keep SPAWN_CLEARANCE from every live body and from the border;
    // among those that do, the one with the most room around its head (up to SPAWN_ROOM) wins,
    // as a player turns long before it has gone that way; with `nearOthers`, one with another
    // worm within SPAWN_MEET_RANGE counts half that room more. Failing all, the one that keeps furthest.
    const float radius = WormBody::RadiusForWeight(weight);
    // The factor 0.8 is the point spacing SpawnWorm lays a body out with. If the two differ, the
    // path tested here is not the one the body will fill.
    const float length = radius * 0.8f * static_cast<float>(WormBody::PointsForWeight(weight));
    const float ahead = BASE_SPEED * SPAWN_LOOKAHEAD_SEC;
    // Room is the gap around a circle SPAWN_CLEARANCE short of SPAWN_ROOM, which PathClearance
    // measures up to SPAWN_CLEARANCE.
    const float roomCircle = SPAWN_ROOM - SPAWN_CLEARANCE;
    // The bonus is part of the score and of the loop's stopping mark alike; with `nearOthers`
    // unset both are without it.
    const float meetBonus = nearOthers ? SPAWN_ROOM / 2 : 0.0f;
    std::vector<std::int16_t> near;
    auto meetsOthers = [&](Point head) {
        CollectNearWorms(head, SPAWN_MEET_RANGE, near);
        return std::any_of(near.begin(), near.end(), [this](std::int16_t id) {
            const Worm* w = WormAt(id);
            return w && w->alive;
        });
    };
    std::uniform_real_distribution<float> u01(0, 1);
    // Most of the disc, but not so near the border that one wrong turn meets it.
    const float spread = std::max(options_.radius * 0.5f, std::min(options_.radius * 0.8f, options_.radius - SPAWN_BORDER_ROOM));
    Spawn best{{0, 0}, 0};
    // Lower than any real gap, so the first candidate is taken whatever its score and a crowded
    // arena still yields a place.
    float bestScore = -1e9f;
    // The mark is the highest score there is: a full gap of SPAWN_CLEARANCE, room of roomCircle +
    // SPAWN_CLEARANCE = SPAWN_ROOM, and the bonus. Once a candidate reaches it the remaining tries
    // are pointless.
    for (int i = 0; i < 48 && bestScore < SPAWN_CLEARANCE + SPAWN_ROOM + meetBonus; ++i) {
        // The root spreads candidates evenly over the area: u = 0.25 gives half the radius, and
        // the inner half of a disc holds a quarter of its area. Without it they would crowd the
        // centre.
        const float r = spread * std::sqrt(u01(rng_)), a = u01(rng_) * PI2;
        const Point head{r * std::cos(a), r * std::sin(a)};
        const float inward = std::atan2(-head.y, -head.x);
        std::optional<float> room;
        // Straight to the centre first, then up to 1.2 radians (about 69 degrees) to either side,
        // so every heading tried leads away from the border.
        for (float turn : {0.0f, 0.6f, -0.6f, 1.2f, -1.2f}) {
            const float h = inward + turn;
            const Point tail{head.x - std::cos(h) * length, head.y - std::sin(h) * length};
            const Point front{head.x + std::cos(h) * ahead, head.y + std::sin(h) * ahead};
            // The floor stays just below SPAWN_CLEARANCE. Once bestScore includes room it exceeds
            // the cap of PathClearance, and used as it is it would end every later measurement at
            // once as "no better".
            float score = PathClearance(tail, front, radius, std::min(bestScore, SPAWN_CLEARANCE * 0.999f));
            if (score >= SPAWN_CLEARANCE) {
                // Room depends on the head's place and not on the heading, so it is measured once
                // per candidate. The floor passed is what the gap has to beat for the total to
                // exceed bestScore.
                if (!room) {
                    const float bonus = nearOthers && meetsOthers(head) ? meetBonus : 0.0f;
                    room = bonus + roomCircle +
                           PathClearance(head, head, roomCircle, bestScore - SPAWN_CLEARANCE - roomCircle - bonus);
                }
                // Room can be negative when something lies well inside the circle. It is cut at
                // zero so that a place with full clearance does not score below one without it.
                score += std::max(0.0f, *room);
            }
            if (score > bestScore) {
                bestScore = score;
                best = {head, h};
                // The other headings share this head and its room, and their gap is capped at the
                // same value, so none of them could score higher.
                if (score >= SPAWN_CLEARANCE) break;
            }
        }
    }
    best.at = {WireWriter::QuantizeCoord(best.at.x), WireWriter::QuantizeCoord(best.at.y)};
    return best;
}

// Registers the worm everywhere it is looked up: worms_, wormSlots_, both worm grids and
// maxBodyReach_. In team mode a team other than 1 or 2 is replaced by a picked one. Spawn grace is
// not started here; callers that want it call StartSpawnGrace with the returned id.
std::int16_t Arena::SpawnWorm(const std::u16string& name, const MessageEncoder::Look& look, std::uint8_t team, float x,
                              float y, float heading, float weight, Control control) {
    Worm w;
    w.id = NextWormId();
    w.team = IsTeamMode() ? (team == 1 || team == 2 ? team : PickTeam()) : 0;
    w.look = look;
    w.name = name.substr(0, 32);
    w.control = control;
    w.heading = w.wantedHeading = heading;
    w.spawnFrame = frameNumber_;
    w.body.Reset(WireWriter::QuantizeCoord(x), WireWriter::QuantizeCoord(y), weight);
    // Lay the body out behind the head so that a new worm does not start as a single blob.
    float step = w.body.Radius() * 0.8f;
    // Starts a copy at the far end and walks its head to (x, y) in half steps, so the points trail
    // out behind. With 10 points of radius 0.5 the spacing is 0.4: it starts 4 units back and
    // takes 20 steps of 0.2.
    WormBody laid = w.body;
    float bx = x - std::cos(heading) * step * static_cast<float>(w.body.PointsCount());
    float by = y - std::sin(heading) * step * static_cast<float>(w.body.PointsCount());
    laid.Reset(WireWriter::QuantizeCoord(bx), WireWriter::QuantizeCoord(by), weight);
    for (int i = 0; i < w.body.PointsCount() * 2; ++i) {
        float t = static_cast<float>(i + 1) / static_cast<float>(w.body.PointsCount() * 2);
        laid.Step(WireWriter::QuantizeCoord(bx + (x - bx) * t), WireWriter::QuantizeCoord(by + (y - by) * t));
    }
    w.body = laid;
    // Read now, since w is moved from further down.
    std::int16_t id = w.id;
    // Into the body grid at once: the next spawn before the grid's rebuild must see this one.
    for (int i = 0; i < w.body.PointsCount(); ++i) bodyGrid_.Insert(BodyKey(id, i), w.body.At(i).x, w.body.At(i).y);
    headGrid_.Insert(BodyKey(id, 0), w.body.Head().x, w.body.Head().y);
    maxBodyReach_ = std::max(maxBodyReach_, w.body.Radius());
    // The slot points at the element inside worms_, so the container must not move its elements
    // when others come or go. Tick clears the slot when it erases the worm.
    wormSlots_[static_cast<std::uint16_t>(id)] = &worms_.emplace(id, std::move(w)).first->second;
    return id;
}

// Records a wish; MoveWorms turns it into a limited turn and decides whether the boost is allowed.
// For a bot the next decision of its brain overwrites it.
void Arena::SetWormSteering(std::int16_t id, float heading, bool haste) {
    auto it = worms_.find(id);
    if (it == worms_.end()) return;
    it->second.wantedHeading = heading;
    it->second.wantsHaste = haste;
}

// Gives nothing when the spot's id is in use or was freed this tick: clients still hold the old
// portion under that id until their next frame. The position stored is the one decoded from the
// id, the same a client works out from it. Callers take an empty result as "no portion laid".
std::optional<std::int32_t> Arena::PlacePortion(float x, float y, float radius, float value, std::uint8_t skin,
                                                std::uint8_t team) {
    float rb = BorderedRadius();
    std::int32_t id = PortionIdAt(x, y, rb);
    if (portions_.count(id) || vacatedThisTick_.count(id)) return std::nullopt;
    Point p = PortionPosition(id, rb);
    portions_.emplace(id, Portion{id, p.x, p.y, radius, value, skin, team});
    portionGrid_.Insert(id, p.x, p.y);
    if (skin >= POWER_UP_SKIN) ++powerUpCount_;
    else ++ambientCount_;  // until it is given an end
    return id;
}

// Frame 0 means no end. ambientCount_ counts food without an end, so the line moves it by the
// difference: giving fresh food an end adds 0 - 1 = -1, and changing one end for another adds
// nothing. The id must exist, as at() throws otherwise.
void Arena::SetExpiry(std::int32_t id, std::uint64_t frame) {
    Portion& p = portions_.at(id);
    if (!p.IsPowerUp()) ambientCount_ += (frame == 0 ? 1 : 0) - (p.expiresAtFrame == 0 ? 1 : 0);
    p.expiresAtFrame = frame;
}

// Keeps grid, counters and map in step, and remembers the id so that SendFrame can tell the
// players who know it. An unknown id is ignored.
void Arena::RemovePortion(std::int32_t id) {
    auto it = portions_.find(id);
    if (it == portions_.end()) return;
    portionGrid_.Remove(id, it->second.x, it->second.y);
    if (it->second.IsPowerUp()) --powerUpCount_;
    else if (it->second.expiresAtFrame == 0) --ambientCount_;
    portions_.erase(it);
    vacatedThisTick_.insert(id);
}

// Picking up an ability again restarts its time and does not add to it: with 3 seconds left and a
// new grant of 10, it runs for 10.
void Arena::GrantAbility(std::int16_t wormId, std::uint8_t type, float seconds) {
    auto it = worms_.find(wormId);
    if (it == worms_.end()) return;
    auto& abilities = it->second.abilities;
    auto a = std::find_if(abilities.begin(), abilities.end(), [type](const Ability& x) { return x.type == type; });
    if (a != abilities.end()) {
        a->remainingSec = seconds;
    } else {
        abilities.push_back({type, seconds});
    }
}

// Serves both the first filling and the refill of every tick. ambientFood_ holds the target of the
// previous call and 0 marks the first, which may lay everything at once. Later a target of 2000
// allows 20 tries per tick and one of 500 allows 8.
void Arena::SpawnAmbientFood() {
    float area = std::numbers::pi_v<float> * options_.radius * options_.radius;
    int target = std::min(MAX_AMBIENT_FOOD, static_cast<int>(area * options_.foodDensity));
    std::uniform_real_distribution<float> u01(0, 1);
    // Refill gradually so that a big feast does not regrow in one frame.
    int budget = ambientFood_ == 0 ? target : std::max(8, target / 100);
    int ambientNow = ambientCount_;
    for (int i = 0; i < budget && ambientNow < target; ++i) {
        float r = options_.radius * 0.98f * std::sqrt(u01(rng_)), a = u01(rng_) * PI2;
        // The product of two random numbers favours small values, so most food is near 0.12 and
        // little comes close to 0.35. Its value grows with the area: radius 0.2 is worth 0.4.
        float radius = 0.12f + 0.23f * u01(rng_) * u01(rng_);
        auto skin = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 79)(rng_));
        if (PlacePortion(r * std::cos(a), r * std::sin(a), radius, radius * radius * 10.0f, skin, 0)) ++ambientNow;
    }
    ambientFood_ = target;
    // At most four tries a tick, so a failed placement cannot hold the tick up; what is still
    // lacking is tried again in the next one. The type is added to POWER_UP_SKIN and EatFood
    // subtracts it again.
    for (int tries = 0; powerUpCount_ < options_.powerUps && tries < 4; ++tries) {
        float r = options_.radius * 0.9f * std::sqrt(u01(rng_)), a = u01(rng_) * PI2;
        auto type = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 6)(rng_));
        PlacePortion(r * std::cos(a), r * std::sin(a), 0.5f, 0.5f, static_cast<std::uint8_t>(POWER_UP_SKIN + type), 0);
    }
}

// Makes the arena large enough for `population` worms, and does not shrink it. At radius 100 with
// room left below the maximum, a wanted radius of 105 changes nothing and one of 112 is taken as
// it is.
void Arena::GrowFor(int population) {
    const float wanted =
        std::min(options_.maxRadius, std::sqrt(static_cast<float>(population) * AREA_PER_WORM / std::numbers::pi_v<float>));
    // Grows in steps, so that a stream of joins does not re-send everything each time.
    if (wanted < options_.radius * 1.1f) return;
    const float old = options_.radius;
    options_.radius = std::max(wanted, std::min(options_.maxRadius, old * 1.1f));
    LOG().info("Arena grows from {:.0f} to {:.0f} for {} worms", old, options_.radius, population);
    // Portion ids carry positions relative to the radius: every portion gets the id of its
    // place in the larger square, and the old ids stay unused until the players have been told
    // (they are sent a deletion of the old and a creation of the new).
    portionGrid_ = SpatialGrid(BorderedRadius(), CELL);
    bodyGrid_ = SpatialGrid(BorderedRadius(), CELL);
    headGrid_ = SpatialGrid(BorderedRadius(), HEAD_CELL);
    RebuildBodyGrid();
    auto previous = std::move(portions_);
    portions_.clear();
    powerUpCount_ = 0;
    ambientCount_ = 0;
    // All old ids are blocked before the first portion is placed again. Otherwise a portion could
    // land on an id that stood for another place, and players would take it for the old one.
    for (const auto& [id, q] : previous) vacatedThisTick_.insert(id);
    for (const auto& [id, q] : previous) {
        // With the doubled square a portion at x = 50 moves from step 49152 to 40960. One whose
        // new id is taken or blocked is dropped.
        auto placed = PlacePortion(q.x, q.y, q.radius, q.value, q.skin, q.team);
        // PlacePortion counted the portion as food without an end; this restores its end and
        // corrects that count.
        if (placed) SetExpiry(*placed, q.expiresAtFrame);
    }
    RebuildBodyGrid();
    for (auto& [handle, p] : players_)
        if (!p.finished)
            Deliver(p, MessageEncoder::GameParams(options_.mode, p.wormId, options_.radius, WormBody::DEFAULT_WEIGHT_MAX,
                                                  WormBody::DEFAULT_WEIGHT_SIGMA));
}

// Grows first, counting the newcomer, so the spawn is chosen in the final arena. The player is
// entered in players_ after that and gets its GameParams once, with its own worm id, before its
// first frame. The handle returned is the key for Steer, Leave and OnRoundResult.
int Arena::Join(const JoinRequest& request, Callbacks callbacks) {
    int population = 1;
    for (const auto& [id, w] : worms_) population += w.alive ? 1 : 0;
    GrowFor(population);
    Spawn s = SafeSpawn(START_WEIGHT, true);
    std::u16string name = request.name.empty() ? u"Guest" : request.name;
    std::int16_t id = SpawnWorm(name, request.look, PickTeam(), s.at.x, s.at.y, s.heading, START_WEIGHT, Control::PLAYER);
    Player player;
    player.handle = nextHandle_++;
    player.wormId = id;
    player.callbacks = std::move(callbacks);
    player.lastHead = worms_.at(id).body.Head();
    player.listsSpawnGrace = request.listsSpawnGrace;
    StartSpawnGrace(id);
    int handle = player.handle;
    auto [it, inserted] = players_.emplace(handle, std::move(player));
    LOG().info("Player {} joined {} arena as worm {}", handle, IsTeamMode() ? "TEAM2" : "ARENA", id);
    Deliver(it->second, MessageEncoder::GameParams(options_.mode, id, options_.radius, WormBody::DEFAULT_WEIGHT_MAX,
                                                   WormBody::DEFAULT_WEIGHT_SIGMA));
    return handle;
}

// A live worm dies without a killer and its body turns into food; the others hear of it in their
// next frame. The player's entry goes at once, so no round result or game over follows. The worm
// itself is erased at the end of the next tick.
void Arena::Leave(int handle) {
    auto it = players_.find(handle);
    if (it == players_.end()) return;
    auto w = worms_.find(it->second.wormId);
    if (w != worms_.end() && w->second.alive && w->second.control == Control::PLAYER) Kill(w->second, std::nullopt, false);
    LOG().info("Player {} left", handle);
    players_.erase(it);
}

// One byte holds the whole steering: the top bit asks for haste and the low seven give the
// direction in 128ths of a turn. 0xA0 means haste with 32 / 128 of a turn, a quarter circle.
void Arena::Steer(int handle, std::uint8_t b) {
    auto it = players_.find(handle);
    if (it == players_.end()) return;
    auto w = worms_.find(it->second.wormId);
    if (w == worms_.end() || !w->second.alive) return;
    w->second.wantsHaste = (b & 0x80) != 0;
    w->second.wantedHeading = static_cast<float>(b & 0x7F) / 128.0f * PI2;
}

// Gap between a circle and the nearest other body or the border, negative on overlap. Bodies are
// looked for within `reach`, so a larger result says only that the border is that far and no body
// was found.
float Arena::Clearance(float x, float y, float r, std::int16_t ignoreId) const {
    float best = options_.radius - (std::sqrt(x * x + y * y) + r);
    const float reach = 6.0f;
    bodyGrid_.Query(x, y, reach, [&](const SpatialGrid::Entry& e) {
        std::int16_t id = KeyWorm(e.key);
        if (id == ignoreId) return;
        const Worm* w = WormAt(id);
        // The grid dates from its last rebuild. A worm that has lost weight since may have fewer
        // points, and reading a stale index would run past its body.
        if (!w || !w->alive || KeyIndex(e.key) >= w->body.PointsCount()) return;
        const Point& p = w->body.At(KeyIndex(e.key));
        float d = std::sqrt(Dist2(x, y, p.x, p.y)) - r - w->body.Radius();
        best = std::min(best, d);
    });
    return best;
}

const Arena::Portion* Arena::BestPortionNear(float x, float y, float range) const {
    const Portion* best = nullptr;
    float bestScore = 0;
    portionGrid_.Query(x, y, range, [&](const SpatialGrid::Entry& e) {
        if (Dist2(x, y, e.x, e.y) > range * range) return;
        auto it = portions_.find(e.key);
        if (it == portions_.end()) return;
        const Portion& p = it->second;
        float d = std::sqrt(Dist2(x, y, p.x, p.y));
        if (d > range) return;
        float score = (p.IsPowerUp() ? 3.0f : p.value) / (1.0f + d);
        if (score > bestScore) {
            bestScore = score;
            best = &p;
        }
    });
    return best;
}

// Dead worms are left out, so they neither collide nor block a spawn. maxBodyReach_ is worked out
// anew as SpawnWorm can only raise it, and a value left too high would widen every query.
void Arena::RebuildBodyGrid() {
    bodyGrid_.Clear();
    headGrid_.Clear();
    maxBodyReach_ = 0.0f;
    for (const auto& [id, w] : worms_) {
        if (!w.alive) continue;
        maxBodyReach_ = std::max(maxBodyReach_, w.body.Radius());
        for (int i = 0; i < w.body.PointsCount(); ++i) bodyGrid_.Insert(BodyKey(id, i), w.body.At(i).x, w.body.At(i).y);
        headGrid_.Insert(BodyKey(id, 0), w.body.Head().x, w.body.Head().y);
    }
}

// Advances each live worm by one tick: decision, weight, abilities, turn, boost, then the step.
// Abilities that run out this tick are dropped before their effect is read.
void Arena::MoveWorms(float dt) {
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    for (auto& [id, w] : worms_) {
        if (!w.alive) continue;
        if (w.control == Control::BOT) {
            BotBrain::Decision d = w.brain.Decide(*this, id, w.body, w.heading, rng_);
            w.wantedHeading = d.heading;
            w.wantsHaste = d.haste;
        }
        // Every weight change of the tick is applied once, before the step: the client applies
        // the frame's weight and then moves, and its body must stay the body that collides.
        float weight = w.body.Weight() + w.eatenWeight;
        w.eatenWeight = 0;
        // Bots shed weight once they are big, so that a new player is never facing only giants.
        if (w.control == Control::BOT && weight > BOT_COMFORT_WEIGHT)
            weight -= (weight - BOT_COMFORT_WEIGHT) * BOT_SHED_RATE * dt;
        for (auto& a : w.abilities) a.remainingSec -= dt;
        std::erase_if(w.abilities, [](const Ability& a) { return a.remainingSec <= 0; });

        float radius = w.body.Radius();
        // Thicker worms turn more slowly: radius 0.25 allows 4 radians a second, radius 1.25
        // allows 2, and the flexible ability doubles either.
        float turnRate = 4.0f / (0.75f + radius) * (w.HasAbility(FLEXIBLE_TYPE) ? 2.0f : 1.0f);
        // Wrapping the difference picks the short way round: from 3.0 to -3.0 the raw difference
        // is -6, which wraps to about +0.28.
        float diff = WrapAngle(w.wantedHeading - w.heading);
        float maxTurn = turnRate * dt;
        w.heading = WrapAngle(w.heading + std::clamp(diff, -maxTurn, maxTurn));

        w.haste = w.wantsHaste && weight > MIN_BOOST_WEIGHT;
        float speed = (w.haste ? HASTE_SPEED : BASE_SPEED) * (w.HasAbility(VELOCITY_TYPE) ? 1.4f : 1.0f);
        if (w.haste) {
            // Boosting burns weight, which is left behind as a trail of food.
            float loss = (0.6f + 0.015f * weight) * dt;
            // A worm of weight 100 burns 0.6 + 1.5 = 2.1 a second. The floor lies a little under
            // MIN_BOOST_WEIGHT, so the last loss can take the weight below the mark, and the test
            // above then ends the boost.
            weight = std::max(MIN_BOOST_WEIGHT * 0.9f, weight - loss);
            w.shedWeight += loss;
            // The loss is saved up to 0.6 before a portion is dropped, which leaves a few larger
            // pieces in place of a crumb every tick. At 2.1 a second that is one about every 0.29
            // seconds.
            if (w.shedWeight >= 0.6f) {
                const Point& tail = w.body.At(w.body.PointsCount() - 1);
                float value = w.shedWeight;
                w.shedWeight = 0;
                DropFood(tail.x + jitter(rng_), tail.y + jitter(rng_), value, w.team);
            }
        }
        if (weight != w.body.Weight()) w.body.SetWeight(weight);
        const Point& head = w.body.Head();
        // The head is rounded to wire precision before the step, so the body here is built from
        // the same head positions that the frames carry.
        float nx = WireWriter::QuantizeCoord(head.x + std::cos(w.heading) * speed * dt);
        float ny = WireWriter::QuantizeCoord(head.y + std::sin(w.heading) * speed * dt);
        w.body.Step(nx, ny);
    }
}

// Worms eat in the order of worms_, so a portion within reach of two goes to the first. The keys
// are copied out before anything is eaten, as RemovePortion changes the grid that is being
// queried.
void Arena::EatFood() {
    std::vector<std::int32_t> candidates;
    for (auto& [id, w] : worms_) {
        if (!w.alive) continue;
        const Point head = w.body.Head();
        float reach = w.body.Radius() * 1.6f + (w.HasAbility(MAGNETIC_TYPE) ? 2.5f : 0.0f);
        candidates.clear();
        // The extra 1.0 covers the portion's own radius, which DropFood limits to 1.0. Larger
        // portions could be within reach and still be missed here.
        portionGrid_.Query(head.x, head.y, reach + 1.0f, [&](const SpatialGrid::Entry& e) { candidates.push_back(e.key); });
        // The strongest multiplier counts and they are not combined. It is read before the loop,
        // so one picked up now takes effect from the next tick.
        float multiplier = w.HasAbility(X10_TYPE) ? 10.0f : w.HasAbility(X5_TYPE) ? 5.0f : w.HasAbility(X2_TYPE) ? 2.0f : 1.0f;
        for (std::int32_t key : candidates) {
            auto it = portions_.find(key);
            if (it == portions_.end()) continue;
            const Portion p = it->second;
            if (Dist2(head.x, head.y, p.x, p.y) > (reach + p.radius) * (reach + p.radius)) continue;
            if (p.IsPowerUp()) GrantAbility(id, static_cast<std::uint8_t>(p.skin - POWER_UP_SKIN), ABILITY_DURATION_SEC);
            // Grows the body in the next tick, before that tick's step.
            w.eatenWeight += p.value * multiplier;
            // SendFrame looks here for the eater once it finds the id among the vacated ones;
            // without this entry the portion would just be deleted.
            eatenThisTick_[key] = id;
            RemovePortion(key);
        }
    }
}

// Works in two passes: all deaths are found first and applied afterwards. Two worms that run into
// each other therefore both die, whichever is looked at first.
void Arena::FindCollisions() {
    RebuildBodyGrid();
    struct Death {
        std::int16_t id;
        std::optional<std::int16_t> killer;
        bool headshot;
    };
    std::vector<Death> deaths;
    for (auto& entry : worms_) {
        // Plain names, not a structured binding: the query lambda below captures them.
        const std::int16_t id = entry.first;
        Worm& w = entry.second;
        if (!w.alive) continue;
        const Point head = w.body.Head();
        float r = w.body.Radius();
        if (std::sqrt(head.x * head.x + head.y * head.y) + r > options_.radius) {
            deaths.push_back({id, std::nullopt, false});
            continue;
        }
        if (w.InGrace()) continue;  // bodies do not stop it yet; the border does
        std::optional<std::int16_t> killer;
        // Starts above every real point index. The touched point closest to another worm's head
        // decides: touching A at point 7 and B at point 1 makes B the killer, with a headshot.
        int hitIndex = 1 << 30;
        float reach = r + 4.0f;
        bodyGrid_.Query(head.x, head.y, reach, [&](const SpatialGrid::Entry& e) {
            std::int16_t other = KeyWorm(e.key);
            // A worm's own body does not stop it.
            if (other == id) return;
            // The slot cannot be empty: the grid was rebuilt at the start of this method and no
            // worm has been removed since.
            const Worm& o = *WormAt(other);
            if (IsTeamMode() && o.team == w.team) return;  // team mates pass through each other
            if (o.InGrace()) return;                       // nor can it kill yet
            int i = KeyIndex(e.key);
            int n = o.body.PointsCount();
            float d = std::sqrt(Dist2(head.x, head.y, o.body.At(i).x, o.body.At(i).y));
            // Also tests the stretch to the next point, so a thin head cannot slip through between
            // two points.
            if (i + 1 < n) d = std::min(d, SegmentDistance(head, o.body.At(i), o.body.At(i + 1)));
            if (d < r + o.body.Radius() && i < hitIndex) {
                hitIndex = i;
                killer = other;
            }
        });
        // Running head-first into the front of another worm counts as that worm's headshot.
        if (killer) deaths.push_back({id, killer, hitIndex <= 1});
    }
    for (const Death& d : deaths) {
        Worm& w = worms_.at(d.id);
        if (!w.alive) continue;
        Kill(w, d.killer, d.headshot);
        if (d.killer) {
            // The killer may itself have died in this pass. It is still in worms_ and gets its
            // kill all the same.
            Worm& k = worms_.at(*d.killer);
            ++k.kills;
            if (d.headshot) ++k.headshots;
        }
    }
}

// Marks the worm dead but leaves it in worms_, because SendFrame still needs its killer and
// headshot for the delete records. Tick erases it afterwards.
void Arena::Kill(Worm& w, std::optional<std::int16_t> killer, bool headshot) {
    w.alive = false;
    w.killerId = killer;
    w.diedByHeadshot = headshot;
    w.abilities.clear();
    diedThisTick_.push_back(w.id);
    ++stats_.deaths;
    DropBodyAsFood(w);
}

// Turns about 70 percent of the weight into 2 to 60 portions along the body: 40 points and weight
// 100 give 20 pieces worth 3.5 each. For very light worms the floor of 0.2 per piece applies.
void Arena::DropBodyAsFood(const Worm& w) {
    int n = w.body.PointsCount();
    int count = std::clamp(n / 2, 2, 60);
    float value = std::max(0.2f, 0.7f * w.body.Weight() / static_cast<float>(count));
    std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
    for (int k = 0; k < count; ++k) {
        // Spreads the pieces evenly from head to tail: with n = 40 and count = 20 the points are
        // 0, 2, 4 up to 38.
        const Point& p = w.body.At(std::min(n - 1, k * n / count));
        float spread = w.body.Radius();
        float x = p.x + jitter(rng_) * spread, y = p.y + jitter(rng_) * spread;
        float d = std::sqrt(x * x + y * y);
        // A worm that died at the border would scatter food outside; such pieces are pulled back
        // towards the centre to where a head can reach.
        if (d > options_.radius * 0.99f) {
            x *= options_.radius * 0.99f / d;
            y *= options_.radius * 0.99f / d;
        }
        DropFood(x, y, value, w.team);
    }
}

void Arena::DropFood(float x, float y, float value, std::uint8_t team) {
    // The reverse of value = 10 * radius * radius used for ambient food, within limits: a value of
    // 3.5 gives a radius of about 0.59.
    float radius = std::clamp(std::sqrt(value / 10.0f), 0.15f, 1.0f);
    auto skin = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 79)(rng_));
    auto id = PlacePortion(x, y, radius, value, skin, team);
    // The place is already taken, so this piece and its value are lost.
    if (!id) return;
    auto lifetime =
        static_cast<std::uint64_t>(DROPPED_FOOD_LIFETIME_SEC * 1000.0f / static_cast<float>(options_.frameIntervalMs));
    SetExpiry(*id, frameNumber_ + lifetime);
}

// Runs on score frames only, so food can lie a little beyond its end. The ids are gathered first
// because RemovePortion erases from the map being walked.
void Arena::RotDroppedFood() {
    if (frameNumber_ % SCORE_PERIOD_FRAMES != 0) return;
    std::vector<std::int32_t> rotten;
    for (const auto& [id, p] : portions_)
        if (p.expiresAtFrame != 0 && p.expiresAtFrame <= frameNumber_) rotten.push_back(id);
    for (std::int32_t id : rotten) RemovePortion(id);  // players who saw them get a delete record
}

// Brings back one bot at a time. After a respawn the next five calls that find bots lacking just
// count the delay down, and the sixth spawns again.
void Arena::RespawnBots() {
    int bots = 0;
    for (const auto& [id, w] : worms_)
        if (w.control == Control::BOT && w.alive) ++bots;
    if (bots >= options_.bots) return;
    if (botRespawnDelay_ > 0) {
        --botRespawnDelay_;
        return;
    }
    Spawn s = SafeSpawn(START_WEIGHT);
    std::u16string name = PickBotName();
    StartSpawnGrace(
        SpawnWorm(name, options_.looks.Random(rng_), PickTeam(), s.at.x, s.at.y, s.heading, START_WEIGHT, Control::BOT));
    botRespawnDelay_ = 5;
}

std::vector<MessageEncoder::AbilityState> Arena::AbilityStates(const Worm& w, const Player& to) const {
    std::vector<MessageEncoder::AbilityState> out;
    out.reserve(w.abilities.size() + 1);
    for (const auto& a : w.abilities) {
        // percentDone rises from 0 (fresh) to 1 (about to expire); the client blinks the icon as it grows.
        out.push_back({a.type, std::clamp(1.0f - a.remainingSec / ABILITY_DURATION_SEC, 0.0f, 1.0f)});
    }
    // Grace is listed just for players who said on joining that they take it. In overtime
    // graceFrames is negative and the share done would pass 1, hence the clamp.
    if (w.InGrace() && to.listsSpawnGrace) {
        const float total = SPAWN_GRACE_SEC * 1000.0f / static_cast<float>(options_.frameIntervalMs);
        out.push_back({SPAWN_GRACE_TYPE, std::clamp(1.0f - static_cast<float>(w.graceFrames) / total, 0.0f, 1.0f)});
    }
    return out;
}

void Arena::StartSpawnGrace(std::int16_t id) {
    auto it = worms_.find(id);
    if (it == worms_.end()) return;
    it->second.graceFrames =
        static_cast<int>(std::lround(SPAWN_GRACE_SEC * 1000.0f / static_cast<float>(options_.frameIntervalMs)));
}

void Arena::CollectPlayerWays() {
    // Every player's way ahead: the next PLAYER_WAY_SEC of it at its present rate of turn.
    playerWays_.clear();
    const float tick = static_cast<float>(options_.frameIntervalMs) / 1000.0f;
    for (auto& [id, p] : players_) {
        const Worm* w = FindWorm(p.wormId);
        if (!w || !w->alive) continue;
        // Age in ticks; 0 means the worm was spawned since the last tick, so there is no earlier
        // heading to compare with and the turn counts as zero.
        const std::uint64_t age = frameNumber_ - w->spawnFrame;
        // The rate of turn, smoothed: steering arrives in 128 steps and the turn is rate-limited.
        const float turnNow = age == 0 ? 0.0f : WrapAngle(w->heading - p.lastHeading);
        p.lastHeading = w->heading;
        // Moves 30 percent of the way to the latest turn: from rest, a steady turn of 0.1 per tick
        // reads as 0.03, then 0.051. Calling this more than once a tick would distort it.
        p.turnRate = age == 0 ? 0.0f : p.turnRate + (turnNow - p.turnRate) * 0.3f;
        const float turn = p.turnRate;
        const float stepSec = PLAYER_WAY_SEC / PlayerWay::SEGMENTS;
        PlayerWay way;
        way.radius = w->body.Radius();
        // A newcomer gets more room while it finds its way.
        way.margin = PLAYER_WAY_MARGIN + (static_cast<float>(age) * tick < NEWCOMER_SEC ? NEWCOMER_MARGIN : 0.0f);
        way.at[0] = w->body.Head();
        float h = w->heading;
        for (int k = 1; k <= PlayerWay::SEGMENTS; ++k) {
            // The turn is in radians per tick, so it is multiplied by the ticks in one segment:
            // 0.05 with ticks of 50 ms and segments of 0.5 s bends the way by 0.5.
            h += turn * stepSec / tick;
            const Point prev = way.at[static_cast<std::size_t>(k - 1)];
            way.at[static_cast<std::size_t>(k)] = {prev.x + std::cos(h) * BASE_SPEED * stepSec,
                                                   prev.y + std::sin(h) * BASE_SPEED * stepSec};
        }
        // Centre and reach describe a circle around all points of the way, which lets
        // PlayerWayClearance rule out distant ways with one distance.
        way.centre = {(way.at.front().x + way.at.back().x) / 2, (way.at.front().y + way.at.back().y) / 2};
        way.reach = 0;
        for (const Point& q : way.at) way.reach = std::max(way.reach, std::hypot(q.x - way.centre.x, q.y - way.centre.y));
        playerWays_.push_back(way);
    }
}

// For each player with no other worm on show, sends the nearest free bot towards it. Worms merely
// introduced for the scoreboard do not count as company. A bot serves one player at a time, and
// the plan holds until the next score frame.
void Arena::SendBotsToLonelyPlayers() {
    meetings_.clear();
    for (const auto& [handle, p] : players_) {
        // Before the first frame knownWorms is empty for everybody, which says nothing about being
        // alone.
        if (p.finished || p.frames == 0) continue;
        const Worm* own = FindWorm(p.wormId);
        if (!own || !own->alive) continue;
        if (std::any_of(p.knownWorms.begin(), p.knownWorms.end(), [](const auto& k) { return k.second.shown; })) continue;
        // A point a little ahead of the player: a bot that made for its head would trail behind it.
        const Point at{own->body.Head().x + std::cos(own->heading) * BASE_SPEED * MEET_LEAD_SEC,
                       own->body.Head().y + std::sin(own->heading) * BASE_SPEED * MEET_LEAD_SEC};
        const Worm* nearest = nullptr;
        float best = MEET_REACH * MEET_REACH;
        for (const auto& [id, w] : worms_) {
            if (w.control != Control::BOT || !w.alive || meetings_.count(id)) continue;
            const float d2 = Dist2(w.body.Head().x, w.body.Head().y, at.x, at.y);
            if (d2 < best) {
                best = d2;
                nearest = &w;
            }
        }
        if (nearest) meetings_[nearest->id] = at;
    }
}

std::optional<Point> Arena::MeetingPoint(std::int16_t botId) const {
    auto it = meetings_.find(botId);
    if (it == meetings_.end()) return std::nullopt;
    return it->second;
}

// Gap between a circle and the nearest stretch any player is about to cover, margin included;
// negative means inside it.
float Arena::PlayerWayClearance(float x, float y, float r) const {
    float best = 50.0f;  // far enough not to matter to a bot
    for (const PlayerWay& w : playerWays_) {
        const float outside = r + w.radius + w.margin;
        // Even the nearest edge of the circle around this way is no closer than the best so far,
        // so its segments need no look.
        if (std::hypot(x - w.centre.x, y - w.centre.y) - w.reach - outside >= best) continue;
        for (int k = 0; k < PlayerWay::SEGMENTS; ++k)
            best =
                std::min(best, SegmentDistance({x, y}, w.at[static_cast<std::size_t>(k)], w.at[static_cast<std::size_t>(k + 1)]) -
                                   outside);
    }
    return best;
}

// graceFrames above 1 counts down, 0 means no grace, and below 0 is overtime in which the way is
// tested again every tick.
void Arena::CountDownSpawnGraces() {
    // A grace ends only with the head clear of every body (a worm that passed through another
    // would die the moment it ended), and at the latest after twice its length.
    const int lastChance =
        -static_cast<int>(std::lround(SPAWN_GRACE_SEC * 1000.0f / static_cast<float>(options_.frameIntervalMs)));
    for (auto& [id, w] : worms_) {
        if (w.graceFrames == 0 || !w.alive) continue;
        if (w.graceFrames > 1) {
            --w.graceFrames;
            continue;
        }
        // Clear now and along the next second ahead.
        bool clear = w.graceFrames <= lastChance;
        for (float sec = 0.0f; !clear && sec <= 1.0f; sec += 0.5f) {
            const Point at{w.body.Head().x + std::cos(w.heading) * BASE_SPEED * sec,
                           w.body.Head().y + std::sin(w.heading) * BASE_SPEED * sec};
            // All three places, now, half a second and a second ahead, have to pass; the first
            // that fails leaves `clear` false. Clearance includes the border, so heading for it
            // prolongs the grace too.
            if (Clearance(at.x, at.y, w.body.Radius(), id) <= 0.5f) break;
            clear = sec >= 1.0f;
        }
        // Steps from 1 straight to -1, since 0 would mean the grace is over. A grace of 60 frames
        // can thus run on through -1, -2 to -60, where lastChance ends it.
        w.graceFrames = clear ? 0 : std::min(w.graceFrames, 0) - 1;
    }
}

void Arena::Deliver(Player& p, std::vector<std::uint8_t> bytes) {
    ++stats_.messagesSent;
    // The size is read before the bytes are moved away.
    stats_.bytesSent += bytes.size();
    if (p.callbacks.send) p.callbacks.send(std::move(bytes));
}

// Sends the difference between what the player's client holds, kept in knownPortions and
// knownWorms, and what it should see now. Each change to those two goes with a record in the
// frame, or client and server drift apart. Must run after the tick's changes and before
// vacatedThisTick_ is cleared.
void Arena::SendFrame(Player& p) {
    const Worm* own = FindWorm(p.wormId);
    if (!own) return;
    MessageEncoder::Frame frame(IsTeamMode());
    Point center = own->body.Head();
    float cull = own->CullRadius();
    // Things appear within `cull` and leave beyond 1.15 times that: with a cull radius of 20 they
    // stay until 23.
    float cull2 = cull * cull, hide2 = cull * HIDE_MARGIN * cull * HIDE_MARGIN;

    // Portions: create what came into view, delete what left it or vanished, report what was eaten.
    // A known portion that is gone was freed since the last frame, so its id is among the
    // vacated ones (which are never reused within a tick); one still there lies where its id says.
    const float rb = BorderedRadius();
    for (auto it = p.knownPortions.begin(); it != p.knownPortions.end();) {
        if (!vacatedThisTick_.empty() && vacatedThisTick_.count(*it)) {
            auto eaten = eatenThisTick_.find(*it);
            if (eaten != eatenThisTick_.end()) {
                frame.EatPortion(*it, eaten->second);
            } else {
                frame.DeletePortion(*it);
            }
            it = p.knownPortions.erase(it);
        } else if (const Point at = PortionPosition(*it, rb); Dist2(center.x, center.y, at.x, at.y) > hide2) {
            frame.DeletePortion(*it);
            it = p.knownPortions.erase(it);
        } else {
            ++it;
        }
    }
    portionGrid_.Query(center.x, center.y, cull, [&](const SpatialGrid::Entry& e) {
        if (Dist2(center.x, center.y, e.x, e.y) > cull2) return;
        // The insert both tests and records: a portion already known is not created twice.
        if (!p.knownPortions.insert(e.key).second) return;
        const Portion& q = portions_.at(e.key);
        frame.CreatePortion(q.id, q.team, q.radius, q.skin);
    });

    // Other worms: those the player knows, and those with a body point near enough to come
    // into view (the body grid holds every live point as the frame leaves it). In id order, as
    // the whole list of worms would be walked.
    CollectNearWorms(center, cull + maxBodyReach_, frameCandidates_);
    // Adds known worms the query did not list. Dead worms are not in the body grid, so this is how
    // their deletion reaches the player, and how worms that went out of range get hidden.
    for (const auto& [id, k] : p.knownWorms) {
        if (nearStamp_[static_cast<std::uint16_t>(id)] != nearQuery_) frameCandidates_.push_back(id);
    }
    std::sort(frameCandidates_.begin(), frameCandidates_.end());
    for (std::int16_t id : frameCandidates_) {
        if (id == p.wormId) continue;
        auto found = worms_.find(id);
        if (found == worms_.end()) continue;
        const Worm& w = found->second;
        auto known = p.knownWorms.find(id);
        if (!w.alive) {
            if (known != p.knownWorms.end()) {
                frame.DeleteWorm(id, w.killerId, w.diedByHeadshot);
                p.knownWorms.erase(known);
            }
            continue;
        }
        float reach = w.body.Radius();
        float best2 = 1e30f;
        // Looks at about 24 points of a long body: with 100 points every fourth is measured.
        int step = std::max(1, w.body.PointsCount() / 24);
        for (int i = 0; i < w.body.PointsCount(); i += step) {
            best2 = std::min(best2, Dist2(center.x, center.y, w.body.At(i).x, w.body.At(i).y));
        }
        // The stride can miss the last point, so the tail is measured separately.
        best2 = std::min(best2, Dist2(center.x, center.y, w.body.At(w.body.PointsCount() - 1).x,
                                      w.body.At(w.body.PointsCount() - 1).y));
        float dist = std::sqrt(best2) - reach;
        bool inView = dist <= cull;
        bool stillInView = dist <= cull * HIDE_MARGIN;
        if (known == p.knownWorms.end()) {
            if (!inView) continue;
            frame.CreateWorm(id, w.team, w.look, w.name);
            frame.ShowWorm(id, w.body.Weight(), w.body);
            p.knownWorms[id] = {true, w.body.Weight()};
            continue;
        }
        KnownWorm& k = known->second;
        if (!k.shown) {
            if (inView) {
                // The client got no moves while the worm was hidden, so the whole body is sent
                // again.
                frame.ShowWorm(id, w.body.Weight(), w.body);
                k = {true, w.body.Weight()};
            }
        } else if (!stillInView) {
            frame.HideWorm(id);
            k.shown = false;
        } else {
            std::optional<float> weight;
            if (w.body.Weight() != k.sentWeight) {
                weight = w.body.Weight();
                k.sentWeight = w.body.Weight();
            }
            auto abilities = AbilityStates(w, p);
            frame.MoveWorm(id, w.haste, weight, w.body.Head().x, w.body.Head().y, abilities);
        }
    }

    // Comes after the loop above, so leaders that just came into view are already known and are
    // not created a second time.
    if (frameNumber_ % SCORE_PERIOD_FRAMES == 0) IntroduceLeaders(p, frame);

    // The player's own worm: introduced in the first frame, moved in every later one.
    if (p.frames == 0) {
        frame.CreateWorm(own->id, own->team, own->look, own->name);
        frame.ShowWorm(own->id, own->body.Weight(), own->body);
        if (!own->alive) frame.DeleteWorm(own->id, own->killerId, own->diedByHeadshot);
        p.sentWeight = own->body.Weight();
    } else {
        // The player's own death is part of its last frame; SendFrames ends the round right after
        // it.
        if (!own->alive) frame.DeleteWorm(own->id, own->killerId, own->diedByHeadshot);
        std::optional<float> weight, view;
        if (own->body.Weight() != p.sentWeight) {
            weight = own->body.Weight();
            p.sentWeight = own->body.Weight();
        }
        if (own->ViewMultiplier() != p.sentViewMultiplier) {
            view = own->ViewMultiplier();
            p.sentViewMultiplier = own->ViewMultiplier();
        }
        auto abilities = AbilityStates(*own, p);
        frame.MoveWormThis(own->haste, weight, view, own->body.Head().x, own->body.Head().y, abilities);
    }
    ++p.frames;
    Deliver(p, frame.Finish(options_.frameIntervalMs));
}

// Ranks the living worms and sends each active player the board with its own place, where 0 means
// not ranked. The mini map is the same for all and is encoded once.
void Arena::SendScores() {
    std::vector<const Worm*> ranked;
    for (const auto& [id, w] : worms_)
        if (w.alive) ranked.push_back(&w);
    std::stable_sort(ranked.begin(), ranked.end(), [](const Worm* a, const Worm* b) { return a->Score() > b->Score(); });
    std::vector<MessageEncoder::PlayerScore> top;
    for (std::size_t i = 0; i < ranked.size() && i < 10; ++i) top.push_back({ranked[i]->id, ranked[i]->Score()});
    std::vector<MessageEncoder::TeamScore> teams;
    if (IsTeamMode()) {
        float a = 0, b = 0;
        for (const Worm* w : ranked) (w->team == 1 ? a : b) += w->Score();
        teams = a >= b ? std::vector<MessageEncoder::TeamScore>{{1, a}, {2, b}}
                       : std::vector<MessageEncoder::TeamScore>{{2, b}, {1, a}};
    }
    MiniMap map;
    for (const Worm* w : ranked) {
        // Marks about 40 points of a long body: with 120 points every third.
        int step = std::max(1, w->body.PointsCount() / 40);
        for (int i = 0; i < w->body.PointsCount(); i += step) map.Mark(w->body.At(i).x, w->body.At(i).y, options_.radius);
    }
    auto minimap = MessageEncoder::MiniMap(map.Encode());
    for (auto& [handle, p] : players_) {
        if (p.finished) continue;
        int place = 0;
        for (std::size_t i = 0; i < ranked.size(); ++i)
            if (ranked[i]->id == p.wormId) place = static_cast<int>(i) + 1;
        Deliver(p, MessageEncoder::ScoreBoard(IsTeamMode(), static_cast<int>(ranked.size()), place, top, teams));
        Deliver(p, minimap);
    }
}

void Arena::OnRoundResult(int handle, std::function<void(const RoundResult&)> handler) {
    auto it = players_.find(handle);
    if (it != players_.end()) it->second.roundResult = std::move(handler);
}

void Arena::CollectLeaders() {
    // The same order as the scoreboard that follows in this tick.
    std::vector<const Worm*> ranked;
    for (const auto& [id, w] : worms_)
        if (w.alive) ranked.push_back(&w);
    std::stable_sort(ranked.begin(), ranked.end(), [](const Worm* a, const Worm* b) { return a->Score() > b->Score(); });
    leaders_.clear();
    for (std::size_t i = 0; i < ranked.size() && i < 10; ++i) leaders_.push_back(ranked[i]->id);
}

void Arena::IntroduceLeaders(Player& p, MessageEncoder::Frame& frame) {
    // Every worm on the scoreboard is introduced (created, not shown), so that the board can
    // name it before the player ever sees it.
    for (std::int16_t id : leaders_) {
        if (id == p.wormId || p.knownWorms.count(id)) continue;
        const Worm* w = FindWorm(id);
        if (!w || !w->alive) continue;
        frame.CreateWorm(id, w->team, w->look, w->name);
        // Known but not shown: when the worm comes into view, SendFrame shows it without creating
        // it again.
        p.knownWorms[id] = {false, 0};
    }
}

// Sends every active player its frame and closes the round of those whose worm has died: last
// frame, round result, then game over. `finished` keeps all later messages from them.
void Arena::SendFrames() {
    RebuildBodyGrid();
    if (frameNumber_ % SCORE_PERIOD_FRAMES == 0) CollectLeaders();
    for (auto& [handle, p] : players_) {
        if (p.finished) continue;
        SendFrame(p);
        const Worm* own = FindWorm(p.wormId);
        // The score of the round is the highest reached while alive, not the one at death, as
        // boosting can lower it.
        if (own && own->alive) p.bestScore = std::max(p.bestScore, own->Score());
        if (!own || !own->alive) {
            p.finished = true;
            // This handler and gameOver run inside the loop over players_, so they must not add or
            // remove players from within the call.
            if (p.roundResult) {
                RoundResult result;
                result.score = static_cast<std::int64_t>(p.bestScore);
                result.kills = own ? own->kills : 0;
                result.headshots = own ? own->headshots : 0;
                // Survival is counted in frames sent: 1200 frames of 50 ms make 60 seconds.
                result.survivalSec = static_cast<int>(p.frames * static_cast<std::uint64_t>(options_.frameIntervalMs) / 1000);
                p.roundResult(result);
            }
            Deliver(p, MessageEncoder::GameOver());
            if (p.callbacks.gameOver) p.callbacks.gameOver();
        }
    }
}

// Advances the arena by one frame. The ways and meeting points are ready before MoveWorms, where
// the bots decide. Frames come after all changes, and the frame number rises after the scores, so
// the leaders introduced in the frames are those on the board that follows.
void Arena::Tick() {
    float dt = static_cast<float>(options_.frameIntervalMs) / 1000.0f;
    ++stats_.ticks;
    // vacatedThisTick_ is not cleared here: ids freed between ticks, as when a join grows the
    // arena, still have to be announced in this tick's frames.
    eatenThisTick_.clear();
    diedThisTick_.clear();
    RebuildBodyGrid();
    CollectPlayerWays();
    if (frameNumber_ % SCORE_PERIOD_FRAMES == 0) SendBotsToLonelyPlayers();
    MoveWorms(dt);
    EatFood();
    FindCollisions();
    CountDownSpawnGraces();
    RotDroppedFood();
    SpawnAmbientFood();
    RespawnBots();
    SendFrames();
    if (frameNumber_ % SCORE_PERIOD_FRAMES == 0) SendScores();
    ++frameNumber_;
    // Freed ids may be taken again once every player has heard of their release.
    vacatedThisTick_.clear();
    // Dead worms have been announced; forget them (a player's own worm stays until it leaves).
    std::erase_if(worms_, [this](const auto& kv) {
        if (kv.second.alive) return false;
        for (const auto& [h, p] : players_)
            if (p.wormId == kv.first) return false;
        // WormAt would otherwise hand out a pointer to an erased worm.
        wormSlots_[static_cast<std::uint16_t>(kv.first)] = nullptr;
        return true;
    });
}

}  // namespace zq::server
