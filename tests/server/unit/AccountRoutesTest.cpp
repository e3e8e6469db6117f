// The practice gateway's account service on its own (no sockets): tokens that must be refused,
// the development identity provider's checks, and the validation of every account endpoint.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include "server/AccountRoutes.h"
#include "server/HttpExchange.h"
#include "server/Utf8Text.h"
#include "tests/support/TempDir.h"

namespace zq::server {
namespace {

// Runs the account service in memory under a clock the tests set by hand. Calls go straight to the
// handlers, and the helpers walk the whole sign-in: approve at the development provider, redeem
// the code, exchange the provider token for a session. The members are initialized in the order
// they are declared, so the signer has to stand before the identity provider, and all that the
// routes take before the routes. The clock lambdas hold this, so a Gateway must stay where it was
// built: in a copy they would still read the first object's time.
struct Gateway {
    std::int64_t now = 1'800'000'000;
    TokenSigner signer{{}, std::string(40, 'k')};
    AccountStore store{{}};
    IdentityProvider identity{signer, [this] { return now; }};
    // One item for each outcome of a purchase: skin 5 costs 100, skin 6 is free, and hat 9 has a
    // price but is not for sale, so buying it gives 1403.
    PriceList prices = [] {
        PriceList p;
        p.Set("SKIN", 5, {100, true});
        p.Set("SKIN", 6, {0, true});
        p.Set("HAT", 9, {50, false});
        return p;
    }();
    AccountRoutes routes{store,
                         signer,
                         identity,
                         prices,
                         [this] {
                             // The access token lives 60 seconds and the refresh token an hour, so
                             // a test can let the first expire while the second still works.
                             AccountRoutes::Options o;
                             o.accessTokenLifetimeSec = 60;
                             o.refreshTokenLifetimeSec = 3600;
                             o.nowSec = [this] { return now; };
                             return o;
                         }(),
                         [](const std::string& mode, const std::string&) { return "ws://127.0.0.1:1/" + mode; }};

    // Tries the account routes first and the identity provider second; a target neither of them
    // answers becomes a plain 404. An empty bearer leaves the header out altogether, and the
    // sender's address matters only to the test of the cap per address.
    HttpExchange::Response Call(const std::string& method, const std::string& target, const std::string& body = {},
                                const std::string& bearer = {}, const std::string& from = "127.0.0.1") {
        HttpExchange::Request r;
        r.method = method;
        r.target = target;
        r.body = body;
        r.remoteAddress = from;
        if (!bearer.empty()) r.headers["authorization"] = "Bearer " + bearer;
        if (auto a = routes.Handle(r)) return *a;
        if (auto a = identity.Handle(r)) return *a;
        return {404, "text/plain", "none", false, {}};
    }
    // Gives -1 when the JSON has no code. The body must be JSON: the plain text of the 404 above
    // would make parse throw.
    static int Code(const HttpExchange::Response& r) { return nlohmann::json::parse(r.body).value("code", -1); }

