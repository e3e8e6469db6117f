#pragma once
// One scoreboard snapshot, lists in the server's order.
#include <cstdint>
#include <vector>

namespace zq {

struct ScoreTableModel {
    struct PlayerEntry {
        std::int16_t wormId = 0;
        std::int64_t score = 0;
    };
    struct TeamEntry {
        std::uint8_t teamId = 0;
        std::int64_t score = 0;
    };

    std::vector<PlayerEntry> playerEntryList;
    std::vector<TeamEntry> teamEntryList;
};

}  // namespace zq
