/*
 * Turns the queued binary messages of a game server into changes to the engine's worms, portions,
 * scoreboard and minimap. Consume takes messages off the queue, Process picks a decoder by the
 * first byte, and the decoders read the rest strictly in wire order through one DataReader.
 * Several layouts depend on the game mode, so the round parameters must have been applied before
 * the messages that rely on them. A frame runs its record lists in a fixed order, then the own
 * worm's move, then Engine::OnFrame. Changes made before a decoding error stay in place.
 */
#include "session/MessageProcessor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "runtime/gfx/Texture.h"
#include "session/Engine.h"
#include "session/ScoreTableModel.h"
#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("MessageProcessor");

// Thrown by bin_showWorm for a point count above Worm::MAX_CONTROL_POINTS. Consume catches it as a
// std::exception, so the rest of that message is dropped and the next one is still decoded.
class MalformedMessage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A float score from the wire as a whole number, truncated towards zero; values a 64-bit
// integer cannot hold saturate and NaN reads as 0.
std::int64_t TruncateScore(float score) {
    // NaN has to go first: it fails both comparisons below, and converting it to an integer is
    // undefined.
    if (std::isnan(score)) return 0;
    constexpr float LIMIT = 9.2233715e18f;  // just below 2^63
    if (score >= LIMIT) return std::numeric_limits<std::int64_t>::max();
    if (score <= -LIMIT) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(score);
}

// prefix + value in lowercase hexadecimal with at least `minDigits` digits, written to `out`
// (room for the prefix and 8 digits); returns the length.
std::size_t Hex(char* out, std::string_view prefix, std::uint32_t value, int minDigits) {
    // Eight digits of four bits each hold any 32-bit value.
    char digits[8];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n < minDigits) digits[n++] = '0';
    // The digits were produced lowest first, so they are copied out backwards. With prefix "Worm_"
    // and two digits at least, 5 gives "Worm_05" and 0xffff gives "Worm_ffff".
    char* end = std::copy(prefix.begin(), prefix.end(), out);
    while (n > 0) *end++ = digits[--n];
    return static_cast<std::size_t>(end - out);
}

// A list of records of `size` bytes each. When all of it is there it is taken at once and read
// without a check per record; a cut list is read record by record, so the whole records before
// the cut take effect before the end of the message is reported.
template <class Record>
void ReadFixedRecords(DataReader& r, int size, Record&& record) {
    const std::int32_t n = r.GetSize4();
    if (n <= 0) return;
    // The count comes from the wire, so the product is formed in 64 bits, where it cannot
    // overflow. Once the test passes, n * size is no more than the bytes left.
    if (r.Remaining() >= static_cast<std::int64_t>(n) * size) {
        const std::uint8_t* p = r.Take(n * size);
        for (std::int32_t i = 0; i < n; ++i, p += size) record(p);
        return;
    }
    for (std::int32_t i = 0; i < n; ++i) record(r.Take(size));
}
}  // namespace

// Row j covers columns MINI_MAP_OFFSET[j] .. 79 - MINI_MAP_OFFSET[j]: the disc inscribed in 80 x 80.
const std::array<std::int32_t, 80> MessageProcessor::MINI_MAP_OFFSET = [] {
    // Offsets of rows 0 to 39. Row 0 starts at 34 and so has the 12 cells 34..45, while the last
    // six rows have all 80. The offsets add up to 344, so the disc has 2 * (40 * 80 - 2 * 344) =
    // 5024 cells, or 628 bytes at one bit each, which is MINI_MAP_BYTES. A change here must keep
    // the two in step.
    constexpr std::int32_t HALF[40] = {34, 29, 26, 24, 22, 20, 18, 17, 15, 14, 13, 12, 11, 10, 9, 8, 8, 7, 6, 6,
                                       5,  5,  4,  4,  3,  3,  2,  2,  2,  1,  1,  1,  1,  1,  0, 0, 0, 0, 0, 0};
    std::array<std::int32_t, 80> table{};
    for (int j = 0; j < 40; ++j) {
        // The disc is symmetric, so row j and row 79 - j share an offset.
        table[static_cast<std::size_t>(j)] = HALF[j];
        table[static_cast<std::size_t>(79 - j)] = HALF[j];
    }
    return table;
}();