    // A provider token as the development provider hands it out after an approved page.
    std::string ProviderToken(const std::string& provider, const std::string& name) {
        // 43 characters is the shortest verifier PKCE allows.
        const std::string verifier(43, 'v');
        unsigned char digest[32];
        unsigned int len = 0;
        EVP_Digest(verifier.data(), verifier.size(), digest, &len, EVP_sha256(), nullptr);
        // The challenge is the raw SHA-256 digest in base64url, not its hex form. The length is
        // passed along because the digest may contain zero bytes; 32 bytes become 43 characters
        // without padding.
        const std::string challenge = TokenSigner::Base64Url(std::string(reinterpret_cast<char*>(digest), len));
        const std::string params =
            "response_type=code&client_id=c&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcallback"
            "&state=s&code_challenge=" +
            challenge + "&code_challenge_method=S256";
        // Posts the decision directly, without loading the page first. The name goes into the form
        // as it is, so a caller must pass it already percent-encoded.
        auto decided = Call("POST", "/dev/oauth/" + provider + "/authorize", params + "&name=" + name + "&decision=approve");
        const std::string location = decided.headers["Location"];
        // Takes what stands between "code=" and "&state": from ...callback?code=XYZ&state=s it
        // cuts XYZ. This relies on the approval having succeeded.
        const std::string code =
            location.substr(location.find("code=") + 5, location.find("&state") - location.find("code=") - 5);
        // The redirect and client must repeat those of the approval, and the verifier is now sent
        // in the clear so that the provider can hash it and compare it with the challenge.
        auto token = Call("POST", "/dev/oauth/" + provider + "/token",
                          "grant_type=authorization_code&code=" + code +
                              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcallback&client_id=c&code_verifier=" + verifier);
        auto j = nlohmann::json::parse(token.body);
        // Google's token arrives as id_token, the other provider's as access_token; a refused
        // redemption gives an empty string.
        return j.value(provider == "google" ? "id_token" : "access_token", "");
    }
    // Returns the gateway's whole reply, with the code and both tokens. Each call fetches a new
    // provider token, since one that has been exchanged is refused the second time.
    nlohmann::json SignIn(const std::string& name = "Ann") {
        auto r = Call("POST", "/pub/auth/exchange", "token=" + ProviderToken("google", name) + "&type=google");
        return nlohmann::json::parse(r.body);
    }
};

// One story on one gateway, so the order counts: the clock only moves forward, and a part that
// ends with a revoked session is followed by a new sign-in.
TEST(AccountRoutes, AuthenticatedCallsRefuseEveryBadToken) {
    Gateway g;
    auto signedIn = g.SignIn();
    ASSERT_EQ(signedIn["code"], 1200);
    const std::string access = signedIn["access_token"], refresh = signedIn["refresh_token"];
    // The untouched token has to work first; otherwise the refusals below would prove nothing
    // about the changes made to it.
    ASSERT_EQ(Gateway::Code(g.Call("GET", "/pub/user/action/getUserData", {}, access)), 1200);

    // Changes the third character from the end and not the last, because two bits of the last one
    // carry no signature data. Choosing between A and B makes sure the character really differs.
    std::string forged = access;
    forged[forged.size() - 3] = forged[forged.size() - 3] == 'A' ? 'B' : 'A';
    // A payload swapped in under the old signature.
    const auto dot1 = access.find('.'), dot2 = access.rfind('.');
    // Access type and a far expiry, so that neither of these can be the reason for the refusal.
    const std::string otherPayload = TokenSigner::Base64Url(R"({"token_type":"access","sub":"x","sid":"y","exp":9999999999})");
    // The first piece keeps its dot and the last piece starts with one, so the result still has
    // three well-formed parts.
    const std::string swapped = access.substr(0, dot1 + 1) + otherPayload + access.substr(dot2);
    struct Case {
        const char* name;
        std::string header;  // full Authorization value; empty: none
    } cases[] = {
        {"no header", ""},
        {"not bearer", "Basic " + access},
        {"forged signature", "Bearer " + forged},
        {"swapped payload", "Bearer " + swapped},
        {"refresh token as access", "Bearer " + refresh},
        {"garbage", "Bearer a.b.c"},
        {"huge", "Bearer " + std::string(10000, 'a')},
    };
    for (const auto& c : cases) {
        // The request is built by hand because Call puts "Bearer " before whatever it is given,
        // and two cases need another header or none.
        HttpExchange::Request r;
        r.method = "GET";
        r.target = "/pub/user/action/getUserData";
        if (!c.header.empty()) r.headers["authorization"] = c.header;
        EXPECT_EQ(Gateway::Code(*g.routes.Handle(r)), 1401) << c.name;
    }
    // Expired: a minute and a second later.
    g.now += 61;
    EXPECT_EQ(Gateway::Code(g.Call("GET", "/pub/user/action/getUserData", {}, access)), 1401);
    // The refresh rotates: the new pair works, the old refresh token is spent and its reuse
    // revokes the session (the fresh access token stops working too).
    auto rotated = nlohmann::json::parse(g.Call("POST", "/pub/auth/refresh", "token=" + refresh).body);
    ASSERT_EQ(rotated["code"], 1200);
    EXPECT_NE(rotated["refresh_token"], refresh);
    const std::string access2 = rotated["access_token"];
    EXPECT_EQ(Gateway::Code(g.Call("GET", "/pub/user/action/getUserData", {}, access2)), 1200);
    // Within the grace the spent token would still be answered with the new pair, so the clock
    // must pass it before a reuse counts as a copy.
    g.now += AccountRoutes::REFRESH_GRACE_SEC + 1;
    EXPECT_EQ(Gateway::Code(g.Call("POST", "/pub/auth/refresh", "token=" + refresh)), 1401);
    EXPECT_EQ(Gateway::Code(g.Call("GET", "/pub/user/action/getUserData", {}, access2)), 1401);
    // Logout revokes a session; deletion removes the account.
    auto again = g.SignIn();
    const std::string access3 = again["access_token"];
    // Logout names the session by its refresh token in the body and needs no bearer. The access
    // token of that session then fails although the clock has not moved.
    EXPECT_EQ(Gateway::Code(g.Call("POST", "/pub/auth/logout", "token=" + again["refresh_token"].get<std::string>())), 1200);
    EXPECT_EQ(Gateway::Code(g.Call("GET", "/pub/user/action/getUserData", {}, access3)), 1401);
    auto third = g.SignIn();
    const std::string access4 = third["access_token"];
    EXPECT_EQ(Gateway::Code(g.Call("GET", "/pub/user/action/deleteAccount", {}, access4)), 1200);
    EXPECT_EQ(Gateway::Code(g.Call("GET", "/pub/user/action/getUserData", {}, access4)), 1401);
    // The refresh token must die with the account, or it could bring back a session for a user who
    // no longer exists.
    EXPECT_EQ(Gateway::Code(g.Call("POST", "/pub/auth/refresh", "token=" + third["refresh_token"].get<std::string>())), 1401);
}

TEST(AccountRoutes, ExchangeChecksTheProviderToken) {
    Gateway g;
    const std::string google = g.ProviderToken("google", "Ann");
    ASSERT_FALSE(google.empty());
    // The rows run from top to bottom and most share one Google token. The refusals before "ok"
    // must not spend it, and the last row shows that the successful exchange does. The SignIn
    // inside the table uses a provider token of its own.
    struct Case {
        const char* name;
        std::string body;
        int code;
    } cases[] = {
        {"facebook token sent as google", "token=" + g.ProviderToken("facebook", "Ann") + "&type=google", 1401},
        {"unknown type", "token=" + google + "&type=myspace", 1400},
        {"apple", "token=" + google + "&type=apple", 1415},
        {"no token", "type=google", 1400},
        {"a gateway token", "token=" + g.SignIn()["access_token"].get<std::string>() + "&type=google", 1401},
        {"ok", "token=" + google + "&type=google", 1200},
        {"the same token again", "token=" + google + "&type=google", 1401},
    };
    for (const auto& c : cases) EXPECT_EQ(Gateway::Code(g.Call("POST", "/pub/auth/exchange", c.body)), c.code) << c.name;
    // The exchange reads its fields from a POST body. The token is already spent here, so 1400 and
    // not 1401 shows that the form of the request is refused before the token is looked at.
    EXPECT_EQ(Gateway::Code(g.Call("GET", "/pub/auth/exchange?token=" + google + "&type=google")), 1400);
    // Provider tokens expire too.
    const std::string unused = g.ProviderToken("facebook", "Bob");
    g.now += IdentityProvider::TOKEN_LIFETIME_SEC + 1;
    EXPECT_EQ(Gateway::Code(g.Call("POST", "/pub/auth/exchange", "token=" + unused + "&type=facebook")), 1401);
}

// Follows the authorization code flow in order: the page, the redirect, the user's decision, and
// then the redemption with each binding of the code broken in turn.
TEST(AccountRoutes, IdentityProviderRedeemsEachCodeOnceWithItsVerifier) {
    Gateway g;
    const std::string verifier(43, 'v');
    unsigned char digest[32];
    unsigned int len = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &len, EVP_sha256(), nullptr);
    const std::string challenge = TokenSigner::Base64Url(std::string(reinterpret_cast<char*>(digest), len));
    const std::string redirect = "http%3A%2F%2F127.0.0.1%3A5%2Fcallback";
    // The state is <s> in encoded form: it would show up as a tag if the page did not escape it,
    // and it must come back encoded in the redirect.
    const std::string params = "response_type=code&client_id=c&redirect_uri=" + redirect +
                               "&state=%3Cs%3E&code_challenge=" + challenge + "&code_challenge_method=S256";
    auto page = g.Call("GET", "/dev/oauth/google/authorize?" + params);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("value=\"&lt;s&gt;\""), std::string::npos);  // reflected values are escaped
    EXPECT_EQ(page.body.find("<s>"), std::string::npos);

