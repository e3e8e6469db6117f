// The practice server over real sockets: resources, gateway, and the game protocol.
#include "server/GameSocketServer.h"
#include "server/PracticeServer.h"
#include "server/WormBody.h"
#include "tests/server/support/TestClient.h"
#include "tests/server/support/WireDecoder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zq::test {
namespace {

using namespace std::chrono_literals;
using server::PracticeServer;
using server::PracticeServerOptions;

// One server runs for the whole suite while each test opens its own connections. Statistics
// therefore carry over from test to test, and tests must not stop the server.
class LoopbackTest : public ::testing::Test {
protected:
    // Later expectations depend on these options: the frame test expects an interval of 50 ms, and
    // at least 5 worms counted on the scoreboard from 4 bots plus the player.
    static void SetUpTestSuite() {
        PracticeServerOptions o;
        o.bots = 4;
        o.seed = 42;
        o.frameIntervalMs = 50;  // twice the default rate keeps the suite quick
        srv = std::make_unique<PracticeServer>(o);
        srv->Start();
    }
    static void TearDownTestSuite() { srv.reset(); }

    // Reads the port from the running server, so it can be called only after Start().
    static TestClient::Options Game(const std::string& path = "/arena") {
        TestClient::Options o;
        o.port = srv->GamePort();
        o.path = path;
        return o;
    }
    // Receives until a message of `type` arrives; fails the test after `timeout`.
    static std::vector<std::uint8_t> Next(TestClient& c, std::uint8_t type, std::chrono::milliseconds timeout = 3000ms) {
        // Messages of other types that arrive meanwhile are thrown away, so a test can't ask later
        // for something that came before the message it waited for. On a timeout the result is
        // empty and the test goes on, with the failure recorded.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            // Short receives let the loop look at the deadline about every 100 ms even when
            // nothing arrives.
            auto m = c.Receive(100ms);
            if (m && !m->empty() && (*m)[0] == type) return *m;
        }
        ADD_FAILURE() << "no message of type " << int(type);
        return {};
    }
    // Keeps receiving while it waits, so frames already on their way don't stand in front of the
    // close. It returns the state at the end and leaves the verdict to the caller.
    static bool WaitClosed(TestClient& c, std::chrono::milliseconds timeout = 3000ms) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!c.IsClosed() && std::chrono::steady_clock::now() < deadline) c.Receive(50ms);
        return c.IsClosed();
    }

    // Static because the suite-level set-up and tear-down are static functions; inline lets it be
    // defined inside the class.
    static inline std::unique_ptr<PracticeServer> srv;
};

TEST_F(LoopbackTest, ServesTheCatalogueWithTypesAndLengths) {
    auto rev = TestClient::HttpGet("127.0.0.1", srv->ResourcePort(), "/dynamic/assets/revision.json");
    EXPECT_EQ(rev.status, 200);
    EXPECT_EQ(rev.contentType, "application/json");
    int revision = std::stoi(rev.body);
    EXPECT_GT(revision, 0);

    auto reg = TestClient::HttpGet("127.0.0.1", srv->ResourcePort(), "/dynamic/assets/registry.json");
    ASSERT_EQ(reg.status, 200);
    // Compares the announced length with the bytes received, which would expose a body cut short.
    EXPECT_EQ(reg.contentLength, reg.body.size());
    auto doc = nlohmann::json::parse(reg.body);
    EXPECT_EQ(doc["revision"].get<int>(), revision);
    ASSERT_FALSE(doc["textureDict"].empty());
    for (const auto& [id, tex] : doc["textureDict"].items()) {
        // The registry's relativePath is used unchanged as the URL path, so the catalogue and the
        // resource server must agree on it.
        auto png = TestClient::HttpGet("127.0.0.1", srv->ResourcePort(), tex["relativePath"].get<std::string>());
        EXPECT_EQ(png.status, 200) << id;
        EXPECT_EQ(png.contentType, "image/png") << id;
        EXPECT_EQ(png.body.size(), tex["fileSize"].get<std::size_t>()) << id;
        EXPECT_EQ(png.body.substr(1, 3), "PNG") << id;
    }
}