// There is an entry for each value of a byte, so PercentOf needs no range check. 50 gives 0.5; 100
// and everything above it give 1.
const std::array<float, 256> MessageProcessor::PERCENT_OF_BYTE = [] {
    std::array<float, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b) {
        const float p = static_cast<float>(b) / 100.0f;
        table[b] = p > 1.0f ? 1.0f : p;
    }
    return table;
}();

// Holds a reference, so the engine must outlive the processor.
MessageProcessor::MessageProcessor(Engine& owner) : engine(owner) {}

void MessageProcessor::PushMessage(std::vector<std::uint8_t> bytes) { remoteMessageQueue.push_back(std::move(bytes)); }

// The frame counter has to restart with the queue, because bin_frame expects no own move in frame
// 0. The last scoreboard, the last error code and the listener are kept.
void MessageProcessor::Reset() {
    remoteMessageQueue.clear();
    remoteFrameCounter = 0;
}

void MessageProcessor::Consume() {
    for (int i = 0; i < MAX_MESSAGES_PER_FRAME && !remoteMessageQueue.empty(); ++i) {
        // The message leaves the queue before it is decoded, so one that fails is not tried again,
        // and the span given to Process stays valid even if the queue changes meanwhile.
        std::vector<std::uint8_t> message = std::move(remoteMessageQueue.front());
        remoteMessageQueue.pop_front();
        int type = message.empty() ? -1 : message[0];
        bool complete = true;
        try {
            Process(message);
        } catch (const std::exception& e) {
            // A failure ends this message alone. The listener still hears of it, with complete set
            // to false.
            complete = false;
            LOG.Error("Failed to process message of type " + std::to_string(type), e);
        }
        if (onMessageDecoded_) onMessageDecoded_(type, complete);
    }
}

void MessageProcessor::Process(std::span<const std::uint8_t> message) {
    DataReader r(message);
    switch (r.GetInt8()) {
        case SET_GAME_PARAMS: bin_setGameParams(r); break;
        case FRAME: bin_frame(r); break;
        case UPDATE_MINI_MAP: bin_updateMiniMap(r); break;
        case UPDATE_SCORE_BOARD: bin_updateScoreBoard(r); break;
        case ERROR: bin_error(r); break;
        case GAME_OVER: engine.OnGameOver(); break;
        // An unknown type is ignored without an exception, so Consume reports it as complete.
        default: break;
    }
}

// Decides wire layouts as well as behaviour: in team mode portion and worm records carry an extra
// team byte, and the scoreboard has a second list.
bool MessageProcessor::IsTeamMode() const { return engine.GetGameParams().gameMode == GameMode::TEAM2; }

// The own worm is held by the engine outside the dictionary, and allowThis says whether its id may
// resolve to it. An unknown id gives nullptr. The pointer must not be kept across bin_createWorm,
// which can replace the worm of the same id.
Worm* MessageProcessor::GetWorm(std::int16_t id, bool allowThis) {
    if (allowThis && id == engine.GetGameParams().wormThisId) return &engine.GetWormThis();
    auto& dict = engine.GetWormsDict();
    auto it = dict.find(id);
    return it == dict.end() ? nullptr : it->second.get();
}

Portion* MessageProcessor::GetPortion(std::int32_t id) { return engine.GetPortionsDict().Find(id); }

void MessageProcessor::bin_setGameParams(DataReader& r) {
    GameParams& params = engine.GetGameParams();
    // All fields are read into locals first, so a cut message leaves the old parameters whole.
    int mode = r.GetInt8();
    std::int16_t own = r.GetInt16();
    float worldRadius = r.GetFloat32();
    float weightMax = r.GetFloat32();
    float weightSigma = r.GetFloat32();
    // Any mode value other than TEAM2 counts as ARENA.
    params.gameMode = mode == static_cast<int>(GameMode::TEAM2) ? GameMode::TEAM2 : GameMode::ARENA;
    params.wormThisId = own;
    params.worldRadius = worldRadius;
    params.wormWeightMax = weightMax;
    params.wormWeightSigma = weightSigma;
    // The own worm's config carries the id too, so a changed copy is set back to keep it equal to
    // wormThisId.
    WormConfig config = engine.GetWormThis().GetConfig();
    config.id = own;
    engine.GetWormThis().SetConfig(config);
    engine.GameView().UpdateParams(params, engine.ShouldShowPlayerNames());
}

