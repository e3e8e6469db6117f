/*
 * Builds the typed gateway results from parsed JSON: each FromJson reads the common code through
 * ReadEnvelope first, then its own fields. Errors leave as exceptions, which HandleJsonResult
 * turns into onError.
 */
#include "account/JsonResult.h"

#include <stdexcept>

#include "account/JsonFields.h"
#include "runtime/Json.h"

namespace zq {

namespace {

void ReadEnvelope(const Json& json, JsonResult& out) {
    if (!json.IsObject()) throw std::runtime_error("reply is not a JSON object but " + json.TypeName());
    try {
        // The fallback 0 differs from the success code 1200, so a reply without a code ends in
        // onFail(0) and not in success.
        out.code = json.GetExact("code").Int32Or(0);
    } catch (const JsonError& e) {
        throw std::runtime_error(std::string("code: ") + e.what());
    }
}

}  // namespace

JsonResult JsonResult::FromJson(const Json& json) {
    JsonResult r;
    ReadEnvelope(json, r);
    return r;
}

JsonResult::StartGameResult JsonResult::StartGameResult::FromJson(const Json& json) {
    StartGameResult r;
    ReadEnvelope(json, r);
    JsonFields::Read(json, "server_url", r.server_url);
    return r;
}

JsonResult::ExchangeResult JsonResult::ExchangeResult::FromJson(const Json& json) {
    ExchangeResult r;
    ReadEnvelope(json, r);
    // Fields are read whatever the code is, so a refusal with a token of the wrong type is
    // reported as unreadable, not as onFail.
    JsonFields::Read(json, "access_token", r.access_token);
    JsonFields::Read(json, "refresh_token", r.refresh_token);
    if (const Json user = json.GetExact("user_data"); !user.IsNull()) r.user_data = UserData::FromJson(user);
    return r;
}

JsonResult::UserDataResult JsonResult::UserDataResult::FromJson(const Json& json) {
    UserDataResult r;
    ReadEnvelope(json, r);
    // Absent or null user_data leaves the member as constructed, and the result still counts as
    // parsed.
    if (const Json user = json.GetExact("user_data"); !user.IsNull()) r.user_data = UserData::FromJson(user);
    return r;
}

}  // namespace zq
