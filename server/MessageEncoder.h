/*
 * Static functions each return one finished message as bytes, while a Frame collects the records
 * of one frame until Finish joins them. The small structs are inputs filled in by the caller, not
 * the layout on the wire. The team mode given to ScoreBoard and to Frame decides which fields are
 * written, so both must agree with the mode the client was told.
 */
#pragma once
// Encodes every server-to-client message of the game protocol.

#include "server/WireWriter.h"
#include "server/WormBody.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zq::server {

class MessageEncoder {
public:
    // The first byte of every message. The numbers are part of the protocol, so changing one
    // breaks existing clients.
    enum Type : std::uint8_t { SET_GAME_PARAMS = 0, FRAME = 1, UPDATE_MINIMAP = 2, UPDATE_SCOREBOARD = 3, ERROR = 4, GAME_OVER = 5 };
    static constexpr std::uint8_t MODE_ARENA = 0;
    static constexpr std::uint8_t MODE_TEAM2 = 16;
    // One bit for each of the 5024 minimap cells: 5024 / 8 = 628, the same as MiniMap::BYTES.
    static constexpr std::size_t MINIMAP_BYTES = 628;

    struct AbilityState {
        std::uint8_t type;
        float percentDone;
    };
    struct Look {
        std::int16_t skin = 0, eyes = 0, mouth = 0, hat = 0, glasses = 0;
    };
    struct PlayerScore {
        std::int16_t wormId;
        float score;
    };
    struct TeamScore {
        std::uint8_t teamId;
        float score;
    };

    static std::vector<std::uint8_t> GameParams(std::uint8_t mode, std::int16_t ownWormId, float worldRadius,
                                                float weightMax, float weightSigma);
    static std::vector<std::uint8_t> GameOver();
    static std::vector<std::uint8_t> Error(std::int32_t code);
    static std::vector<std::uint8_t> MiniMap(const std::array<std::uint8_t, MINIMAP_BYTES>& bits);
    // Team entries are written only in team mode (the client expects them exactly then).
    static std::vector<std::uint8_t> ScoreBoard(bool teamMode, int playersCounted, int ownPlace,
                                                std::span<const PlayerScore> players, std::span<const TeamScore> teams);

    // One frame message, filled list by list in any order and assembled by Finish.
    class Frame {
    public:
        explicit Frame(bool teamMode) : teamMode(teamMode) {}

        void CreatePortion(std::int32_t id, std::uint8_t team, float radius, std::uint8_t skin);
        void DeletePortion(std::int32_t id);
        void EatPortion(std::int32_t id, std::int16_t eaterId);
        void CreateWorm(std::int16_t id, std::uint8_t team, const Look& look, const std::u16string& name);
        void DeleteWorm(std::int16_t id, std::optional<std::int16_t> killerId, bool headshot);
        void ShowWorm(std::int16_t id, float weight, const WormBody& body);
        void HideWorm(std::int16_t id);
        void MoveWorm(std::int16_t id, bool haste, std::optional<float> weight, float x, float y,
                      std::span<const AbilityState> abilities);
        void MoveWormThis(bool haste, std::optional<float> weight, std::optional<float> viewMultiplier, float x, float y,
                          std::span<const AbilityState> abilities);

        std::size_t RecordCount() const;
        // Leaves the records in place, so a second call encodes them again.
        std::vector<std::uint8_t> Finish(int intervalMs) const;

    private:
        // This order is the order of the lists on the wire. LIST_COUNT sizes both arrays and ends
        // the loop in Finish, so it has to stay last.
        enum List { CREATE_PORTION, DELETE_PORTION, EAT_PORTION, CREATE_WORM, DELETE_WORM, SHOW_WORM, HIDE_WORM, MOVE_WORM, LIST_COUNT };
        bool teamMode;
        std::array<WireWriter, LIST_COUNT> lists{};
        // Kept beside the bytes because records vary in length and cannot be counted from the size
        // of a list.
        std::array<std::uint32_t, LIST_COUNT> counts{};
        std::optional<WireWriter> own;
    };

private:
    static void PutAbilities(WireWriter& w, std::span<const AbilityState> abilities);
};

}  // namespace zq::server
