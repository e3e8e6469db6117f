/*
 * Answers the account requests of the gateway: Handle picks a handler by path and method, and the
 * handler turns request fields into store calls and a JSON envelope whose "code" carries the
 * outcome. Exchange opens a session and Refresh rotates it; both end in Issue, which signs an
 * access and a refresh token bound to the session id. User actions first pass AuthenticateAccess,
 * which checks the signed token and then the session in the store, so revoking a session ends
 * access before the token's own expiry. Accounts and sessions live in the store; the changing
 * state held here is the cached leaders body, guarded by leadersMutex_.
 */
#include "server/AccountRoutes.h"

#include "server/ServerLog.h"
#include "server/Utf8Text.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>

namespace zq::server {

namespace {
spdlog::logger& LOG() { return ServerLog::Get("AccountRoutes"); }

// Issue writes this into "iss", and the token checks compare it, so changing it makes tokens
// already handed out fail.
constexpr const char* ISSUER = "zelquin-practice-gateway";
// Every refused token is logged with this start, so a test can count them.
constexpr const char* REFUSED = "Token refused on {}: {}";
// The limit applies to each leaders table, not to the reply as a whole.
constexpr int LEADERS_ROWS = 20;

// The HTTP status is 200 for refusals too; clients tell them apart by "code". The no-store header
// matters because some bodies carry tokens.
HttpExchange::Response Reply(nlohmann::json body) {
    HttpExchange::Response r;
    r.status = 200;
    // dump() throws on a string that is not valid UTF-8; Handle catches that and answers 1500.
    r.body = body.dump();
    r.headers["Cache-Control"] = "no-store";
    return r;
}
// A reply with the outcome alone: Code(1401) sends {"code":1401} under HTTP status 200.
HttpExchange::Response Code(int code) { return Reply({{"code", code}}); }

// A missing key or a value of another type reads as an empty string, so a malformed payload fails
// the callers' comparisons instead of throwing.
std::string Text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A whole decimal integer in [min, max].
template <class T>
std::optional<T> ParseInt(const std::string& s, std::int64_t min, std::int64_t max) {
    // Parsing into 64 bits lets the range check run before the narrowing cast: "40000" for an
    // int16_t is read as 40000, exceeds 32767 and gives nothing, where a direct cast would wrap.
    // The caller's min and max must fit T.
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end pointer must reach the end of the text, so "12a" is refused, and from_chars takes
    // neither a leading plus nor spaces. 64-bit overflow shows up in ec.
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < min || v > max) return std::nullopt;
    return static_cast<T>(v);
}

// Why a token that failed verification was refused: a well-signed token past its end reads
// "expired", anything else "invalid".
const char* WhyRefused(const TokenSigner& signer, const std::string& token) {
    // Verifying again as of the earliest possible time takes expiry out of the question; a token
    // that passes now failed only for its age.
    return signer.Verify(token, INT64_MIN).has_value() ? "expired" : "invalid";
}
}  // namespace

// The store, signer and identity provider are held by reference and must outlive this object;
// prices, options and the callback are owned.
AccountRoutes::AccountRoutes(AccountStore& s, const TokenSigner& t, IdentityProvider& i, PriceList p, Options o,
                             std::function<std::string(const std::string&, const std::string&)> urlFor)
    : store_(s), signer_(t), identity_(i), prices_(std::move(p)), options_(std::move(o)), gameUrlFor_(std::move(urlFor)) {}

