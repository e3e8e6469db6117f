#pragma once
// Decodes every message a game server sends and applies it to the engine's world model.
// Messages queue as they arrive and are decoded at most ten per display frame.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "session/AbilitiesDict.h"
#include "session/DataReader.h"
#include "session/ScoreTableModel.h"
#include "session/Worm.h"

namespace zq {

class Engine;
class Portion;

class MessageProcessor {
public:
    static constexpr int MAX_MESSAGES_PER_FRAME = 10;
    static constexpr int MINI_MAP_SIZE = 80;
    static constexpr int MINI_MAP_BYTES = 628;
    static const std::array<std::int32_t, 80> MINI_MAP_OFFSET;

    enum MessageType : std::uint8_t {
        SET_GAME_PARAMS = 0,
        FRAME = 1,
        UPDATE_MINI_MAP = 2,
        UPDATE_SCORE_BOARD = 3,
        ERROR = 4,
        GAME_OVER = 5,
    };

    // Told after each message: its type byte (-1 for an empty message) and whether it was
    // decoded to its end.
    using DecodedListener = std::function<void(int type, bool complete)>;

    explicit MessageProcessor(Engine& engine);

    void PushMessage(std::vector<std::uint8_t> bytes);
    void Consume();
    void Reset();

    std::size_t QueuedCount() const { return remoteMessageQueue.size(); }
    std::int64_t FrameCounter() const { return remoteFrameCounter; }
    void SetOnMessageDecoded(DecodedListener listener) { onMessageDecoded_ = std::move(listener); }
    // The last scoreboard snapshot and error code decoded, for traces and tools.
    const ScoreTableModel& LastScoreTableModel() const { return lastScoreTableModel_; }
    std::int32_t LastErrorCode() const { return lastErrorCode_; }

    // coord24: three bytes to a world coordinate in [-10000, 10000).
    static float Int24ToFloat32(std::uint32_t b0, std::uint32_t b1, std::uint32_t b2) {
        std::uint32_t v = b0 << 16 | b1 << 8 | b2;
        return (static_cast<float>(v) * (1.0f / 8388608.0f) - 1.0f) * 10000.0f;
    }

    // Decodes one message now (what Consume does for each); exceptions propagate.
    void Process(std::span<const std::uint8_t> message);

private:
    void bin_setGameParams(DataReader& r);
    void bin_frame(DataReader& r);
    void ReadCreatedPortions(DataReader& r);
    void ReadEatenPortions(DataReader& r);
    void ReadWormMoves(DataReader& r);
    void bin_updateMiniMap(DataReader& r);
    void bin_updateScoreBoard(DataReader& r);
    void bin_error(DataReader& r);
    // One record of its fixed size, already taken from the message. (The bin_ names are the
    // wire's record names.)
    void bin_createPortion(const std::uint8_t* record, bool team);  // NOLINT(readability-identifier-naming)
    void bin_deletePortion(DataReader& r);
    void bin_eatPortion(const std::uint8_t* record);  // NOLINT(readability-identifier-naming)
    void bin_createWorm(DataReader& r);
    void bin_deleteWorm(DataReader& r);
    // Kills credited to the own worm, and how it died, for the round's result.
    void RecordForRound(bool ownDied, std::optional<std::int16_t> killerId, bool headshot);
    void bin_showWorm(DataReader& r);
    void bin_hideWorm(DataReader& r);
    void bin_moveWorm(DataReader& r);
    void bin_moveWormThis(DataReader& r);
    void ReadAbilities(DataReader& r, Worm* worm);
    // ReadAbilities past the count `m`, in every case.
    void ReadAbilityList(DataReader& r, Worm* worm, std::int32_t m);
    // Mostly a worm's list names the types it has, in order: from `it` on, the entries the
    // (type, progress) pairs from `p` to `stop` name in that order are switched on in place, up
    // to the first pair that names another. Returns that pair; `it` is left on its entry.
    static const std::uint8_t* SwitchOnInOrder(AbilitiesDict& abilities, AbilitiesDict::iterator& it, const std::uint8_t* p,
                                               const std::uint8_t* stop) {
        for (const auto end = abilities.end(); p != stop && it != end && it->first == p[0]; p += 2, ++it) {
            it->second.enabled = true;
            it->second.percentDone = PercentOf(p[1]);
        }
        return p;
    }
    // The bodies of moved worms follow their heads in fours (Worm::FollowHeads); nothing reads
    // a body between its move record and the end of the move list.
    void FollowQueuedHeads();

    Worm* GetWorm(std::int16_t id, bool allowThis);
    Portion* GetPortion(std::int32_t id);
    bool IsTeamMode() const;
    static float ReadCoord(DataReader& r) { return CoordAt(r.Take(3)); }
    static float CoordAt(const std::uint8_t* p) { return Int24ToFloat32(p[0], p[1], p[2]); }
    // An ability's progress byte as a share done: b / 100, at most 1. Looked up, as every move
    // carries a few.
    static float PercentOf(std::uint8_t b) { return PERCENT_OF_BYTE[b]; }
    static const std::array<float, 256> PERCENT_OF_BYTE;

    Engine& engine;
    std::deque<std::vector<std::uint8_t>> remoteMessageQueue;
    std::int64_t remoteFrameCounter = 0;
    DecodedListener onMessageDecoded_;
    ScoreTableModel lastScoreTableModel_;
    std::int32_t lastErrorCode_ = 0;
    std::array<Worm::BodyStep, 4> queuedBodies_{};
    std::size_t queuedBodyCount_ = 0;
};

}  // namespace zq
