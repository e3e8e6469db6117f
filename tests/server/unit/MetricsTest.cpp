// The operator's page: counters and gauges in the Prometheus text format on a port of its own.
#include "server/PracticeServer.h"
#include "tests/server/support/TestClient.h"
#include "tests/server/support/WireDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace zq::test {
namespace {

using namespace std::chrono_literals;

// Traffic is sent first and the page is read once afterwards, so the request, refusal and player
// checks can name exact totals for this server. They search the raw page text instead of parsing
// it.
TEST(Metrics, CountRequestsRefusalsTicksAndPlayersPerArena) {
    server::PracticeServerOptions o;
    o.bots = 2;
    o.frameIntervalMs = 20;
    o.logLevel = "warn";
    server::PracticeServer srv(o);
    srv.Start();
    ASSERT_EQ(srv.MetricsUrl().rfind("http://127.0.0.1:", 0), 0u) << srv.MetricsUrl();
    EXPECT_NE(srv.MetricsPort(), srv.GatewayPort());

    // The two startGame calls differ in their query alone and are expected under one route with a
    // count of 2, so the query is no part of the label. The unknown path is expected as "other",
    // not under its own name.
    EXPECT_EQ(TestClient::HttpGet("127.0.0.1", srv.GatewayPort(), "/pub/guest/action/startGame?gameMode=ARENA&gh=0").status, 200);
    TestClient::HttpGet("127.0.0.1", srv.GatewayPort(), "/pub/guest/action/startGame?gameMode=FFA&gh=0");
    TestClient::HttpGet("127.0.0.1", srv.GatewayPort(), "/pub/user/action/getUserData");
    TestClient::HttpGet("127.0.0.1", srv.GatewayPort(), "/no/such/path/x1");
    TestClient::Options game;
    game.port = srv.GamePort();
    game.path = "/team2";
    TestClient player(game);
    player.Send(GuestHello(u"Metrics", 0));
    // Gives the join and some ticks time to happen before the page is read: the checks below need
    // one player in /team2 and a tick count above 0.
    for (int i = 0; i < 10; ++i) player.Receive(100ms);

    auto page = TestClient::HttpGet("127.0.0.1", srv.MetricsPort(), "/metrics");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType.rfind("text/plain; version=0.0.4", 0), 0u);
    const std::string& m = page.body;
    // The newline in front makes a sample start its line, and the one behind makes its value end
    // there, so a count of 20 does not pass for 2.
    for (const char* line : {
             "\nzelquin_http_requests_total{server=\"gateway\",route=\"/pub/guest/action/startGame\",status=\"200\"} 2\n",
             "\nzelquin_http_requests_total{server=\"gateway\",route=\"other\",status=\"404\"} 1\n",
             "\nzelquin_gateway_refusals_total{code=\"1400\"} 1\n",
             "\nzelquin_gateway_refusals_total{code=\"1401\"} 1\n",
             "\nzelquin_players{arena=\"/team2\",mode=\"TEAM2\"} 1\n",
             "\nzelquin_players{arena=\"/arena\",mode=\"ARENA\"} 0\n",
             "\nzelquin_accounts 0\n",
             "\nzelquin_purchases_total 0\n",
             "# TYPE zelquin_tick_duration_seconds histogram\n",
         })
        EXPECT_NE(m.find(line), std::string::npos) << line << "\n" << m;
    // Counters that only grow, and a histogram whose last bucket holds every tick.
    for (const char* name : {"zelquin_ticks_total ", "zelquin_tick_duration_seconds_count ", "zelquin_frames_sent_total{",
                             "zelquin_bytes_sent_total{", "zelquin_arena_ticks_total{arena=\"/team2\",mode=\"TEAM2\"} ",
                             "zelquin_arena_late_ticks_total{arena=\"/arena\",mode=\"ARENA\"} "})
        EXPECT_NE(m.find(std::string("\n") + name), std::string::npos) << name;
    // The sample must be on the page. stoull reads the digits right after it and stops at the
    // line's end.
    auto value = [&](const std::string& sample) { return std::stoull(m.substr(m.find(sample) + sample.size())); };
    const auto ticks = value("\nzelquin_ticks_total ");
    // Buckets are cumulative, so +Inf counts every observation; equality with the tick counter
    // means one observation per tick.
    const auto inf = value("\nzelquin_tick_duration_seconds_bucket{le=\"+Inf\"} ");
    EXPECT_GT(ticks, 0u);
    EXPECT_EQ(inf, ticks);
    EXPECT_EQ(TestClient::HttpGet("127.0.0.1", srv.MetricsPort(), "/other").status, 404);
}

}  // namespace
}  // namespace zq::test