// Whole seconds, the unit of token lifetimes and session expiries. Options can replace the clock.
std::int64_t AccountRoutes::Now() const {
    if (options_.nowSec) return options_.nowSec();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void AccountRoutes::FillAvatarUrl(nlohmann::json& record, const std::string& accountId) const {
    auto it = record.find("avatarUrl");
    // A stored picture wins: only an absent or empty address is filled. A null or a value of
    // another type is left as it is, and so is the record when no callback is set.
    if (options_.avatarUrlFor && (it == record.end() || (it->is_string() && it->get<std::string>().empty()))) {
        record["avatarUrl"] = options_.avatarUrlFor(accountId);
    }
}

std::optional<nlohmann::json> AccountRoutes::UserData(const std::string& accountId) {
    auto user = store_.UserData(accountId);
    // The address goes into the returned copy only and is not written back to the store.
    if (user) FillAvatarUrl(*user, accountId);
    return user;
}

HttpExchange::Response AccountRoutes::Issue(const std::string& accountId, const std::string& sid, const std::string& jti,
                                            std::int64_t issuedAtSec) {
    // Times come from the argument, not the clock. When Refresh answers a raced request it passes
    // the time of the first rotation, so "iat" and "exp" come out the same as before.
    const std::int64_t now = issuedAtSec;
    auto payload = [&](const char* type, std::int64_t lifetime) {
        // The salt is derived from the jti rather than drawn at random, which keeps repeated
        // issues identical. The type is part of the input, so the two tokens of a pair do not
        // share it.
        return nlohmann::json{{"salt", signer_.Tag(std::string(type) + "\n" + jti).substr(0, 11)},
                              {"token_type", type},
                              {"iss", ISSUER},
                              {"aud", "zelquin"},
                              {"sub", accountId},
                              {"sid", sid},
                              {"iat", now},
                              {"exp", now + lifetime}};
    };
    nlohmann::json refresh = payload("refresh", options_.refreshTokenLifetimeSec);
    // Only the refresh token carries the jti, which RotateRefreshToken compares with the session's
    // current one.
    refresh["jti"] = jti;
    auto user = UserData(accountId);
    // The account can be deleted after its session was opened or rotated; then no tokens go out.
    if (!user) return Code(CODE_UNAUTHORIZED);
    return Reply({{"code", CODE_OK},
                  {"access_token", signer_.Sign(payload("access", options_.accessTokenLifetimeSec))},
                  {"refresh_token", signer_.Sign(refresh)},
                  {"user_data", *user}});
}

std::optional<std::string> AccountRoutes::AuthenticateAccess(const std::string& accessToken, const std::string& where) {
    auto payload = signer_.Verify(accessToken, Now());
    // Access and refresh tokens share one signer, so the type must be checked, or a long-lived
    // refresh token would also open user actions.
    if (!payload || Text(*payload, "token_type") != "access" || Text(*payload, "iss") != ISSUER) {
        LOG().warn(REFUSED, where, payload ? "not an access token" : WhyRefused(signer_, accessToken));
        return std::nullopt;
    }
    // The session is looked up on each call. A logout or a revoking refresh therefore takes effect
    // at once, even if the access token has minutes left.
    auto account = store_.SessionAccount(Text(*payload, "sid"), Now());
    if (!account || *account != Text(*payload, "sub")) {
        LOG().warn(REFUSED, where, "revoked");
        return std::nullopt;
    }
    return account;
}

std::optional<HttpExchange::Response> AccountRoutes::Handle(const HttpExchange::Request& req) {
    const std::string path = req.Path();
    try {
        if (path == "/pub/auth/exchange" || path == "/pub/auth/refresh" || path == "/pub/auth/logout") {
            if (req.method != "POST") return Code(CODE_BAD_REQUEST);
            if (path == "/pub/auth/exchange") return Exchange(req);
            if (path == "/pub/auth/refresh") return Refresh(req);
            return Logout(req);
        }
        if (path == "/pub/leaders") {
            if (req.method != "GET") return Code(CODE_BAD_REQUEST);
            return Leaders();
        }
        const std::string userPrefix = "/pub/user/action/";
        // rfind with position 0 tests for a prefix; what follows it is the action, so
        // "/pub/user/action/getUserData" yields "getUserData".
        if (path.rfind(userPrefix, 0) == 0) {
            if (req.method != "GET") return Code(CODE_BAD_REQUEST);
            const std::string header = req.Header("authorization");
            const std::string bearer = "Bearer ";
            // The scheme is matched exactly, including case and the single space; the rest of the
            // header is taken as the token unchanged.
            if (header.rfind(bearer, 0) != 0) {
                LOG().warn(REFUSED, path, "no token");
                return Code(CODE_UNAUTHORIZED);
            }
            auto account = AuthenticateAccess(header.substr(bearer.size()), path);
            if (!account) return Code(CODE_UNAUTHORIZED);
            return User(req, path.substr(userPrefix.size()), *account);
        }
    } catch (const std::exception& e) {
        // A store failure is the server's fault, but the client still gets the envelope.
        LOG().error("{} failed: {}", path, e.what());
        return Code(1500);
    }
    return std::nullopt;
}

HttpExchange::Response AccountRoutes::Leaders() {
    const std::int64_t now = Now();
    std::lock_guard lock(leadersMutex_);
    // The cache is keyed by the second, and its initial -1 makes the first call build. The lock is
    // held through the store query, so callers arriving meanwhile wait and share the finished
    // body. If the build throws, leadersBuiltAt_ keeps its old value and the next call tries
    // again.
    if (leadersBuiltAt_ != now) {
        nlohmann::json body = store_.Leaders(LEADERS_ROWS);
        for (auto& table : body) {
            for (auto& row : table) {
                if (row.contains("id") && row["id"].is_string()) FillAvatarUrl(row, row["id"].get<std::string>());
            }
        }
        // Added after the loop, which expects each member of the body to be a table of rows.
        body["code"] = CODE_OK;
        leadersBody_ = body.dump();
        leadersBuiltAt_ = now;
    }
    HttpExchange::Response r;
    r.body = leadersBody_;
    r.headers["Cache-Control"] = "no-store";
    return r;
}

HttpExchange::Response AccountRoutes::Exchange(const HttpExchange::Request& req) {
    const std::string type = req.Form("type");
    const std::string token = req.Form("token");
    // The size limit applies before the identity provider sees the token.
    if (token.empty() || token.size() > TokenSigner::MAX_TOKEN_BYTES) return Code(CODE_BAD_REQUEST);
    // A known provider without support gets 1415, an unknown type 1400.
    if (type == "apple") return Code(CODE_UNSUPPORTED);
    if (type != "google" && type != "facebook") return Code(CODE_BAD_REQUEST);
    auto who = identity_.RedeemProviderToken(type, token);
    if (!who) {
        LOG().warn("Exchange refused: the {} token does not verify or was used before", type);
        return Code(CODE_UNAUTHORIZED);
    }
    std::string name = who->name;
    // A name with no valid length, an empty one or one over 32 UTF-16 units becomes "Player"
    // instead of failing the sign-in. It matters only for a new account, since FindOrCreate leaves
    // an existing one's name alone.
    if (auto units = Utf8Text::Utf16Length(name); !units || *units == 0 || *units > MAX_NICKNAME_UNITS) name = "Player";
    const std::string account = store_.FindOrCreate(type, who->subject, name);
    // Each sign-in opens its own session, so logging out of one leaves the account's others alive.
    const std::string sid = TokenSigner::RandomId(16);
    const std::string jti = TokenSigner::RandomId(16);
    // One clock reading serves both the session's expiry and the first refresh token's "exp", so
    // the two end in the same second.
    const std::int64_t now = Now();
    // The session is stored before the tokens go out, because their later use looks it up by sid.
    store_.AddSession(sid, account, jti, now + options_.refreshTokenLifetimeSec);
    auto reply = Issue(account, sid, jti, now);
    LOG().info("Exchange: {} sign-in for account {}", type, account);
    return reply;
}

HttpExchange::Response AccountRoutes::Refresh(const HttpExchange::Request& req) {
    const std::string token = req.Form("token");
    auto payload = signer_.Verify(token, Now());
    if (!payload || Text(*payload, "token_type") != "refresh" || Text(*payload, "iss") != ISSUER) {
        LOG().warn(REFUSED, "/pub/auth/refresh", payload ? "not a refresh token" : WhyRefused(signer_, token));
        return Code(CODE_UNAUTHORIZED);
    }
    const std::string sid = Text(*payload, "sid");
    // Only a proposal: if a racing request has already rotated the session, the store returns the
    // jti that request set. With token A sent at 100 and again at 102, both replies carry B and
    // the issue time 100.
    const std::string nextJti = TokenSigner::RandomId(16);
    auto rotation = store_.RotateRefreshToken(sid, Text(*payload, "jti"), nextJti, Now(), options_.refreshGraceSec);
    if (!rotation || rotation->accountId != Text(*payload, "sub")) {
        LOG().warn(REFUSED, "/pub/auth/refresh", "spent or revoked");
        return Code(CODE_UNAUTHORIZED);
    }
    // The new refresh token carries the jti the session now expects.
    return Issue(rotation->accountId, sid, rotation->jti, rotation->issuedAtSec);
}

HttpExchange::Response AccountRoutes::Logout(const HttpExchange::Request& req) {
    const std::string token = req.Form("token");
    auto payload = signer_.Verify(token, Now());
    if (!payload || Text(*payload, "token_type") != "refresh" || Text(*payload, "iss") != ISSUER) {
        LOG().warn(REFUSED, "/pub/auth/logout", payload ? "not a refresh token" : WhyRefused(signer_, token));
        return Code(CODE_UNAUTHORIZED);
    }
    // Revoking by sid ends the whole session, access tokens included. The jti is not compared, so
    // a refresh token that has since been replaced can still log out, and a repeated logout also
    // answers 1200.
    store_.RevokeSession(Text(*payload, "sid"));
    return Code(CODE_OK);
}

HttpExchange::Response AccountRoutes::User(const HttpExchange::Request& req, const std::string& action,
                                           const std::string& account) {
    if (action == "getUserData") {
        auto user = UserData(account);
        if (!user) return Code(CODE_UNAUTHORIZED);
        return Reply({{"code", CODE_OK}, {"user_data", *user}});
    }
    if (action == "buyProperty") {
        auto id = ParseInt<std::int16_t>(req.Query("id"), -32768, 32767);
        const std::string type = req.Query("type");
        if (!id || (type != "SKIN" && type != "EYES" && type != "MOUTH" && type != "GLASSES" && type != "HAT"))
            return Code(CODE_BAD_REQUEST);
        // The price and whether the item is for sale come from the server's list; the request only
        // names the item.
        auto item = prices_.Find(type, *id);
        if (!item) return Code(CODE_NOT_FOUND);
        if (!item->buyable) return Code(CODE_NOT_BUYABLE);
        switch (store_.Buy(account, type, *id, item->price)) {
            case AccountStore::BuyResult::OK: return Code(CODE_OK);
            case AccountStore::BuyResult::ALREADY_OWNED: return Code(CODE_ALREADY_OWNED);
            case AccountStore::BuyResult::NOT_ENOUGH_COINS: return Code(CODE_NOT_ENOUGH_COINS);
            case AccountStore::BuyResult::NO_ACCOUNT: return Code(CODE_UNAUTHORIZED);
        }
    }
    if (action == "deleteAccount") {
        // The store removes the sessions along with the account, so its outstanding tokens are
        // refused from the next call on.
        store_.Delete(account);
        LOG().info("Account {} deleted", account);
        return Code(CODE_OK);
    }
    if (action == "changeConsent") {
        const std::string value = req.Query("consentValue");
        // Only these exact spellings count; "true" gets 1400 instead of being read as a withdrawal
        // of consent.
        if (value != "True" && value != "False") return Code(CODE_BAD_REQUEST);
        store_.SetConsent(account, value == "True");
        return Code(CODE_OK);
    }
    if (action == "startGame") {
        const std::string mode = req.Query("gameMode");
        if (mode != "ARENA" && mode != "TEAM2") return Code(CODE_BAD_REQUEST);
        if (!ParseInt<std::int32_t>(req.Query("gh"), INT32_MIN, INT32_MAX)) return Code(CODE_BAD_REQUEST);
        const std::string nickname = req.Query("nickname");
        auto units = Utf8Text::Utf16Length(nickname);
        // Unlike at sign-in, an empty nickname passes: it means keeping the stored one, as
        // resolved below.
        if (!units || *units > MAX_NICKNAME_UNITS) return Code(CODE_BAD_REQUEST);
        AccountStore::Look look;
        // Pairs each query key with the field it fills. All five must parse, so an empty value is
        // a bad request, while "0" leaves the slot bare.
        const std::pair<const char*, std::int16_t*> slots[] = {{"skinId", &look.skin},
                                                               {"eyesId", &look.eyes},
                                                               {"mouthId", &look.mouth},
                                                               {"hatId", &look.hat},
                                                               {"glassesId", &look.glasses}};
        for (const auto& [key, out] : slots) {
            auto v = ParseInt<std::int16_t>(req.Query(key), -32768, 32767);
            if (!v) return Code(CODE_BAD_REQUEST);
            *out = *v;
        }
        // Only items the account owns, or free ones, may be worn.
        auto user = store_.UserData(account);
        if (!user) return Code(CODE_UNAUTHORIZED);
        const std::pair<const char*, std::int16_t> worn[] = {
            {"SKIN", look.skin}, {"EYES", look.eyes}, {"MOUTH", look.mouth}, {"HAT", look.hat}, {"GLASSES", look.glasses}};
        for (const auto& [type, id] : worn) {
            // 0 means nothing worn, so there is nothing to own.
            if (id == 0) continue;
            auto item = prices_.Find(type, id);
            bool owned = false;
            // The store writes property ids as text, hence the conversion; comparing the number
            // itself would not match.
            for (const auto& p : (*user)["propertyList"]) owned = owned || (p["type"] == type && p["id"] == std::to_string(id));
            // An item missing from the price list passes only if owned; a listed one that is not
            // owned passes only at price 0.
            if (!owned && !(item && item->price == 0)) return Code(CODE_NOT_BUYABLE);
        }
        const std::string name = nickname.empty() ? Text(*user, "nickname") : nickname;
        // Saved after all the checks, so a refused request leaves the nickname and look as they
        // were.
        store_.SetPlayer(account, name, look);
        const std::string url = gameUrlFor_(mode, req.localAddress);
        LOG().info("User startGame {} for account {} -> {}", mode, account, url);
        return Reply({{"code", CODE_OK}, {"server_url", url}});
    }
    return Code(CODE_NOT_FOUND);
}

}  // namespace zq::server