void MessageProcessor::bin_frame(DataReader& r) {
    // Counted before anything is read, so a frame that turns out to be cut still uses up its
    // number.
    std::int64_t frame = remoteFrameCounter++;
    std::int16_t interval = r.GetInt16();
    // For records of varying length or short lists: each record reads its own bytes, and a count
    // of zero or less reads none.
    auto list = [&r](auto&& record) {
        std::int32_t n = r.GetSize4();
        for (std::int32_t i = 0; i < n; ++i) record(r);
    };
    ReadCreatedPortions(r);
    list([this](DataReader& rr) { bin_deletePortion(rr); });
    ReadEatenPortions(r);
    // Worms are created before the later lists look them up, so a worm can be created and shown in
    // the same frame.
    list([this](DataReader& rr) { bin_createWorm(rr); });
    list([this](DataReader& rr) { bin_deleteWorm(rr); });
    list([this](DataReader& rr) { bin_showWorm(rr); });
    list([this](DataReader& rr) { bin_hideWorm(rr); });
    try {
        ReadWormMoves(r);
    } catch (...) {
        // The moves read before the cut took effect, as they would one by one.
        FollowQueuedHeads();
        throw;
    }
    // Finishes the up to three bodies still waiting for a full batch, before the engine gets the
    // frame.
    FollowQueuedHeads();
    // The first frame after construction or Reset carries no move of the own worm. Reading one
    // there would take bytes that are not present.
    if (frame > 0) bin_moveWormThis(r);
    engine.OnFrame(frame, interval);
}

// The three lists that carry hundreds of records a frame, each in one piece: everything their
// records call that can be seen here is written into the loop.
[[gnu::flatten]] void MessageProcessor::ReadCreatedPortions(DataReader& r) {
    const bool team = IsTeamMode();
    // A record is 4 bytes of id, 3 of radius and 1 of skin, plus 1 of team in team mode: 8 or 9.
    ReadFixedRecords(r, team ? 9 : 8, [this, team](const std::uint8_t* p) { bin_createPortion(p, team); });
}

[[gnu::flatten]] void MessageProcessor::ReadEatenPortions(DataReader& r) {
    ReadFixedRecords(r, 6, [this](const std::uint8_t* p) { bin_eatPortion(p); });
}

[[gnu::flatten]] void MessageProcessor::ReadWormMoves(DataReader& r) {
    const std::int32_t n = r.GetSize4();
    // These records vary in length with their flags and ability lists, so they cannot be taken as
    // one block.
    for (std::int32_t i = 0; i < n; ++i) bin_moveWorm(r);
}

void MessageProcessor::bin_createPortion(const std::uint8_t* p, bool team) {
    PortionConfig config;
    config.id = static_cast<std::int32_t>(DataReader::UInt32At(p));
    p += 4;
    // Stepping over the team byte here lets the offsets below serve both layouts.
    config.team = team ? *p++ : GameParams::TEAM_DEFAULT;
    config.radius = CoordAt(p);
    config.skin = p[3];

    engine.ShowNewPortion(config);
}

void MessageProcessor::bin_deletePortion(DataReader& r) {
    Portion* portion = GetPortion(r.GetInt32());
    if (!portion) return;
    // The portion stays in the dictionary; it gets targets that fade it out while it grows by
    // half.
    portion->targetOpacity = 0.0f;
    portion->alive = false;
    portion->targetRadius *= 1.5f;
}