TEST_F(LoopbackTest, UnknownAndEscapingPathsAre404) {
    // Covers directories, a missing file, parent segments both plain and percent-encoded, doubled
    // slashes and a trailing slash. The last two are spelled around registry.json, which does
    // exist, so only the exact path may match.
    for (const char* path : {"/", "/dynamic/assets/", "/dynamic/assets/nothing.json", "/dynamic/assets/../../CMakeCache.txt",
                             "/dynamic/assets/%2e%2e/%2e%2e/CMakeCache.txt", "/../../../../etc/passwd",
                             "/dynamic//assets/registry.json", "/dynamic/assets/registry.json/", "//etc/passwd"}) {
        auto r = TestClient::HttpGet("127.0.0.1", srv->ResourcePort(), path);
        EXPECT_EQ(r.status, 404) << path;
    }
}

TEST_F(LoopbackTest, GatewayHandsOutTheArenaForEachMode) {
    auto arena = TestClient::HttpGet("127.0.0.1", srv->GatewayPort(), "/pub/guest/action/startGame?gameMode=ARENA&gh=0");
    ASSERT_EQ(arena.status, 200);
    auto a = nlohmann::json::parse(arena.body);
    // The outcome is in the JSON code, where 1200 stands for success. It is separate from the HTTP
    // status.
    EXPECT_EQ(a["code"], 1200);
    EXPECT_EQ(a["server_url"], srv->GameUrl("ARENA"));
    auto team = nlohmann::json::parse(
        TestClient::HttpGet("127.0.0.1", srv->GatewayPort(), "/pub/guest/action/startGame?gameMode=TEAM2&gh=-5").body);
    EXPECT_EQ(team["code"], 1200);
    EXPECT_EQ(team["server_url"], srv->GameUrl("TEAM2"));
    // The mode is carried by the URL the client is sent to, so the two modes must not share one.
    EXPECT_NE(team["server_url"], a["server_url"]);
    auto bad = nlohmann::json::parse(
        TestClient::HttpGet("127.0.0.1", srv->GatewayPort(), "/pub/guest/action/startGame?gameMode=SOLO").body);
    // An unknown mode still has to be answered with a JSON body, since the test parses it before
    // it looks at the code.
    EXPECT_NE(bad["code"], 1200);
    auto ping = TestClient::HttpGet("127.0.0.1", srv->GatewayPort(), "/pub/healthCheck/ping");
    EXPECT_EQ(nlohmann::json::parse(ping.body)["code"], 1200);
    EXPECT_EQ(TestClient::HttpGet("127.0.0.1", srv->GatewayPort(), "/pub/nothing").status, 404);
}

TEST_F(LoopbackTest, GuestGetsParamsThenFramesWithItsOwnWorm) {
    TestClient c(Game());
    // The hello has to be the first message on a connection; the parameters, message type 0, come
    // in reply and carry the worm id used below.
    c.Send(GuestHello(u"Bob", 5));
    WireParams p = DecodeParams(Next(c, 0));
    EXPECT_EQ(p.mode, 0);
    EXPECT_GT(p.wormId, 0);
    EXPECT_EQ(p.worldRadius, srv->Options().arenaRadius);
    EXPECT_EQ(p.weightMax, 4000.0f);
    EXPECT_EQ(p.weightSigma, 7000.0f);

    // First frame: no own record; the own worm is created and shown with the right point count.
    WireFrame first = DecodeFrame(Next(c, 1), false, false);
    EXPECT_EQ(first.intervalMs, 50);
    EXPECT_FALSE(first.own);
    // The frame can create other worms too, so the own one is looked up by the id from the
    // parameters.
    auto own = std::find_if(first.createWorms.begin(), first.createWorms.end(), [&](auto& w) { return w.id == p.wormId; });
    ASSERT_NE(own, first.createWorms.end());
    EXPECT_EQ(own->name, u"Bob");
    EXPECT_EQ(own->skin, 5);
    auto shown = std::find_if(first.showWorms.begin(), first.showWorms.end(), [&](auto& w) { return w.id == p.wormId; });
    ASSERT_NE(shown, first.showWorms.end());
    // The number of points sent must be the one that follows from the weight sent with them, so
    // both sides hold a body of the same length.
    EXPECT_EQ(static_cast<int>(shown->points.size()), server::WormBody::PointsForWeight(shown->weight));
    EXPECT_FALSE(first.createPortions.empty());

    // Second frame on: the own move record, with the view multiplier at least once.
    WireFrame second = DecodeFrame(Next(c, 1), false, true);
    ASSERT_TRUE(second.own);
    // The multiplier is optional in the record, so its presence is asserted before it is
    // dereferenced. 12.5 has an exact float value, which allows the equality check.
    ASSERT_TRUE(second.own->viewMultiplier);
    EXPECT_EQ(*second.own->viewMultiplier, 12.5f);

    // Steering turns the worm: after a second of heading +x the head has moved right.
    float x0 = second.own->x;
    for (int i = 0; i < 25; ++i) {
        // Steering is a single byte, and 0 means heading along +x. One send per received frame
        // paces the loop: 25 frames of 50 ms are about 1.25 seconds.
        c.Send({0x00});
        auto f = DecodeFrame(Next(c, 1), false, true);
        // Only the last frame is judged, because the worm may start out facing another way and
        // first has to turn.
        if (i == 24) {
            EXPECT_GT(f.own->x, x0);
        }
    }
    // Scoreboard and minimap arrive every second.
    WireScoreBoard score = DecodeScoreBoard(Next(c, 3), false);
    EXPECT_GE(score.counted, 5);  // 4 bots and this player
    EXPECT_GE(score.place, 1);
    EXPECT_LE(score.players.size(), 10u);
    // Waiting for the scoreboard may already have discarded a minimap. The next one comes within a
    // second, well inside the 3 second timeout.
    EXPECT_EQ(DecodeMiniMap(Next(c, 2)).size(), 5024u);
}

