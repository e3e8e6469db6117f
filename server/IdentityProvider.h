#pragma once
// A development identity provider for sign-in on loopback, one for each provider type
// ("google", "facebook"): an authorization page where a person picks or types a name and
// approves or denies, and a token endpoint that redeems each code once, only for the redirect
// address (loopback only) and client it was issued to, and only with the PKCE verifier.
//
//   GET  /dev/oauth/<provider>/authorize   the page        POST the same path: the decision
//   POST /dev/oauth/<provider>/token       code -> id_token (google) or access_token (facebook)

#include "server/HttpExchange.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zq::server {

class TokenSigner;

class IdentityProvider {
public:
    static constexpr const char* PATH_PREFIX = "/dev/oauth/";
    static constexpr const char* ISSUER = "zelquin-practice-idp";
    static constexpr std::int64_t CODE_LIFETIME_SEC = 120;
    static constexpr std::int64_t TOKEN_LIFETIME_SEC = 3600;
    static constexpr std::size_t MAX_NAME_BYTES = 64;
    // The game's nickname limit (UTF-16 units): a longer name is refused on the page, not
    // replaced later by the gateway.
    static constexpr std::size_t MAX_NAME_UNITS = 32;
    // Pending sign-ins per client address (an IPv6 /64 counts as one); a new one pushes out the
    // address's oldest, so nobody can crowd out anyone else's.
    static constexpr std::size_t MAX_GRANTS_PER_ADDRESS = 16;
    static constexpr std::size_t MAX_GRANTS = 65536;  // all addresses; the oldest goes first

    // Who a provider token names, once verified.
    struct Identity {
        std::string subject;
        std::string name;
    };

    IdentityProvider(const TokenSigner& signer, std::function<std::int64_t()> nowSec);

    // Nothing when the path is not one of its own.
    std::optional<HttpExchange::Response> Handle(const HttpExchange::Request& request);

    // A token this provider issued for `provider`, unexpired, correctly signed and never
    // redeemed before: each token signs in once.
    std::optional<Identity> RedeemProviderToken(const std::string& provider, const std::string& token);

    // http://127.0.0.1:PORT/..., http://[::1]:PORT/... or http://localhost:PORT/...
    static bool IsLoopbackRedirect(const std::string& uri);

private:
    struct Grant {
        std::string provider, clientId, redirectUri, challenge, subject, name;
        std::int64_t expiresSec = 0;
        std::string address;
        std::uint64_t order = 0;
    };
    void AddGrant(const std::string& code, Grant grant);        // with mutex_ held
    void DropGrant(std::map<std::string, Grant>::iterator it);  // with mutex_ held
    HttpExchange::Response Page(const HttpExchange::Request& request, const std::string& provider);
    HttpExchange::Response Decide(const HttpExchange::Request& request, const std::string& provider);
    HttpExchange::Response Token(const HttpExchange::Request& request, const std::string& provider);

    const TokenSigner& signer_;
    std::function<std::int64_t()> nowSec_;
    std::mutex mutex_;
    std::map<std::string, Grant> grants_;  // by code
    std::map<std::uint64_t, std::string> grantOrder_;                              // code by age
    std::map<std::string, std::map<std::uint64_t, std::string>> grantsByAddress_;  // code by age, per address
    std::uint64_t nextOrder_ = 0;
    std::map<std::string, std::int64_t> redeemed_;  // token id -> expiry
    std::size_t redeemedAtLastPrune_ = 0;
};

}  // namespace zq::server
