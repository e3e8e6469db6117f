// Arbitrary bytes as a gateway reply body, bound into every result class the client reads.
// A clean exception (the caller's onError) or a parsed result are the only outcomes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "account/JsonResult.h"
#include "account/LeadersJson.h"
#include "runtime/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zq::Json json;
    try {
        json = zq::Json::Parse(text);
    } catch (const std::exception&) {
        return 0;
    }
    try {
        zq::JsonResult::ExchangeResult::FromJson(json);
    } catch (const std::exception&) {}
    try {
        zq::JsonResult::UserDataResult::FromJson(json);
    } catch (const std::exception&) {}
    try {
        zq::JsonResult::StartGameResult::FromJson(json);
    } catch (const std::exception&) {}
    try {
        zq::LeadersJson::FromJson(json);
    } catch (const std::exception&) {}
    return 0;
}
