#include "account/JsonResult.h"

#include <stdexcept>

#include "runtime/Json.h"

namespace zq {

namespace {

void ReadEnvelope(const Json& json, JsonResult& out) {
    if (!json.IsObject()) throw std::runtime_error("reply is not a JSON object but " + json.TypeName());
    try {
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
    try {
        r.server_url = json.GetExact("server_url").StringOr("");
    } catch (const JsonError& e) {
        throw std::runtime_error(std::string("server_url: ") + e.what());
    }
    return r;
}

}  // namespace zq
