#pragma once
// The account half of the practice gateway: token exchange and refresh (with rotation), user
// data, purchases, consent, account deletion, the user round start and the leaders. Every
// authenticated call wants "Authorization: Bearer <access token>" signed by this gateway,
// unexpired, of a live session and a live account; anything else is refused with 1401.

#include "server/AccountStore.h"
#include "server/HttpExchange.h"
#include "server/IdentityProvider.h"
#include "server/PriceList.h"
#include "server/TokenSigner.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace zq::server {

class AccountRoutes {
public:
    static constexpr int CODE_OK = 1200;
    static constexpr int CODE_BAD_REQUEST = 1400;
    static constexpr int CODE_UNAUTHORIZED = 1401;
    static constexpr int CODE_NOT_ENOUGH_COINS = 1402;
    static constexpr int CODE_NOT_BUYABLE = 1403;
    static constexpr int CODE_NOT_FOUND = 1404;
    static constexpr int CODE_ALREADY_OWNED = 1409;
    static constexpr int CODE_UNSUPPORTED = 1415;
    static constexpr std::size_t MAX_NICKNAME_UNITS = 32;
    // A refresh token just replaced still gets the same new pair for this long (two requests of
    // one client raced); later it counts as stolen.
    static constexpr std::int64_t REFRESH_GRACE_SEC = 5;
    static constexpr std::int64_t MAX_REFRESH_GRACE_SEC = 60;

    struct Options {
        std::int64_t accessTokenLifetimeSec = 900;
        std::int64_t refreshTokenLifetimeSec = 30LL * 24 * 3600;
        std::int64_t refreshGraceSec = REFRESH_GRACE_SEC;
        std::function<std::int64_t()> nowSec;  // seconds since 1970 UTC; the system clock when empty
        // The picture address of an account without one of its own; none when empty.
        std::function<std::string(const std::string& accountId)> avatarUrlFor;
    };

    AccountRoutes(AccountStore& store, const TokenSigner& signer, IdentityProvider& identity, PriceList prices, Options options,
                  std::function<std::string(const std::string& mode, const std::string& localAddress)> gameUrlFor);

    // Nothing when the path is not an account path.
    std::optional<HttpExchange::Response> Handle(const HttpExchange::Request& request);

    // The account a game-server user hello's access token names; nothing when refused (logged
    // as a refusal on `where`).
    std::optional<std::string> AuthenticateAccess(const std::string& accessToken, const std::string& where = "game hello");

private:
    HttpExchange::Response Exchange(const HttpExchange::Request& request);
    HttpExchange::Response Refresh(const HttpExchange::Request& request);
    HttpExchange::Response Logout(const HttpExchange::Request& request);
    HttpExchange::Response User(const HttpExchange::Request& request, const std::string& action, const std::string& accountId);
    // The same arguments give the same tokens, so that a refresh that raced can be answered again.
    HttpExchange::Response Issue(const std::string& accountId, const std::string& sid, const std::string& jti,
                                 std::int64_t issuedAtSec);
    HttpExchange::Response Leaders();
    std::int64_t Now() const;
    // The store's user data, with the account's picture address filled in.
    std::optional<nlohmann::json> UserData(const std::string& accountId);
    void FillAvatarUrl(nlohmann::json& record, const std::string& accountId) const;

    AccountStore& store_;
    const TokenSigner& signer_;
    IdentityProvider& identity_;
    PriceList prices_;
    Options options_;
    std::function<std::string(const std::string&, const std::string&)> gameUrlFor_;
    // The leaders tables are public: built at most once a second, whoever asks.
    std::mutex leadersMutex_;
    std::int64_t leadersBuiltAt_ = -1;
    std::string leadersBody_;
};

}  // namespace zq::server
