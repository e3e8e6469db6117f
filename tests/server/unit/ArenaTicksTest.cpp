// Arenas tick side by side: one arena held in its tick holds neither another arena's frames
// nor the gateway.
#include "server/PracticeServer.h"
#include "tests/server/support/TestClient.h"
#include "tests/server/support/WireDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

namespace zq::test {
namespace {

using namespace std::chrono_literals;

TEST(ArenaTicks, AnArenaHeldInItsTickDelaysNeitherAnotherArenaNorTheGateway) {
    // The first /arena tick after `hold` is set waits until `release` is fulfilled.
    std::mutex mutex;
    bool hold = false;
    std::promise<void> held, release;
    std::shared_future<void> released = release.get_future().share();
    server::PracticeServerOptions o;
    o.bots = 2;
    o.frameIntervalMs = 20;
    o.tickThreads = 2;  // as on a 2-core machine
    o.logLevel = "warn";
    o.beforeArenaTick = [&](const std::string& path) {
        if (path != "/arena") return;
        {
            std::lock_guard lock(mutex);
            if (!hold) return;
            hold = false;
        }
        held.set_value();
        released.wait();
    };
    server::PracticeServer srv(o);
    srv.Start();
    struct Release {
        std::promise<void>& p;
        ~Release() { p.set_value(); }  // before the server stops, whatever the test's outcome
    };
    Release releaseAtEnd{release};

    TestClient::Options c;
    c.port = srv.GamePort();
    c.path = "/team2";
    TestClient team(c);
    team.Send(GuestHello(u"Other", 0));
    ASSERT_TRUE(team.Receive(3000ms)) << "game params";
    {
        std::lock_guard lock(mutex);
        hold = true;
    }
    ASSERT_EQ(held.get_future().wait_for(10s), std::future_status::ready) << "the arena never ticked";

    // With /arena stuck in its tick, /team2 goes on with frame after frame and the gateway answers.
    int messages = 0;
    while (messages < 10 && team.Receive(10s)) ++messages;
    ASSERT_EQ(messages, 10) << "the other arena stopped ticking";
    const auto start = TestClient::HttpGet("127.0.0.1", srv.GatewayPort(), "/pub/guest/action/startGame?gh=0&gameMode=TEAM2");
    EXPECT_EQ(start.status, 200);
    EXPECT_NE(TestClient::HttpGet("127.0.0.1", srv.MetricsPort(), "/metrics").body.find("zelquin_players{arena=\"/team2\""),
              std::string::npos);
}

}  // namespace
}  // namespace zq::test
