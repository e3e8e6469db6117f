/*
 * Reads the account object of a gateway reply into plain fields, then its nested registration date
 * and its list of owned items. The result is built in a local value and returned only at the end,
 * so a throw leaves the caller without a half-read account.
 */
#include "account/UserData.h"

#include <ctime>
#include <stdexcept>

#include "account/JsonFields.h"

namespace zq {

UserData::LocalDate UserData::LocalDate::Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 is January 2024.
    // Days already start at 1.
    return {local.tm_year + 1900, static_cast<std::int16_t>(local.tm_mon + 1), static_cast<std::int16_t>(local.tm_mday)};
}

std::string UserData::ToString() const { return "id: " + userId + ", username: " + username + ", nickname: " + nickname; }

UserData UserData::FromJson(const Json& json) {
    // Checked first, because the reads below look up keys and need an object.
    JsonFields::RequireObject(json, "user_data");
    UserData u;
    JsonFields::Read(json, "userId", u.userId);
    JsonFields::Read(json, "username", u.username);
    JsonFields::Read(json, "nickname", u.nickname);
    JsonFields::Read(json, "avatarUrl", u.avatarUrl);
    JsonFields::Read(json, "isBuyer", u.isBuyer);
    JsonFields::Read(json, "isConsentGiven", u.isConsentGiven);
    JsonFields::Read(json, "coins", u.coins);
    JsonFields::Read(json, "level", u.level);
    JsonFields::Read(json, "expOnLevel", u.expOnLevel);
    JsonFields::Read(json, "expToNext", u.expToNext);
    JsonFields::Read(json, "skinId", u.skinId);
    JsonFields::Read(json, "eyesId", u.eyesId);
    JsonFields::Read(json, "mouthId", u.mouthId);
    JsonFields::Read(json, "hatId", u.hatId);
    JsonFields::Read(json, "glassesId", u.glassesId);
    JsonFields::Read(json, "highScore", u.highScore);
    JsonFields::Read(json, "bestSurvivalTimeSec", u.bestSurvivalTimeSec);
    JsonFields::Read(json, "kills", u.kills);
    JsonFields::Read(json, "headShots", u.headShots);
    JsonFields::Read(json, "sessionsPlayed", u.sessionsPlayed);
    JsonFields::Read(json, "totalPlayTimeSec", u.totalPlayTimeSec);
    const Json date = json.GetExact("regDate");
    // Without a date all three parts stay 0. A date that has only a year keeps month and day at 0,
    // so readers must expect incomplete dates.
    if (!date.IsNull()) {
        JsonFields::RequireObject(date, "regDate");
        JsonFields::Read(date, "year", u.regDate.year);
        JsonFields::Read(date, "month", u.regDate.month);
        JsonFields::Read(date, "day", u.regDate.day);
    }
    const Json list = json.GetExact("propertyList");
    if (!list.IsNull()) {
        if (!list.IsArray()) throw std::runtime_error("propertyList is not an array but " + list.TypeName());
        // The length is checked before reserve, so an oversized list is refused before memory is
        // set aside for it. Exactly 65536 items still pass.
        if (list.Size() > MAX_PROPERTIES) throw std::runtime_error("propertyList is too long");
        u.propertyList.reserve(list.Size());
        list.ForEachElement([&](const Json& item) {
            JsonFields::RequireObject(item, "propertyList item");
            Property p;
            // The id stays text here and is not checked as a number. UserManager::HasProperty
            // parses it and skips entries that do not fit.
            JsonFields::Read(item, "id", p.id);
            JsonFields::Read(item, "type", p.type);
            u.propertyList.push_back(std::move(p));
        });
    }
    return u;
}

}  // namespace zq
