#pragma once
// The signed-in account as the gateway sends it. Keys bind by their exact spelling; absent keys
// keep the defaults below, unknown keys are ignored, a wrong type throws.
#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class Json;

struct UserData {
    struct LocalDate {
        std::int32_t year = 0;
        std::int16_t month = 0;
        std::int16_t day = 0;
        // Today in the local time zone.
        static LocalDate Now();
        bool operator==(const LocalDate&) const = default;
    };
    // An owned item: `id` is a decimal 16-bit item id as text, `type` a PropertyType name.
    struct Property {
        std::string id;
        std::string type;
        bool operator==(const Property&) const = default;
    };

    // Lists longer than this are refused: no account owns that many items.
    static constexpr std::size_t MAX_PROPERTIES = 65536;

    std::string userId;
    std::string username;
    std::string nickname;
    std::string avatarUrl;
    bool isBuyer = false;
    bool isConsentGiven = false;
    std::int64_t coins = 0;
    std::int32_t level = 0;
    std::int32_t expOnLevel = 0;
    std::int32_t expToNext = 0;
    std::int16_t skinId = 0;
    std::int16_t eyesId = 0;
    std::int16_t mouthId = 0;
    std::int16_t hatId = 0;
    std::int16_t glassesId = 0;
    std::int32_t highScore = 0;
    std::int32_t bestSurvivalTimeSec = 0;
    std::int32_t kills = 0;
    std::int32_t headShots = 0;
    std::int32_t sessionsPlayed = 0;
    std::int32_t totalPlayTimeSec = 0;
    LocalDate regDate;
    std::vector<Property> propertyList;

    // "id: ..., username: ..., nickname: ...".
    std::string ToString() const;

    // Throws std::runtime_error when `json` is not an object or a field has the wrong type.
    static UserData FromJson(const Json& json);

    bool operator==(const UserData&) const = default;
};

}  // namespace zq
