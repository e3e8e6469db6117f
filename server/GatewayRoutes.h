#pragma once
// The practice gateway's endpoints (JSON replies in the code envelope).

#include "server/HttpExchange.h"

#include <functional>
#include <optional>
#include <string>

namespace zq::server {

class GatewayRoutes {
public:
    static constexpr int CODE_OK = 1200;
    static constexpr int CODE_BAD_REQUEST = 1400;
    static constexpr int CODE_NOT_FOUND = 1404;

    // `gameUrlFor(mode, localAddress)` gives the game server URL for "ARENA" or "TEAM2".
    // `more` answers the paths it knows (accounts, the development identity provider).
    using MoreRoutes = std::function<std::optional<HttpExchange::Response>(const HttpExchange::Request&)>;
    explicit GatewayRoutes(std::function<std::string(const std::string& mode, const std::string& localAddress)> gameUrlFor,
                           MoreRoutes more = {});

    HttpExchange::Response Handle(const HttpExchange::Request& request) const;

    // Non-zero: every guest round is refused with this code (1460: the player is restricted),
    // so the client's refusal screens can be rehearsed.
    int refuseGuestStartGameCode = 0;

private:
    static HttpExchange::Response Json(int status, const std::string& body);

    std::function<std::string(const std::string&, const std::string&)> gameUrlFor;
    MoreRoutes more;
};

}  // namespace zq::server
