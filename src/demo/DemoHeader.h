#pragma once
// What a demo says about its round before the first message. Only what the player's own screen
// showed: no token, no account id.
#include <cstdint>
#include <string>

namespace zq {

struct DemoHeader {
    std::int32_t formatVersion = 0;
    std::string clientVersion;
    std::string revisionCode;
    std::string gameMode;  // "ARENA" or "TEAM2"
    std::int64_t catalogueRevision = 0;
    std::int64_t startTimeMs = 0;  // Unix time in milliseconds
    std::int32_t ownWormId = -1;
    std::string nickname;

    std::string ToJson() const;
    // Throws JsonError when the text is not a header.
    static DemoHeader FromJson(const std::string& text);
    // The start time as ISO 8601 UTC ("2027-01-02T10:04:03Z").
    std::string StartTimeText() const;
};

}  // namespace zq