void MessageProcessor::bin_eatPortion(const std::uint8_t* p) {
    auto portionId = static_cast<std::int32_t>(DataReader::UInt32At(p));
    auto eaterId = static_cast<std::int16_t>(DataReader::UInt16At(p + 4));
    Portion* portion = GetPortion(portionId);
    if (!portion) return;
    portion->targetOpacity = 0.0f;
    portion->targetRadius *= 0.1f;
    portion->alive = false;
    Worm* eater = GetWorm(eaterId, true);
    // The portion is already marked as gone, so it vanishes even when its eater is unknown or out
    // of sight, just without a cue or a pull towards a head.
    if (!eater || !eater->IsVisible()) return;
    bool isThis = eater == &engine.GetWormThis();
    float volume = isThis ? 1.0f
                          : engine.DistanceVolume((engine.GetWormThis().GetHeadPosition() - portion->targetPosition).Length());
    engine.FeedbackManager().OnGameEat(volume, isThis, *portion);
    // Moved last, because the volume and the cue above need the place where the portion lay.
    portion->targetPosition = eater->GetHeadPosition();
}

void MessageProcessor::bin_createWorm(DataReader& r) {
    WormConfig config;
    config.id = r.GetInt16();
    config.team = IsTeamMode() ? static_cast<std::uint8_t>(r.GetInt8()) : GameParams::TEAM_DEFAULT;
    config.skin = r.GetInt16();
    config.eyes = r.GetInt16();
    config.mouth = r.GetInt16();
    config.hat = r.GetInt16();
    config.glasses = r.GetInt16();
    int n = r.GetInt8();
    config.name = r.GetUtf16String(n);

    // The own worm takes the config in place and is not added to the dictionary.
    if (config.id == engine.GetGameParams().wormThisId) {
        engine.GetWormThis().SetConfig(config);
        return;
    }
    auto& dict = engine.GetWormsDict();
    auto it = dict.find(config.id);
    // A repeated id replaces the worm, and the old one is told while it still exists.
    if (it != dict.end()) it->second->WillBeDeleted();
    char name[16];
    // The cast keeps a negative id to four digits: -1 becomes "Worm_ffff". The buffer needs at
    // most 5 + 8 characters.
    auto worm = engine.CreateWorm(std::string(name, Hex(name, "Worm_", static_cast<std::uint16_t>(config.id), 2)), false);
    worm->SetConfig(config);
    dict.insert_or_assign(config.id, std::move(worm));
}

void MessageProcessor::RecordForRound(bool ownDied, std::optional<std::int16_t> killerId, bool headshot) {
    RoundRecord& record = engine.GetRoundRecord();
    if (!ownDied) {
        if (killerId && *killerId == engine.GetGameParams().wormThisId) ++record.kills;
        return;
    }
    // The first recorded death stands; a later one does not overwrite it.
    if (record.died) return;
    const Worm& own = engine.GetWormThis();
    record.died = true;
    record.killerId = killerId;
    record.headshot = headshot;
    record.deathHead = own.LastPoints()[0];
    record.deathRadius = own.GetSegmentRadius();
    if (killerId) {
        // An unknown killer leaves its id in the record but sets no name.
        const Worm* killer = GetWorm(*killerId, false);
        if (killer) record.killerName = killer->GetConfig().name;
    }
}

void MessageProcessor::bin_deleteWorm(DataReader& r) {
    std::int16_t id = r.GetInt16();
    int flags = r.GetInt8();
    bool hasKiller = (flags & 1) != 0;
    bool headshot = (flags & 2) != 0;
    // Read before the worm is looked up, so an early return still leaves the reader at the next
    // record. Flags of 3 mean a headshot by a killer whose id follows.
    std::int16_t killerId = hasKiller ? r.GetInt16() : 0;

    Worm* dead = GetWorm(id, true);
    if (!dead) return;
    // Also makes bin_hideWorm leave this worm's visibility alone from now on.
    dead->alive = false;
    Worm& own = engine.GetWormThis();
    // Comes before the visibility test, so deaths out of sight count for the round too.
    RecordForRound(dead == &own, hasKiller ? std::optional<std::int16_t>(killerId) : std::nullopt, headshot);
    if (!dead->IsVisible()) return;
    // Distance is measured to the nearest point of the body, not to its head, so a long worm dying
    // close by is heard as close.
    const auto closest = dead->GetClosestPoint(own.GetHeadPosition());
    float d = closest.distance;
    const float pan = engine.DistancePan(closest.point - own.GetHeadPosition());
    if (hasKiller) {
        Worm* killer = GetWorm(killerId, true);
        // A kill by the visible own worm gets its own cue in place of the death cue; the return
        // below keeps both from playing.
        if (killer && killer->IsVisible() && killer == &own) {
            engine.FeedbackManager().OnWormKilled(engine.DistanceVolume(d), headshot, pan);
            if (d < 0.5f * engine.GetViewRadius()) {
                LOG.Info(std::string("Worm killed ") + (headshot ? "True" : "False"));
                engine.FloatingStringRoot().WormKilled(headshot);
            }
            return;
        }
    }
    if (dead == &own) {
        engine.FeedbackManager().OnWormDied(1.0f, true, 0.0f);
    } else {
        engine.FeedbackManager().OnWormDied(engine.DistanceVolume(d), false, pan);
    }
}

