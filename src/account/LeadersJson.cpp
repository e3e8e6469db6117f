/*
 * Turns the reply of the leaders call into three tables, keeping the rows in the order they were
 * sent. The shared code is read first, then each table by the same helper. A bad table or row
 * throws out of FromJson, so a caller never gets a partly filled result.
 */
#include "account/LeadersJson.h"

#include <stdexcept>

#include "account/JsonFields.h"

namespace zq {

namespace {

std::vector<LeadersJson::Row> ReadRows(const Json& json, std::string_view key) {
    std::vector<LeadersJson::Row> rows;
    const Json list = json.GetExact(key);
    // An absent or null table counts as empty, so a refusal that carries only a code can still be
    // read.
    if (list.IsNull()) return rows;
    if (!list.IsArray()) throw std::runtime_error(std::string(key) + " is not an array but " + list.TypeName());
    if (list.Size() > LeadersJson::MAX_ROWS) throw std::runtime_error(std::string(key) + " is too long");
    rows.reserve(list.Size());
    list.ForEachElement([&](const Json& item) {
        JsonFields::RequireObject(item, key);
        LeadersJson::Row row;
        JsonFields::Read(item, "id", row.id);
        JsonFields::Read(item, "avatarUrl", row.avatarUrl);
        JsonFields::Read(item, "username", row.username);
        JsonFields::Read(item, "level", row.level);
        JsonFields::Read(item, "highScore", row.highScore);
        JsonFields::Read(item, "headShots", row.headShots);
        JsonFields::Read(item, "kills", row.kills);
        rows.push_back(std::move(row));
    });
    return rows;
}

}  // namespace

LeadersJson LeadersJson::FromJson(const Json& json) {
    LeadersJson r;
    // The call must name JsonResult: a bare FromJson would find this function again and recurse
    // without end.
    r.code = JsonResult::FromJson(json).code;
    r.byLevel = ReadRows(json, "byLevel");
    r.byHighScore = ReadRows(json, "byHighScore");
    r.byKillsAndHeadShots = ReadRows(json, "byKillsAndHeadShots");
    return r;
}

}  // namespace zq
