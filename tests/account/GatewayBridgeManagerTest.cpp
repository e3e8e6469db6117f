/*
 * Runs gateway calls over local HTTP and checks two things: which callback a reply ends in, and
 * the exact request that went out. A call only starts the exchange; its callbacks are seen once
 * the harness loop runs, so the tests start a call, run frames until something arrives, then
 * assert. After the first callback most tests run a few more frames, so that a second one for the
 * same call would still be counted. One test talks to the practice server, the others to a raw
 * server whose replies are set per path.
 */
#include <gtest/gtest.h>

#include <optional>

#include "account/GatewayBridgeManager.h"
#include "assets/WormLookDescriptor.h"
#include "common/Loopback.h"
#include "server/PracticeServer.h"
#include "tests/support/PracticeServerFixture.h"

namespace zq {
namespace {

// Which callback a call ended in, and with what.
struct Outcome {
    // Shared by the three callbacks, so a call that reports both an error and a success shows up
    // as 2, even though each optional on its own looks right.
    int calls = 0;
    std::optional<std::string> error;
    std::optional<std::int32_t> fail;
    std::optional<JsonResult::StartGameResult> success;
    // The returned lambdas capture this, so the Outcome has to stay in place and alive until the
    // call has reported; copying it would leave the callbacks writing to the original.
    GatewayBridgeManager::OnError OnError() {
        return [this](const std::string& e) {
            ++calls;
            error = e;
        };
    }
    GatewayBridgeManager::OnFail OnFail() {
        return [this](std::int32_t c) {
            ++calls;
            fail = c;
        };
    }
    GatewayBridgeManager::OnSuccess<JsonResult::StartGameResult> OnSuccess() {
        return [this](const JsonResult::StartGameResult& r) {
            ++calls;
            success = r;
        };
    }
};

TEST(GatewayBridgeManagerTest, GuestCallsAgainstThePracticeGateway) {
    test::PracticeServerFixture practice;
    test::LoopHarness h;
    GatewayBridgeManager gateway(h.scheduler, h.client, practice.GatewayUrl());

    int pings = 0;
    std::string pingError;
    gateway.Pub_HealthCheck_Ping([&](const std::string& e) { pingError = e; }, [&] { ++pings; });
    Outcome start;
    gateway.Pub_Guest_Action_StartGame(GameMode::TEAM2, 0, start.OnError(), start.OnFail(), start.OnSuccess());
    // The ping half reads as (pings + (error text present ? 1 : 0)) > 0, so a failed ping ends the
    // wait too: 0 + 1 > 0. Without that, a failure would run into the wait limit and hide its
    // message.
    ASSERT_TRUE(h.RunUntil([&] { return pings + !pingError.empty() > 0 && start.calls > 0; }));
    h.RunFrames(5);
    EXPECT_EQ(pings, 1) << pingError;
    ASSERT_EQ(start.calls, 1);
    // Must stop the test here, since the next lines dereference success. On failure the message
    // prints whichever of the error text or the fail code was set.
    ASSERT_TRUE(start.success) << start.error.value_or("") << start.fail.value_or(0);
    EXPECT_EQ(start.success->code, 1200);
    // rfind with position 0 can match only at the start, so this is a prefix test: the port and
    // whatever follows it are left open.
    EXPECT_EQ(start.success->server_url.rfind("ws://127.0.0.1:", 0), 0u) << start.success->server_url;
}

TEST(GatewayBridgeManagerTest, RepliesEndInExactlyOneCallback) {
    test::RawHttpServer raw;
    test::LoopHarness h;
    GatewayBridgeManager gateway(h.scheduler, h.client, raw.BaseUrl());
    // The HTTP status is judged before the body: a 500 is an error even when its body carries
    // 1200. With status 200 a readable object goes by its code, where 1200 is success and 1460
    // goes to onFail. An absent code counts as 0 and so also ends in onFail, not in onError.
    struct Case {
        const char* name;
        int status;
        std::string body;
        // Expected start of the error text; empty means onError must not run.
        std::optional<std::string> error;
        // Expected code, compared exactly. A present 0 differs from an empty optional, which is
        // how "no code" is told apart from onFail not running.
        std::optional<std::int32_t> fail;
        bool success;
    } cases[] = {
        {"ok", 200, R"({"code":1200,"server_url":"ws://x/arena","extra":[1]})", {}, {}, true},
        {"restricted", 200, R"({"code":1460})", {}, 1460, false},
        {"no code", 200, "{}", {}, 0, false},
        {"status 500 whatever the body", 500, R"({"code":1200})", std::string("HTTP/1.1 500"), {}, false},
        {"empty body", 200, "", std::string("empty reply from the gateway (HTTP 200)"), {}, false},
        {"not json", 200, "<html>", std::string("unreadable reply from the gateway (HTTP 200): "), {}, false},
        {"json null",
         200,
         "null",
         std::string("unreadable reply from the gateway (HTTP 200): reply is not a JSON object but null"),
         {},
         false},
        {"wrong type", 200, R"({"code":"1200"})", std::string("unreadable reply from the gateway (HTTP 200): code: "), {}, false},
        {"case differs", 200, R"({"CODE":1200})", {}, 0, false},  // gateway keys bind exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the reply of the previous case on the same path, so it has to come before the
        // call is started.
        raw.Set("/pub/guest/action/startGame", {c.status, c.body, "application/json"});
        Outcome out;
        gateway.Pub_Guest_Action_StartGame(GameMode::ARENA, -5, out.OnError(), out.OnFail(), out.OnSuccess());
        ASSERT_TRUE(h.RunUntil([&] { return out.calls > 0; }));
        h.RunFrames(3);
        EXPECT_EQ(out.calls, 1);
        // An error names its cause; the parser's own wording after the prefix is not pinned.
        ASSERT_EQ(out.error.has_value(), c.error.has_value());
        // The assertion above has made sure both optionals agree, so out.error holds a value
        // whenever c.error does.
        if (c.error) {
            EXPECT_EQ(out.error->rfind(*c.error, 0), 0u) << *out.error;
        }
        EXPECT_EQ(out.fail, c.fail);
        EXPECT_EQ(out.success.has_value(), c.success);
    }
    // The space closing the prefix marks the end of the request target, so an additional query
    // parameter would fail the check. It also shows that a negative gh keeps its sign.
    EXPECT_EQ(raw.LastRequest("/pub/guest/action/startGame").rfind("GET /pub/guest/action/startGame?gameMode=ARENA&gh=-5 ", 0),
              0u);
}

// Ping takes no onFail callback, so a reply with a code other than success has to travel through
// onError as text: 1500 becomes "Error 1500".
TEST(GatewayBridgeManagerTest, PingRefusalIsAnErrorWithTheCode) {
    test::RawHttpServer raw;
    raw.Set("/pub/healthCheck/ping", {200, R"({"code":1500})", "application/json"});
    test::LoopHarness h;
    GatewayBridgeManager gateway(h.scheduler, h.client, raw.BaseUrl());
    std::vector<std::string> errors;
    int ok = 0;
    gateway.Pub_HealthCheck_Ping([&](const std::string& e) { errors.push_back(e); }, [&] { ++ok; });
    ASSERT_TRUE(h.RunUntil([&] { return !errors.empty() || ok > 0; }));
    h.RunFrames(3);
    EXPECT_EQ(ok, 0);
    // Comparing the whole vector checks the text and the count at once; a repeated error would
    // make it longer than one entry.
    EXPECT_EQ(errors, std::vector<std::string>{"Error 1500"});
}

// What each call puts on the wire: method, path, query, form and the bearer header.
TEST(GatewayBridgeManagerTest, EveryCallSendsItsExactRequest) {
    test::RawHttpServer raw;
    test::LoopHarness h;
    GatewayBridgeManager gateway(h.scheduler, h.client, raw.BaseUrl());
    const std::string ok = R"({"code":1200})";
    for (const char* path :
         {"/pub/auth/exchange", "/pub/auth/refresh", "/pub/user/action/getUserData", "/pub/user/action/buyProperty",
          "/pub/user/action/deleteAccount", "/pub/user/action/startGame", "/pub/user/action/changeConsent", "/pub/leaders"})
        raw.Set(path, {200, ok, "application/json"});
    // Counts a finished call whichever way it ended, because this test is about the requests and
    // not about how the replies are read.
    int done = 0;
    auto onError = [&](const std::string&) { ++done; };
    auto onFail = [&](std::int32_t) { ++done; };
    // Generic, so the same lambda fits the different result types of the calls below.
    auto any = [&](const auto&) { ++done; };
    // All calls are started before the loop runs. They may overlap because each uses a path of its
    // own, and the requests are looked up by path afterwards.
    gateway.Pub_Auth_Exchange("prov.tok.en", "google", onError, onFail, any);
    gateway.Pub_Auth_Refresh("re.fr.esh", onError, onFail, any);
    gateway.Pub_User_Action_GetUserData("acc", onError, onFail, any);
    gateway.Pub_User_Action_BuyProperty("acc", 12, PropertyType::GLASSES, onError, onFail, any);
    gateway.Pub_User_Action_DeleteAccount("acc", onError, onFail, any);
    // The five look numbers reach the query in the order skin, eyes, mouth, hat, glasses, so 3, 0,
    // 1, 2, 0 gives skinId=3 and hatId=2. Zeros are sent, not dropped, and the space in the
    // nickname becomes a plus sign.
    gateway.Pub_User_Action_StartGame("acc", GameMode::TEAM2, -5, "Ann B", WormLookDescriptor(3, 0, 1, 2, 0), onError, onFail,
                                      any);
    gateway.Pub_User_Action_ChangeConsent("acc", false, onError, onFail, any);
    gateway.Pub_Leaders(onError, onFail, any);
    // One callback for each of the eight calls above; a call added there needs this number raised
    // and a reply registered for its path.
    ASSERT_TRUE(h.RunUntil([&] { return done == 8; }));
    struct Case {
        const char* path;
        // Ends in " HTTP" so that nothing can follow the expected path and query unnoticed.
        std::string requestLine;
        std::string body;  // expected form body; empty: none
        // False demands that the header is absent, so a token sent along with a public call fails
        // too.
        bool bearer;
    } cases[] = {
        {"/pub/auth/exchange", "POST /pub/auth/exchange HTTP", "token=prov.tok.en&type=google", false},
        {"/pub/auth/refresh", "POST /pub/auth/refresh HTTP", "token=re.fr.esh", false},
        {"/pub/user/action/getUserData", "GET /pub/user/action/getUserData HTTP", "", true},
        {"/pub/user/action/buyProperty", "GET /pub/user/action/buyProperty?id=12&type=GLASSES HTTP", "", true},
        {"/pub/user/action/deleteAccount", "GET /pub/user/action/deleteAccount HTTP", "", true},
        {"/pub/user/action/startGame",
         "GET /pub/user/action/startGame?gameMode=TEAM2&gh=-5&nickname=Ann+B&skinId=3&eyesId=0&mouthId=1&hatId=2&glassesId=0 "
         "HTTP",
         "", true},
        {"/pub/user/action/changeConsent", "GET /pub/user/action/changeConsent?consentValue=False HTTP", "", true},
        {"/pub/leaders", "GET /pub/leaders HTTP", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string request = raw.LastRequest(c.path);
        EXPECT_EQ(request.rfind(c.requestLine, 0), 0u) << request;
        EXPECT_EQ(request.find("Authorization: Bearer acc\r\n") != std::string::npos, c.bearer) << request;
        if (!c.body.empty()) {
            EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
            // The form body comes last in the request, so its tail must equal the expected text.
            EXPECT_EQ(request.substr(request.size() - c.body.size()), c.body);
        }
    }
}

// Replies are hostile: wrong types, huge lists and odd shapes end in onError, never a crash.
TEST(GatewayBridgeManagerTest, HostileUserDataEndsInOneError) {
    test::RawHttpServer raw;
    test::LoopHarness h;
    GatewayBridgeManager gateway(h.scheduler, h.client, raw.BaseUrl());
    std::string bigList = R"({"code":1200,"user_data":{"propertyList":[)";
    // The first entry gets no leading comma, which keeps the JSON valid. The entries have the same
    // shape as the one in the accepted record, so this case is about the length of the list.
    for (int i = 0; i < 70000; ++i) bigList += std::string(i ? "," : "") + R"({"id":"1","type":"SKIN"})";
    bigList += "]}}";
    struct Case {
        const char* name;
        std::string body;
        // Whether onSuccess runs. A missing user_data is accepted, while a present one of the
        // wrong type is not. The range cases lie outside signed limits: 40000 is above 32767, and
        // 4294967296 is 2 to the power of 32.
        bool success;
    } cases[] = {
        {"full record", R"({"code":1200,"user_data":{"userId":"u1","coins":9007199254740993,"skinId":-3,
            "regDate":{"year":2026,"month":12,"day":24},"propertyList":[{"id":"7","type":"HAT"}],"unknown":{}}})",
         true},
        {"absent user_data", R"({"code":1200})", true},
        {"coins as text", R"({"code":1200,"user_data":{"coins":"12"}})", false},
        {"skin id out of 16 bits", R"({"code":1200,"user_data":{"skinId":40000}})", false},
        {"level out of 32 bits", R"({"code":1200,"user_data":{"level":4294967296}})", false},
        {"user_data an array", R"({"code":1200,"user_data":[]})", false},
        {"propertyList an object", R"({"code":1200,"user_data":{"propertyList":{}}})", false},
        {"property id a number", R"({"code":1200,"user_data":{"propertyList":[{"id":7}]}})", false},
        {"too many properties", bigList, false},
        {"regDate a string", R"({"code":1200,"user_data":{"regDate":"2026-12-24"}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        raw.Set("/pub/user/action/getUserData", {200, c.body, "application/json"});
        int calls = 0;
        // Set by onSuccess alone, while calls counts all three callbacks; together they show that
        // a rejected record produced one report and no result.
        std::optional<JsonResult::UserDataResult> got;
        gateway.Pub_User_Action_GetUserData(
            "acc", [&](const std::string&) { ++calls; }, [&](std::int32_t) { ++calls; },
            [&](const JsonResult::UserDataResult& r) {
                ++calls;
                got = r;
            });
        ASSERT_TRUE(h.RunUntil([&] { return calls > 0; }));
        h.RunFrames(2);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got.has_value(), c.success);
    }
}

}  // namespace
}  // namespace zq