void MessageProcessor::bin_showWorm(DataReader& r) {
    std::int16_t id = r.GetInt16();
    float weight = r.GetFloat32();
    std::int32_t n = r.GetSize4();
    if (n < 0) n = 0;
    Worm* worm = GetWorm(id, true);
    if (!worm) {
        // Checked before the skip, so a huge count cannot overflow 6 * n. The skip itself keeps
        // the reader in line for the next record.
        if (n > Worm::MAX_CONTROL_POINTS) throw MalformedMessage("show worm with " + std::to_string(n) + " points");
        r.Skip(6 * n);
        return;
    }
    worm->SetWeight(weight);
    int stored = n > Worm::MAX_CONTROL_POINTS ? Worm::MAX_CONTROL_POINTS : n;
    // Take the bytes first so that a truncated list leaves the worm as it was.
    const std::uint8_t* p = r.Take(6 * stored);
    // Each call hands out the next point, two coordinates of three bytes, and moves p on by six.
    worm->SetPoints(
        [&p] {
            Vector2 v{CoordAt(p), CoordAt(p + 3)};
            p += 6;
            return v;
        },
        stored);
    if (n > Worm::MAX_CONTROL_POINTS) throw MalformedMessage("show worm with " + std::to_string(n) + " points");
    // Shown after its points are in place; the volume below uses the new head as well.
    worm->SetVisible(true);
    Worm& own = engine.GetWormThis();
    engine.FeedbackManager().OnWormAppeared(id, engine.DistanceVolume((own.GetHeadPosition() - worm->GetHeadPosition()).Length()));
}

void MessageProcessor::bin_hideWorm(DataReader& r) {
    std::int16_t id = r.GetInt16();
    Worm* worm = GetWorm(id, false);
    // The own worm is not looked up here, and a dead worm stays visible. The cue below goes out in
    // either case, even for an unknown id.
    if (worm && worm->alive) worm->SetVisible(false);
    engine.FeedbackManager().OnWormDisappeared(id);
}

void MessageProcessor::ReadAbilities(DataReader& r, Worm* worm) {
    const std::int32_t m = r.GetSize4();
    // Mostly a worm's list, all there, names the types it has in order: each is switched on in
    // place. Any other list takes the full walk, which redoes the entries done here to the same
    // values.
    if (worm && m > 0 && r.Remaining() >= 2 * static_cast<std::int64_t>(m)) {
        AbilitiesDict& abilities = worm->GetAbilities();
        // With equal counts and every pair matching in order, no entry is left that would have to
        // be switched off.
        if (static_cast<std::size_t>(m) == abilities.size()) {
            // Looks at the bytes without advancing the reader, so on a mismatch the full walk can
            // read the same pairs again.
            const std::uint8_t* const p = r.data.data() + r.pointer;
            auto it = abilities.begin();
            if (SwitchOnInOrder(abilities, it, p, p + 2 * m) == p + 2 * m) {
                r.Take(2 * m);
                return;
            }
        }
    }
    ReadAbilityList(r, worm, m);
}

