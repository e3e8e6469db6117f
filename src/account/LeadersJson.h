#pragma once
// Reply of the leaders call: three tables of rows, best first.
#include <cstdint>
#include <string>
#include <vector>

#include "account/JsonResult.h"

namespace zq {

struct LeadersJson : JsonResult {
    struct Row {
        std::string id;
        std::string avatarUrl;
        std::string username;
        std::int64_t level = 0;
        std::int64_t highScore = 0;
        std::int64_t headShots = 0;
        std::int64_t kills = 0;
        bool operator==(const Row&) const = default;
    };
    // Longer tables are refused: the gateway sends a few dozen rows.
    static constexpr std::size_t MAX_ROWS = 1000;

    std::vector<Row> byLevel;
    std::vector<Row> byHighScore;
    std::vector<Row> byKillsAndHeadShots;

    static LeadersJson FromJson(const Json& json);
};

}  // namespace zq