TEST_F(LoopbackTest, TeamArenaSendsTeamsEverywhere) {
    TestClient c(Game("/team2"));
    c.Send(GuestHello(u"Tess", 1));
    WireParams p = DecodeParams(Next(c, 0));
    // The free arena reports mode 0 and the team arena 16. The true passed to the decoders below
    // makes them expect the team data.
    EXPECT_EQ(p.mode, 16);
    WireFrame first = DecodeFrame(Next(c, 1), true, false);
    for (const auto& w : first.createWorms) EXPECT_TRUE(w.team == 1 || w.team == 2) << w.id;
    WireScoreBoard score = DecodeScoreBoard(Next(c, 3), true);
    ASSERT_EQ(score.teams.size(), 2u);
    // The second member is the team's score, and the teams arrive with the higher score first.
    EXPECT_GE(score.teams[0].second, score.teams[1].second);
}

TEST_F(LoopbackTest, UserHelloWithoutAGatewayTokenIsRefused) {
    // A token the gateway did not sign (here the longest the encoder sends) never joins.
    TestClient c(Game());
    // The encoder cuts the 20000 units to 16384, so this message has a valid size and layout.
    c.Send(UserHello(std::u16string(20000, u'x')));
    EXPECT_TRUE(WaitClosed(c));
}

TEST_F(LoopbackTest, BadInputClosesOnlyThatConnection) {
    TestClient watcher(Game());
    watcher.Send(GuestHello(u"Watcher", 0));
    Next(watcher, 0);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> first;
        std::vector<std::uint8_t> second;  // sent after a valid hello when `first` is empty
        bool text = false;
    };
    std::vector<Case> cases = {
        {"not a hello", {0x01, 0x02, 0x03, 0x04, 0x05}, {}},
        {"wrong protocol version", {0x81, 0x0B, 0x55, 0x00, 0x00, 0x00, 0x00}, {}},
        {"unknown hello kind", {0x81, 0x0B, 0x54, 0x07, 0x00, 0x00, 0x00}, {}},
        {"guest name longer than its bytes", {0x81, 0x0B, 0x54, 0x00, 0x00, 0x00, 0x05, 0x00, 0x41}, {}},
        {"oversize hello", std::vector<std::uint8_t>(40000, 0x81), {}},
        {"guest name with a lone surrogate", {0x81, 0x0B, 0x54, 0x00, 0x00, 0x00, 0x02, 0x00, 0x41, 0xD8, 0x00}, {}},
        {"two bytes after the hello", {}, {0x10, 0x20}},
        {"big message after the hello", {}, std::vector<std::uint8_t>(5000, 0)},
        {"text after the hello", {}, {}, true},
    };
    for (const Case& k : cases) {
        TestClient c(Game());
        if (!k.first.empty()) {
            c.Send(k.first);
        } else {
            c.Send(GuestHello(u"Mallory", 0));
            Next(c, 0);
            if (k.text) {
                c.SendText("hello");
            } else {
                c.Send(k.second);
            }
        }
        EXPECT_TRUE(WaitClosed(c)) << k.name;
    }
    // The arena went on for everybody else.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Next(watcher, 1).empty());
    EXPECT_FALSE(watcher.IsClosed());
}