void MessageProcessor::ReadAbilityList(DataReader& r, Worm* worm, std::int32_t m) {
    if (!worm) {
        // The pairs of an unknown worm are still passed over, or the next move record would start
        // in the wrong place.
        r.Skip(2 * m);
        return;
    }
    // One walk along the (ordered) dictionary instead of a search per type: entries passed over
    // are not listed and go off. A type listed out of order is found by search instead; one that
    // was switched off on the way is switched on again, so the end state is the same.
    // The entries that are all there are read in one go; a cut entry throws after the whole ones
    // before it took effect, as reading them one by one would.
    const std::int32_t whole = m <= 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(m, r.Remaining() / 2));
    const std::uint8_t* p = r.Take(2 * whole);
    AbilitiesDict& abilities = worm->GetAbilities();
    auto it = abilities.begin();
    const std::uint8_t* const stop = p + 2 * whole;
    for (p = SwitchOnInOrder(abilities, it, p, stop); p != stop; p += 2) {
        const std::uint8_t type = p[0];
        const float percent = PercentOf(p[1]);
        const auto end = abilities.end();
        while (it != end && it->first < type) (it++)->second.enabled = false;
        if (it != end && it->first == type) {
            it->second.enabled = true;
            it->second.percentDone = percent;
            ++it;
            continue;
        }
        // The position is kept as an index because an insertion may invalidate the iterator. With
        // entries 1, 3, 5 and the list 1, 4, the walk switches 3 off and stands on 5 at index 2; 4
        // is inserted there, and the walk goes on at index 3, again on 5.
        const std::ptrdiff_t at = it - abilities.begin();
        const std::size_t before = abilities.size();
        Ability& ability = abilities.try_emplace(it, type, Ability(type))->second;
        ability.enabled = true;
        ability.percentDone = percent;
        // Inserted here or further back: the walk's entry moved one on.
        it = abilities.begin() + (abilities.size() != before ? at + 1 : at);
    }
    // Thrown before the final switch-off, so a cut list does not turn off entries whose pairs may
    // have been lost.
    if (whole < m) throw DataReader::EndOfStream();
    // Whatever lies past the last listed type goes off; an empty list therefore switches off
    // everything.
    for (; it != abilities.end(); ++it) it->second.enabled = false;
}

void MessageProcessor::bin_moveWorm(DataReader& r) {
    const std::uint8_t* p = r.Take(3);
    auto id = static_cast<std::int16_t>(DataReader::UInt16At(p));
    // The record of an unknown worm is still read to its end, but changes nothing.
    Worm* worm = GetWorm(id, false);
    // A worm moved twice in one list finishes its first step before its weight changes again.
    for (std::size_t i = 0; i < queuedBodyCount_; ++i) {
        // The flush sets the count to 0, which also ends this loop.
        if (queuedBodies_[i].worm == worm) FollowQueuedHeads();
    }
    int flags = p[2];
    bool haste = (flags & 1) != 0;
    if (flags & 2) {
        const float weight = std::bit_cast<float>(DataReader::UInt32At(r.Take(4)));
        if (worm) worm->SetWeight(weight, engine.GetGameParams());
    }
    p = r.Take(6);
    float x = CoordAt(p);
    float y = CoordAt(p + 3);
    if (worm) {
        // StepHead gets the next free slot, which is kept when it returns true. The flush at four
        // keeps the index inside the array.
        if (worm->StepHead(x, y, haste, queuedBodies_[queuedBodyCount_]) && ++queuedBodyCount_ == queuedBodies_.size()) {
            FollowQueuedHeads();
        }
        Worm& own = engine.GetWormThis();
        engine.FeedbackManager().OnWormMoved(engine.DistanceVolume((own.GetHeadPosition() - worm->GetHeadPosition()).Length()), id, haste);
    }
    ReadAbilities(r, worm);
}

void MessageProcessor::FollowQueuedHeads() {
    // Also run with an empty queue, where the span has no elements.
    Worm::FollowHeads(std::span<const Worm::BodyStep>(queuedBodies_.data(), queuedBodyCount_));
    queuedBodyCount_ = 0;
}

