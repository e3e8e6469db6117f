#pragma once
// The envelope of every gateway reply: `code` 1200 is success, anything else a refusal. The
// result classes of the individual calls derive from it. Keys bind by their exact spelling;
// absent keys leave defaults, unknown keys are ignored.
#include <cstdint>
#include <string>

#include "account/UserData.h"

namespace zq {

class Json;

class JsonResult {
public:
    static constexpr std::int32_t CODE_OK = 1200;
    static constexpr std::int32_t CODE_RESTRICTED = 1460;

    std::int32_t code = 0;

    bool IsOk() const { return code == CODE_OK; }

    // Reads a reply body; throws std::runtime_error when it is not a JSON object of the right
    // shape (the JSON null included).
    static JsonResult FromJson(const Json& json);

    struct StartGameResult;
    struct ExchangeResult;
    struct UserDataResult;
};

// Reply of the token exchange and refresh: the gateway's own tokens and the account. Its body is
// never logged.
struct JsonResult::ExchangeResult : JsonResult {
    std::string access_token;
    std::string refresh_token;  // may be absent
    UserData user_data;
    static ExchangeResult FromJson(const Json& json);
};

struct JsonResult::UserDataResult : JsonResult {
    UserData user_data;
    static UserDataResult FromJson(const Json& json);
};

// Reply of both start-game calls: the game server's WebSocket address for this round.
struct JsonResult::StartGameResult : JsonResult {
    std::string server_url;
    static StartGameResult FromJson(const Json& json);
};

}  // namespace zq