TEST_F(LoopbackTest, SteeringFloodIsReadAtABoundedRate) {
    TestClient c(Game());
    c.Send(GuestHello(u"Flood", 0));
    Next(c, 0);
    // The counter belongs to the shared server and may already hold other tests' messages, so only
    // the difference counts.
    const auto before = srv->Stats().steeringMessages;
    const auto start = std::chrono::steady_clock::now();
    // The mask keeps each byte within the 128 headings, 0 to 127, so the messages are valid and
    // only their rate is unusual.
    for (int i = 0; i < 4000; ++i) c.Send({static_cast<std::uint8_t>(i & 0x7F)});
    std::this_thread::sleep_for(300ms);
    // The time spent sending is included, because the allowance grows during it as well.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto read = srv->Stats().steeringMessages - before;
    // The limit is the burst, plus the rate times the elapsed seconds, plus 10 for messages read
    // between taking the time and reading the counter.
    EXPECT_LE(static_cast<double>(read),
              server::GameSocketServer::STEER_BURST + server::GameSocketServer::STEER_PER_SECOND * seconds + 10);
    EXPECT_GT(srv->Stats().steeringThrottled, 0u);
    // The flooder is slowed, not dropped.
    EXPECT_FALSE(Next(c, 1).empty());
}

TEST_F(LoopbackTest, RefusesWhatIsNotAnArenaUpgrade) {
    // A refused upgrade shows as an exception from the client's constructor.
    EXPECT_THROW(TestClient(Game("/nowhere")), std::runtime_error);
    // 426 is the HTTP status Upgrade Required, the answer to a plain GET on a path that expects a
    // WebSocket.
    EXPECT_EQ(TestClient::PlainGetStatus("127.0.0.1", srv->GamePort(), "/arena"), 426);
}

// Uses its own server, because stopping the shared one would break the other suite. The first
// Stop() comes while a client is still connected, and the second must do nothing harmful.
TEST(PracticeServerLifecycle, StartsOnEphemeralPortsAndStopsTwice) {
    PracticeServerOptions o;
    o.bots = 1;
    o.seed = 3;
    PracticeServer s(o);
    s.Start();
    EXPECT_NE(s.GatewayPort(), 0);
    EXPECT_NE(s.GamePort(), s.ResourcePort());
    EXPECT_EQ(s.GatewayUrl(), "http://127.0.0.1:" + std::to_string(s.GatewayPort()));
    TestClient c([&] {
        TestClient::Options g;
        g.port = s.GamePort();
        return g;
    }());
    c.Send(GuestHello(u"Short", 0));
    EXPECT_TRUE(c.Receive(2000ms));
    s.Stop();
    s.Stop();
    EXPECT_FALSE(s.IsRunning());
}

// With no bots the border is the only thing to die on. The client steers outward from its own
// position: atan2(y, x) is scaled from a full turn to 128 steps, so (0, 5) gives 32, while (0, -5)
// gives -32, which the mask wraps to 96.
TEST(PracticeServerLifecycle, GameOverThenTheServerClosesTheSocket) {
    PracticeServerOptions o;
    o.bots = 0;
    o.seed = 9;
    o.arenaRadius = 10;  // the border is at most a few seconds away
    o.gameOverGraceMs = 300;
    PracticeServer s(o);
    s.Start();
    TestClient::Options g;
    g.port = s.GamePort();
    TestClient c(g);
    c.Send(GuestHello(u"Doomed", 0));
    std::vector<std::uint8_t> params;
    bool over = false, deleted = false;
    std::int16_t id = 0;
    std::size_t frames = 0;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!c.IsClosed() && std::chrono::steady_clock::now() < deadline) {
        auto m = c.Receive(50ms);
        if (!m) continue;
        // Tested before the message is handled, so the game-over message itself passes and
        // whatever follows it fails.
        ASSERT_FALSE(over) << "nothing but the close after game over";
        if ((*m)[0] == 0) id = DecodeParams(*m).wormId;
        if ((*m)[0] == 1) {
            // The first frame has no record for the own worm and later ones do. The decoder must
            // be told which, and the counter does that.
            WireFrame f = DecodeFrame(*m, false, frames++ > 0);
            for (const auto& d : f.deleteWorms) deleted = deleted || d.id == id;
            // Head away from the centre, straight into the border.
            if (f.own) c.Send({static_cast<std::uint8_t>(std::lround(std::atan2(f.own->y, f.own->x) / 6.2831853f * 128) & 0x7F)});
        }
        // Type 5 is the game-over message. Setting the flag last lets this message through the
        // assertion above.
        if ((*m)[0] == 5) over = true;
    }
    EXPECT_TRUE(over);
    EXPECT_TRUE(deleted) << "the own worm's death is in the last frame";
    EXPECT_TRUE(c.IsClosed());
    // 1000 is the WebSocket code for a normal closure, so the server must finish the closing
    // handshake rather than just drop the connection.
    EXPECT_EQ(c.CloseCode(), 1000);
}