void MessageProcessor::bin_moveWormThis(DataReader& r) {
    Worm& own = engine.GetWormThis();
    int flags = r.GetInt8();
    bool haste = (flags & 1) != 0;
    if (flags & 2) {
        float weight = r.GetFloat32();
        // Taken before the new weight, so the difference is this move's gain: from 120 to 125
        // shows 5, while a loss shows nothing.
        float before = own.GetScore();
        own.SetWeight(weight);
        float rise = own.GetScore() - before;
        if (rise > 0.0f) engine.FloatingStringRoot().WeightChanged(rise);
    }
    // The optional fields follow the order of the wire: weight for flag 2, view multiplier for
    // flag 4, then the position.
    if (flags & 4) engine.SetViewMultiplier(r.GetFloat32());
    float x = ReadCoord(r);
    float y = ReadCoord(r);
    own.Step(x, y, haste);
    engine.FeedbackManager().OnWormMoved(0.5f, engine.GetGameParams().wormThisId, haste);
    ReadAbilities(r, &own);
    // Comes after ReadAbilities so that the icons show the state of this move.
    engine.AbilitiesRoot().UpdateFrom(own.GetAbilities());
}

void MessageProcessor::bin_updateMiniMap(DataReader& r) {
    // Checked up front, so a short message changes no pixel.
    if (r.Remaining() < MINI_MAP_BYTES) throw DataReader::EndOfStream();
    Texture* texture = engine.MiniMapTexture();
    // A texture too small for the map is treated like none; the bits are then read but not drawn.
    if (texture && (texture->Width() < MINI_MAP_SIZE || texture->Height() < MINI_MAP_SIZE)) texture = nullptr;
    constexpr Color32 WHITE{255, 255, 255, 255};
    constexpr Color32 BLACK{0, 0, 0, 255};
    // Starting at 8 makes the first cell load a byte. Bits are used lowest first, so 5 gives
    // white, black, white. They run on across rows: row 0 takes 12 bits, and row 1 starts at bit 4
    // of the second byte.
    int bit = 8;
    int byte = 0;
    for (int j = 0; j < MINI_MAP_SIZE; ++j) {
        int first = MINI_MAP_OFFSET[static_cast<std::size_t>(j)];
        for (int i = first; i <= MINI_MAP_SIZE - 1 - first; ++i) {
            if (bit == 8) {
                byte = r.GetInt8();
                bit = 0;
            }
            bool set = (byte >> bit++) & 1;
            // Row 0 is the bottom of the map; the texture's row 0 is its top.
            if (texture) texture->SetPixel(i, MINI_MAP_SIZE - 1 - j, set ? WHITE : BLACK);
        }
    }
    if (texture) texture->Apply();
}

void MessageProcessor::bin_updateScoreBoard(DataReader& r) {
    ScoreTableModel model;
    // Both rank values take effect at once, while the lists go into a local model. A message cut
    // later changes the ranks but leaves the previous table.
    engine.SetWormThisRankOf(r.GetInt16());
    engine.SetWormThisRank(r.GetInt16());
    int p = r.GetInt8();
    model.playerEntryList.reserve(static_cast<std::size_t>(p));
    for (int i = 0; i < p; ++i) {
        ScoreTableModel::PlayerEntry e;
        e.wormId = r.GetInt16();
        e.score = TruncateScore(r.GetFloat32());
        model.playerEntryList.push_back(e);
    }
    if (IsTeamMode()) {
        int t = r.GetInt8();
        for (int i = 0; i < t; ++i) {
            ScoreTableModel::TeamEntry e;
            e.teamId = static_cast<std::uint8_t>(r.GetInt8());
            e.score = TruncateScore(r.GetFloat32());
            model.teamEntryList.push_back(e);
        }
    }
    lastScoreTableModel_ = model;
    engine.ScoreTable().UpdateFromModel(model);
}

void MessageProcessor::bin_error(DataReader& r) {
    std::int32_t code = r.GetInt32();
    // The code is kept for LastErrorCode and logged; nothing in the world model changes.
    lastErrorCode_ = code;
    LOG.Error("Radoz Error: " + std::to_string(code));
}

}  // namespace zq