    // Only loopback redirects, S256 and sane fields are accepted.
    for (const std::string& bad :
         {std::string("http%3A%2F%2Fevil.example%2Fcb"), std::string("https%3A%2F%2F127.0.0.1%3A5%2F"),
          std::string("http%3A%2F%2F127.0.0.1%3A5%40evil.example%2F"), std::string("http%3A%2F%2F127.0.0.1%2F")}) {
        auto refused = g.Call("GET", "/dev/oauth/google/authorize?response_type=code&client_id=c&redirect_uri=" + bad +
                                         "&state=s&code_challenge=" + challenge + "&code_challenge_method=S256");
        EXPECT_EQ(refused.status, 400) << bad;
    }
    // The method is the last field of params, so cutting there replaces S256 instead of sending
    // the field twice.
    EXPECT_EQ(g.Call("GET", "/dev/oauth/google/authorize?" + params.substr(0, params.find("&code_challenge_method")) +
                                "&code_challenge_method=plain")
                  .status,
              400);

    // A denial is a normal answer to the client: it is redirected with an error and its state,
    // while bad input gets a 400 and no redirect.
    auto denied = g.Call("POST", "/dev/oauth/google/authorize", params + "&decision=deny");
    EXPECT_EQ(denied.status, 302);
    EXPECT_EQ(denied.headers["Location"], "http://127.0.0.1:5/callback?error=access_denied&state=%3Cs%3E");
    EXPECT_EQ(g.Call("POST", "/dev/oauth/google/authorize", params + "&decision=approve&name=%20%20").status, 400);
    // The game's 32-unit limit holds on the page: a longer name is refused with a reason, not
    // renamed by the gateway later.
    auto tooLong = g.Call("POST", "/dev/oauth/google/authorize", params + "&decision=approve&name=" + std::string(33, 'a'));
    EXPECT_EQ(tooLong.status, 400);
    EXPECT_NE(tooLong.body.find("1 to 32 characters"), std::string::npos);
    // Exactly 32 passes where 33 was refused, which pins the limit from both sides.
    EXPECT_EQ(g.Call("POST", "/dev/oauth/google/authorize", params + "&decision=approve&name=" + std::string(32, 'a')).status,
              302);