TEST(PracticeServerLifecycle, PortInUseThrowsNamingTheServer) {
    PracticeServerOptions o;
    o.bots = 0;
    PracticeServer a(o);
    a.Start();
    struct Case {
        // A pointer to member picks the port option to collide, so one loop serves both servers.
        int PracticeServerOptions::*port;
        int taken;
        const char* server;
    };
    // The ports are read from the first server, which must already be started and has to keep
    // running while the second one tries them.
    for (const Case c : {Case{&PracticeServerOptions::gamePort, a.GamePort(), "game server"},
                         Case{&PracticeServerOptions::gatewayPort, a.GatewayPort(), "gateway"}}) {
        PracticeServerOptions taken = o;
        taken.*c.port = c.taken;
        PracticeServer b(taken);
        try {
            b.Start();
            ADD_FAILURE() << c.server << " started on a port in use";
        } catch (const std::runtime_error& e) {
            // The message must name the server that failed, so that a user with several ports
            // knows which one to change.
            EXPECT_NE(std::string(e.what()).find(c.server), std::string::npos) << e.what();
        }
    }
}

TEST(PracticeServerLifecycle, ArenaRadiiOutsideTheirBoundsThrow) {
    struct Case {
        float radius, maxRadius;
    };
    // The pairs are a start radius and the largest radius allowed: 300 with the default maximum, a
    // start of 5, a maximum below the start, and a maximum of 5000. The game-over test starts with
    // radius 10, so the lower bound lies above 5 and no higher than 10.
    for (const Case c : {Case{300, PracticeServerOptions{}.maxArenaRadius}, Case{5, 250}, Case{40, 5}, Case{40, 5000}}) {
        PracticeServerOptions o;
        o.bots = 0;
        o.arenaRadius = c.radius;
        o.maxArenaRadius = c.maxRadius;
        PracticeServer s(o);
        // The constructor accepts such options; the check is made in Start().
        EXPECT_THROW(s.Start(), std::runtime_error) << c.radius << " up to " << c.maxRadius;
    }
}

TEST(PracticeServerLifecycle, StartGameNamesTheAdvertisedGameAddress) {
    PracticeServerOptions o;
    o.bots = 0;
    o.advertiseGameAddress = "[::1]:8080";
    PracticeServer s(o);
    s.Start();
    auto a = nlohmann::json::parse(
        TestClient::HttpGet("127.0.0.1", s.GatewayPort(), "/pub/guest/action/startGame?gameMode=TEAM2&gh=0").body);
    EXPECT_EQ(a["code"], 1200);
    const std::string url = a["server_url"];
    EXPECT_EQ(url.rfind("ws://[::1]:8080/team2", 0), 0u) << url;
    // The server itself still names its own port.
    EXPECT_NE(s.GameUrl("TEAM2").find(":" + std::to_string(s.GamePort()) + "/"), std::string::npos);

    for (const char* bad : {"127.0.0.1", ":80", "host:0", "host:65536", "host:", "a/b:80", "host:80/x", "user@host:80", "[::1]",
                            "[::1/]:80", "ho st:80"}) {
        EXPECT_FALSE(PracticeServer::GameAddressError(bad).empty()) << bad;
        PracticeServerOptions b;
        b.bots = 0;
        b.advertiseGameAddress = bad;
        PracticeServer refused(b);
        EXPECT_THROW(refused.Start(), std::runtime_error) << bad;
    }
    for (const char* good : {"127.0.0.1:1", "game.example.org:443", "[fe80::1]:65535"})
        EXPECT_EQ(PracticeServer::GameAddressError(good), "") << good;
}

}  // namespace
}  // namespace zq::test
