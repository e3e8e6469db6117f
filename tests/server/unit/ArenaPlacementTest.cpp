// The gateway places each round into an arena of its mode with room, opens another when all
// are full and closes an extra one that stayed empty.
#include "server/PracticeServer.h"
#include "tests/server/support/TestClient.h"
#include "tests/server/support/WireDecoder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <thread>

namespace zq::test {
namespace {

using namespace std::chrono_literals;

TEST(ArenaPlacement, FillsAnArenaThenOpensAnotherAndClosesItWhenEmpty) {
    server::PracticeServerOptions o;
    o.bots = 1;
    o.frameIntervalMs = 20;
    o.playersPerArena = 2;
    o.emptyArenaCloseSec = 1;
    o.logLevel = "warn";
    server::PracticeServer srv(o);
    srv.Start();
    const std::string base = "ws://127.0.0.1:" + std::to_string(srv.GamePort());
    auto place = [&](const char* mode) {
        auto r =
            TestClient::HttpGet("127.0.0.1", srv.GatewayPort(), std::string("/pub/guest/action/startGame?gh=0&gameMode=") + mode);
        const std::string url = nlohmann::json::parse(r.body).value("server_url", "");
        return url.rfind(base, 0) == 0 ? url.substr(base.size()) : url;
    };
    auto players = [&](const std::string& arena) {
        const std::string page = TestClient::HttpGet("127.0.0.1", srv.MetricsPort(), "/metrics").body;
        const std::string sample = "\nzelquin_players{arena=\"" + arena + "\",";
        const auto at = page.find(sample);
        if (at == std::string::npos) return -1;
        return std::stoi(page.substr(page.find("} ", at) + 2));
    };
    std::vector<std::unique_ptr<TestClient>> clients;
    auto play = [&](const std::string& path) {
        TestClient::Options c;
        c.port = srv.GamePort();
        c.path = path;
        clients.push_back(std::make_unique<TestClient>(c));
        clients.back()->Send(GuestHello(u"Placed", 0));
        // The game params come first.
        for (int i = 0; i < 20; ++i)
            if (auto m = clients.back()->Receive(100ms); m && !m->empty() && (*m)[0] == 0) return true;
        return false;
    };

    EXPECT_EQ(place("ARENA"), "/arena");
    EXPECT_EQ(place("ARENA"), "/arena");
    EXPECT_EQ(place("ARENA"), "/arena/2") << "held seats count as taken";
    EXPECT_EQ(place("TEAM2"), "/team2") << "each mode has arenas of its own";
    ASSERT_TRUE(play("/arena"));
    ASSERT_TRUE(play("/arena"));
    ASSERT_TRUE(play("/arena/2"));
    EXPECT_EQ(place("ARENA"), "/arena/2") << "the fullest arena with room";
    ASSERT_TRUE(play("/arena/2"));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(players("/arena"), 2);
    EXPECT_EQ(players("/arena/2"), 2);
    EXPECT_EQ(players("/team2"), 0);

    // Its players gone, the extra arena closes after a while; the first of each mode stays.
    clients.pop_back();
    clients.pop_back();
    std::this_thread::sleep_for(1600ms);
    EXPECT_EQ(players("/arena/2"), -1);
    EXPECT_EQ(players("/arena"), 2);
    EXPECT_EQ(players("/team2"), 0);
    // An address handed out before it closed still leads into a game of its mode.
    EXPECT_TRUE(play("/arena/2"));
    EXPECT_EQ(place("ARENA"), "/arena/2");
}

}  // namespace
}  // namespace zq::test
