#include <gtest/gtest.h>

#include <optional>

#include "account/GatewayBridgeManager.h"
#include "common/Loopback.h"
#include "server/PracticeServer.h"

namespace zq {
namespace {

// Which callback a call ended in, and with what.
struct Outcome {
    int calls = 0;
    std::optional<std::string> error;
    std::optional<std::int32_t> fail;
    std::optional<JsonResult::StartGameResult> success;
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
    server::PracticeServerOptions o;
    o.bots = 0;
    server::PracticeServer practice(o);
    practice.Start();
    test::LoopHarness h;
    GatewayBridgeManager gateway(h.scheduler, h.client, practice.GatewayUrl());

    int pings = 0;
    std::string pingError;
    gateway.Pub_HealthCheck_Ping([&](const std::string& e) { pingError = e; }, [&] { ++pings; });
    Outcome start;
    gateway.Pub_Guest_Action_StartGame(GameMode::TEAM2, 0, start.OnError(), start.OnFail(), start.OnSuccess());
    ASSERT_TRUE(h.RunUntil([&] { return pings + !pingError.empty() > 0 && start.calls > 0; }));
    h.RunFrames(5);
    EXPECT_EQ(pings, 1) << pingError;
    ASSERT_EQ(start.calls, 1);
    ASSERT_TRUE(start.success) << start.error.value_or("") << start.fail.value_or(0);
    EXPECT_EQ(start.success->code, 1200);
    EXPECT_EQ(start.success->server_url.rfind("ws://127.0.0.1:", 0), 0u) << start.success->server_url;
}

TEST(GatewayBridgeManagerTest, RepliesEndInExactlyOneCallback) {
    test::RawHttpServer raw;
    test::LoopHarness h;
    GatewayBridgeManager gateway(h.scheduler, h.client, raw.BaseUrl());
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<std::string> error;
        std::optional<std::int32_t> fail;
        bool success;
    } cases[] = {
        {"ok", 200, R"({"code":1200,"server_url":"ws://x/arena","extra":[1]})", {}, {}, true},
        {"restricted", 200, R"({"code":1460})", {}, 1460, false},
        {"no code", 200, "{}", {}, 0, false},
        {"status 500 whatever the body", 500, R"({"code":1200})", std::string("HTTP/1.1 500"), {}, false},
        {"empty body", 200, "", std::string(), {}, false},
        {"not json", 200, "<html>", std::string(), {}, false},
        {"json null", 200, "null", std::string(), {}, false},
        {"wrong type", 200, R"({"code":"1200"})", std::string(), {}, false},
        {"case differs", 200, R"({"CODE":1200})", {}, 0, false},  // gateway keys bind exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        raw.Set("/pub/guest/action/startGame", {c.status, c.body, "application/json"});
        Outcome out;
        gateway.Pub_Guest_Action_StartGame(GameMode::ARENA, -5, out.OnError(), out.OnFail(), out.OnSuccess());
        ASSERT_TRUE(h.RunUntil([&] { return out.calls > 0; }));
        h.RunFrames(3);
        EXPECT_EQ(out.calls, 1);
        EXPECT_EQ(out.error, c.error);
        EXPECT_EQ(out.fail, c.fail);
        EXPECT_EQ(out.success.has_value(), c.success);
    }
    EXPECT_EQ(raw.LastRequest("/pub/guest/action/startGame").rfind("GET /pub/guest/action/startGame?gameMode=ARENA&gh=-5 ", 0),
              0u);
}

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
    EXPECT_EQ(errors, std::vector<std::string>{"Error 1500"});
}

}  // namespace
}  // namespace zq