    // Approves again on each call, because even a failed redemption uses up its code.
    auto code = [&] {
        auto approved = g.Call("POST", "/dev/oauth/google/authorize", params + "&decision=approve&name=Ann");
        const std::string location = approved.headers["Location"];
        return location.substr(location.find("code=") + 5, location.find("&state") - location.find("code=") - 5);
    };
    auto redeem = [&](const std::string& c, const std::string& v, const std::string& r = "http%3A%2F%2F127.0.0.1%3A5%2Fcallback",
                      const std::string& provider = "google") {
        return g.Call("POST", "/dev/oauth/" + provider + "/token",
                      "grant_type=authorization_code&code=" + c + "&redirect_uri=" + r + "&client_id=c&code_verifier=" + v);
    };
    const std::string first = code();
    EXPECT_EQ(redeem(first, std::string(43, 'w')).status, 400);  // wrong verifier...
    EXPECT_EQ(redeem(first, verifier).status, 400);              // ...and the code is gone
    const std::string second = code();
    // Everything is right but the port, 6 in place of 5: the redirect must be the one the code was
    // issued for.
    EXPECT_EQ(redeem(second, verifier, "http%3A%2F%2F127.0.0.1%3A6%2Fcallback").status, 400);
    const std::string third = code();
    // A code issued by one provider is worth nothing at the other.
    EXPECT_EQ(redeem(third, verifier, redirect, "facebook").status, 400);
    const std::string fourth = code();
    // One second past the lifetime, so the code fails even with the right verifier; the clock is
    // then set back for the cases that follow.
    g.now += IdentityProvider::CODE_LIFETIME_SEC + 1;
    EXPECT_EQ(redeem(fourth, verifier).status, 400);
    g.now -= IdentityProvider::CODE_LIFETIME_SEC + 1;
    const std::string fifth = code();
    auto ok = redeem(fifth, verifier);
    EXPECT_EQ(ok.status, 200);
    EXPECT_TRUE(nlohmann::json::parse(ok.body).contains("id_token"));
    EXPECT_EQ(redeem(fifth, verifier).status, 400);  // single use
}

// All rows act on one account, in order. The second purchase of skin 5 gives 1409 because the
// first succeeded, and a game with skin 5 starts because it is now owned, while skin 9 is not and
// gives 1403.
TEST(AccountRoutes, EndpointsValidateTheirInput) {
    Gateway g;
    const std::string access = g.SignIn()["access_token"];
    // 1400 marks malformed input: a type in the wrong case, trailing letters after a number, a
    // missing field, or a number that is too large, such as 70000, which does not fit in 16 bits,
    // or a gh that does not fit in 32.
    struct Case {
        const char* target;
        int code;
    } cases[] = {
        {"/pub/user/action/buyProperty?id=5&type=SKIN", 1200},
        {"/pub/user/action/buyProperty?id=5&type=SKIN", 1409},
        {"/pub/user/action/buyProperty?id=6&type=SKIN", 1200},
        {"/pub/user/action/buyProperty?id=9&type=HAT", 1403},
        {"/pub/user/action/buyProperty?id=77&type=SKIN", 1404},
        {"/pub/user/action/buyProperty?id=5&type=skin", 1400},
        {"/pub/user/action/buyProperty?id=70000&type=SKIN", 1400},
        {"/pub/user/action/buyProperty?id=5x&type=SKIN", 1400},
        {"/pub/user/action/buyProperty?type=SKIN", 1400},
        {"/pub/user/action/changeConsent?consentValue=true", 1400},
        {"/pub/user/action/changeConsent?consentValue=True", 1200},
        {"/pub/user/action/startGame?gameMode=ARENA&gh=0&nickname=Ann&skinId=5&eyesId=0&mouthId=0&hatId=0&glassesId=0", 1200},
        {"/pub/user/action/startGame?gameMode=ARENA&gh=0&nickname=Ann&skinId=9&eyesId=0&mouthId=0&hatId=0&glassesId=0", 1403},
        {"/pub/user/action/startGame?gameMode=FFA&gh=0&nickname=Ann&skinId=0&eyesId=0&mouthId=0&hatId=0&glassesId=0", 1400},
        {"/pub/user/action/startGame?gameMode=ARENA&gh=99999999999&nickname=A&skinId=0&eyesId=0&mouthId=0&hatId=0&glassesId=0",
         1400},
        {"/pub/user/action/startGame?gameMode=ARENA&gh=0&nickname=%01&skinId=0&eyesId=0&mouthId=0&hatId=0&glassesId=0", 1400},
        {"/pub/user/action/startGame?gameMode=ARENA&gh=0&nickname=%FF&skinId=0&eyesId=0&mouthId=0&hatId=0&glassesId=0", 1400},
        {"/pub/user/action/"
         "startGame?gameMode=ARENA&gh=0&nickname=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA&skinId=0&eyesId=0&mouthId=0&hatId=0&glassesId="
         "0",
         1400},
        {"/pub/user/action/startGame?gameMode=ARENA&gh=0&nickname=A", 1400},
        {"/pub/user/action/nothing", 1404},
    };
    for (const auto& c : cases) EXPECT_EQ(Gateway::Code(g.Call("GET", c.target, {}, access)), c.code) << c.target;
    auto user = nlohmann::json::parse(g.Call("GET", "/pub/user/action/getUserData", {}, access).body)["user_data"];
    // Only skin 5 cost anything: skin 6 was free, and the refused purchases must not have charged
    // the account.
    EXPECT_EQ(user["coins"], AccountStore::START_COINS - 100);
    EXPECT_EQ(user["isConsentGiven"], true);
    // Set by the one game that was accepted. The refused ones after it asked for skin 0 and must
    // not have overwritten it.
    EXPECT_EQ(user["skinId"], 5);
    EXPECT_EQ(user["propertyList"].size(), 2u);
    auto leaders = nlohmann::json::parse(g.Call("GET", "/pub/leaders").body);
    EXPECT_EQ(leaders["code"], 1200);
    EXPECT_EQ(leaders["byHighScore"].size(), 1u);
    // Rounds feed the statistics and the level.
    const std::string id = user["userId"];
    // The four numbers are score, kills, head shots and seconds survived, as the checks below read
    // them back.
    EXPECT_GT(g.store.RecordRound(id, {3000, 2, 1, 95}), 0);
    auto after = *g.store.UserData(id);
    EXPECT_EQ(after["sessionsPlayed"], 1);
    EXPECT_EQ(after["highScore"], 3000);
    EXPECT_EQ(after["kills"], 2);
    EXPECT_EQ(after["headShots"], 1);
    EXPECT_EQ(after["bestSurvivalTimeSec"], 95);
    // Level 2 starts at 50 experience, so the round must have earned at least that much.
    EXPECT_GE(after["level"].get<int>(), 2);
}

// The token spent by the latest rotation may be repeated during the grace and gets the same pair.
// A token older than that, or one repeated after the grace, revokes the session.
TEST(AccountRoutes, ARefreshThatRacedGetsTheSamePairAndReuseStillRevokes) {
    Gateway g;
    const std::string r0 = g.SignIn()["refresh_token"];
    auto refresh = [&](const std::string& token) {
        return nlohmann::json::parse(g.Call("POST", "/pub/auth/refresh", "token=" + token).body);
    };
    auto p1 = refresh(r0);
    ASSERT_EQ(p1["code"], 1200);
    // The loser of a race, at once and a little later, gets the winner's pair.
    for (int late : {0, 2}) {
        // The clock moves by 0 and then by 2 seconds, both within the grace. Equal tokens at the
        // later time show that the retry does not start another rotation.
        g.now += late;
        auto again = refresh(r0);
        ASSERT_EQ(again["code"], 1200) << late;
        EXPECT_EQ(again["access_token"], p1["access_token"]) << late;
        EXPECT_EQ(again["refresh_token"], p1["refresh_token"]) << late;
    }
    EXPECT_EQ(Gateway::Code(g.Call("GET", "/pub/user/action/getUserData", {}, p1["access_token"])), 1200);
    // This second rotation puts r0 two steps back. The clock has not moved since r0 was last
    // accepted, so its refusal below comes from its age in rotations and not from the grace
    // running out.
    auto p2 = refresh(p1["refresh_token"]);
    ASSERT_EQ(p2["code"], 1200);
    EXPECT_NE(p2["refresh_token"], p1["refresh_token"]);
    // Two rotations back is no race: the session is revoked.
    EXPECT_EQ(refresh(r0)["code"], 1401);
    EXPECT_EQ(Gateway::Code(g.Call("GET", "/pub/user/action/getUserData", {}, p2["access_token"])), 1401);

    // After the grace a spent token is a copy.
    const std::string s0 = g.SignIn()["refresh_token"];
    auto q1 = refresh(s0);
    ASSERT_EQ(q1["code"], 1200);
    g.now += AccountRoutes::REFRESH_GRACE_SEC + 1;
    EXPECT_EQ(refresh(s0)["code"], 1401);
    // q1 holds the newest refresh token, but the reuse of s0 ended the whole session, so it is
    // refused as well.
    EXPECT_EQ(refresh(q1["refresh_token"])["code"], 1401);
}

TEST(AccountRoutes, SignaturesHaveOneSpelling) {
    // Unused bits at the end must be zero. QQ is 010000 010000, which is the byte 01000001 ("A")
    // and four zero bits; in QR the rest is 0001, so it is refused. Padding, a single character
    // and the + of ordinary base64 are refused too, while empty text decodes to no bytes.
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {{"QQ", "A"},          {"QR", std::nullopt},   {"QUE", "AA"},       {"QUF", std::nullopt},
                 {"QUFB", "AAA"},      {"QQ==", std::nullopt}, {"Q", std::nullopt}, {"", ""},
                 {"Q+E", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(TokenSigner::FromBase64Url(c.text), c.bytes) << c.text;

    Gateway g;
    const std::string access = g.SignIn()["access_token"];
    ASSERT_EQ(Gateway::Code(g.Call("GET", "/pub/user/action/getUserData", {}, access)), 1200);
    // The last character of a 32-byte signature carries two unused bits: four spellings, one valid.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const auto last = alphabet.find(access.back());
    int accepted = 0;
    for (std::size_t low = 0; low < 4; ++low) {
        std::string spelling = access;
        // Clears the two low bits of the character's index and tries 0 to 3 in their place. If the
        // signature ended in E (index 4), the spellings would end in E, F, G and H, and only E
        // leaves the unused bits zero.
        spelling.back() = alphabet[(last & ~std::size_t{3}) | low];
        accepted += Gateway::Code(g.Call("GET", "/pub/user/action/getUserData", {}, spelling)) == 1200;
    }
    EXPECT_EQ(accepted, 1);
}

// The clock stands still throughout, so a code that fails at the end was pushed out by newer
// grants and did not expire.
TEST(AccountRoutes, SignInGrantsAreCappedPerAddress) {
    Gateway g;
    const std::string verifier(43, 'v');
    unsigned char digest[32];
    unsigned int len = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &len, EVP_sha256(), nullptr);
    const std::string params =
        "response_type=code&client_id=c&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcb&state=s"
        "&code_challenge=" +
        TokenSigner::Base64Url(std::string(reinterpret_cast<char*>(digest), len)) +
        "&code_challenge_method=S256&decision=approve&name=Ann";
    // Returns an empty string when the redirect carries no code, so that a refused approval can be
    // told from a granted one.
    auto approve = [&](const std::string& from) {
        auto r = g.Call("POST", "/dev/oauth/google/authorize", params, {}, from);
        const std::string location = r.headers["Location"];
        const auto at = location.find("code=");
        return at == std::string::npos ? std::string() : location.substr(at + 5, location.find("&state") - at - 5);
    };
    auto redeem = [&](const std::string& code) {
        return g
            .Call("POST", "/dev/oauth/google/token",
                  "grant_type=authorization_code&code=" + code +
                      "&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcb&client_id=c&code_verifier=" + verifier)
            .status;
    };
    // A flood from one address (and its neighbours in one /64) only pushes out its own grants.
    const std::string first = approve("10.0.0.1");
    std::string last;
    // Alternates between the IPv4 address and its IPv6-mapped form, which must count as one
    // address; otherwise a sender could double its share by switching.
    for (int i = 0; i < 1100; ++i) last = approve(i % 2 ? "10.0.0.1" : "::ffff:10.0.0.1");
    const std::string v6First = approve("2001:db8::1");
    // These addresses differ only in their last group and so share a /64. Forty newer grants are
    // enough to push out v6First, so the cap is at most 40.
    for (int i = 0; i < 40; ++i) approve("2001:db8::" + std::to_string(i + 2));
    const std::string other = approve("10.0.0.2");
    ASSERT_FALSE(other.empty());
    // The newest grant of the flooded address and the one from elsewhere still work; only the
    // oldest of each flooded group are gone.
    EXPECT_EQ(redeem(other), 200);
    EXPECT_EQ(redeem(last), 200);
    EXPECT_EQ(redeem(first), 400);
    EXPECT_EQ(redeem(v6First), 400);
}

TEST(AccountRoutes, TextMustBeStrictUtf8AtEveryEntry) {
    Gateway g;
    const std::string access = g.SignIn()["access_token"];
    // The nickname is pasted into the query unchanged, so it must be percent-encoded already.
    auto startGame = [&](const std::string& nickname) {
        return Gateway::Code(g.Call("GET",
                                    "/pub/user/action/startGame?gameMode=ARENA&gh=0&nickname=" + nickname +
                                        "&skinId=0&eyesId=0&mouthId=0&hatId=0&glassesId=0",
                                    {}, access));
    };
    // The number of U+FFFD follows how far the bytes could have begun a character. E0 can't be
    // followed by 80, so E0 80 80 gives three, but E2 82 is a proper start cut short and gives
    // one.
    struct Case {
        const char* what;
        const char* encoded;  // as the query carries it
        const char* raw;
        const char* repaired;  // each ill-formed part as U+FFFD
    } bad[] = {
        {"overlong NUL", "%C0%80", "\xC0\x80", "\uFFFD\uFFFD"},
        {"overlong three bytes", "%E0%80%80", "\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "%ED%A0%80", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "%F4%90%80%80", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lone continuation", "a%80", "a\x80", "a\uFFFD"},
        {"truncated", "%E2%82", "\xE2\x82", "\uFFFD"},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(startGame(c.encoded), 1400) << c.what;
        EXPECT_FALSE(Utf8Text::IsValid(std::string(c.raw))) << c.what;
        EXPECT_EQ(Utf8Text::Repair(c.raw), c.repaired) << c.what;
        // The development provider refuses such a name with a page, not a server error.
        auto approved = g.Call("POST", "/dev/oauth/google/authorize",
                               "response_type=code&client_id=c&redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcb&state=s"
                               "&code_challenge=" +
                                   std::string(43, 'c') + "&code_challenge_method=S256&decision=approve&name=" + c.encoded);
        EXPECT_EQ(approved.status, 400) << c.what;
    }
    EXPECT_EQ(startGame("Zo%C3%AB%F0%9F%98%80"), 1200);
    EXPECT_EQ(Utf8Text::Repair("Zo\xC3\xAB\xF0\x9F\x98\x80"), "Zo\xC3\xAB\xF0\x9F\x98\x80");
    // Counted in UTF-16 units: Z, o and ë take one each and the emoji a surrogate pair, which
    // makes 5.
    EXPECT_EQ(Utf8Text::Utf16Length("Zo\xC3\xAB\xF0\x9F\x98\x80"), 5u);
    EXPECT_EQ(Gateway::Code(g.Call("GET", "/pub/user/action/getUserData", {}, access)), 1200);
    // A high surrogate alone is invalid; followed by its low half, as in the next check, it is a
    // character.
    EXPECT_FALSE(Utf8Text::IsValid(std::u16string(u"a\xD800")));
    EXPECT_TRUE(Utf8Text::IsValid(std::u16string(u"a\xD83D\xDE00")));
}

TEST(AccountRoutes, StoredNamesThatAreNotUtf8AreRepairedAtStartUp) {
    test::TempDir dir;
    std::string id;
    {
        // The inner scope destroys this store before the directory is opened again, so the second
        // store can only know what was written to disk.
        AccountStore store(dir.path());
        id = store.FindOrCreate("google", "s", "Ann\xED\xA0\x80");
        // The literal is split because a hex escape takes every hex digit that follows: "\x80b"
        // would be read as one escape.
        store.SetPlayer(id,
                        "Bo\xC0\x80"
                        "b",
                        {});
        // The JSON library throws when it dumps invalid UTF-8, which proves that the bad bytes
        // were really stored and that the repair happens on reopening.
        EXPECT_THROW(store.UserData(id)->dump(), nlohmann::json::exception);
    }
    AccountStore reopened(dir.path());
    auto user = reopened.UserData(id);
    ASSERT_TRUE(user);
    EXPECT_EQ((*user)["nickname"], "Bo\uFFFD\uFFFDb");
    EXPECT_EQ((*user)["username"], "Ann\uFFFD\uFFFD\uFFFD");
    EXPECT_NO_THROW(user->dump());
}

TEST(AccountRoutes, LeadersAreBuiltAtMostOnceASecond) {
    Gateway g;
    auto rows = [&] { return nlohmann::json::parse(g.Call("GET", "/pub/leaders").body)["byHighScore"].size(); };
    // This call also builds the empty list that the next check expects to get again within the
    // same second.
    EXPECT_EQ(rows(), 0u);
    g.SignIn("Ann");
    EXPECT_EQ(rows(), 0u);
    // One second is enough for the list to be rebuilt, and Ann, who was there all along, now
    // appears.
    g.now += 1;
    EXPECT_EQ(rows(), 1u);
}

TEST(AccountRoutes, LevelsFromExperience) {
    // Level n takes 50 times n experience: 149 is the 50 of level 1 plus 99 of the 100 of level 2,
    // and one more reaches level 3 with nothing on it. Negative experience counts as none.
    struct Case {
        std::int64_t exp;
        std::int32_t level, on, next;
    } cases[] = {{0, 1, 0, 50}, {49, 1, 49, 50}, {50, 2, 0, 100}, {149, 2, 99, 100}, {150, 3, 0, 150}, {-5, 1, 0, 50}};
    for (const auto& c : cases) {
        std::int32_t level, on, next;
        AccountStore::LevelOf(c.exp, level, on, next);
        EXPECT_EQ(level, c.level) << c.exp;
        EXPECT_EQ(on, c.on) << c.exp;
        EXPECT_EQ(next, c.next) << c.exp;
    }
}

}  // namespace
}  // namespace zq::server
