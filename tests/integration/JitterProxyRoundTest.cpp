// A round played through the delaying proxy: the gateway names the proxy, the engine connects
// through it, every frame arrives once and in order although each was held back on its own, and
// leaving closes the connection through it.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "runtime/VirtualFrameClock.h"
#include "tests/server/support/TestClient.h"
#include "tests/support/EngineRig.h"
#include "tests/support/JitterProxy.h"
#include "tests/support/PracticeServerFixture.h"
#include "tests/support/RunUntil.h"

namespace zq {
namespace {

TEST(JitterProxyRound, EngineGetsEveryFrameInOrderThroughTheProxy) {
    // Short frames and a wide spread: a frame's own delay often ends before its predecessor's,
    // which must not let it through first.
    test::JitterProxy proxy({.delay = std::chrono::milliseconds(60), .spread = std::chrono::milliseconds(55), .seed = 3});
    test::PracticeServerFixture server([&](server::PracticeServerOptions& o) {
        o.bots = 3;
        o.arenaRadius = 30.0f;
        o.frameIntervalMs = 20;
        o.advertiseGameAddress = proxy.Address();
    });
    proxy.SetUpstream("127.0.0.1", server->GamePort());

    const auto answer = nlohmann::json::parse(
        test::TestClient::HttpGet("127.0.0.1", server->GatewayPort(), "/pub/guest/action/startGame?gameMode=ARENA&gh=0").body);
    const std::string url = answer.value("server_url", "");
    ASSERT_EQ(url.rfind("ws://" + proxy.Address() + "/", 0), 0u) << url;

    VirtualFrameClock clock{1.0 / 60};
    test::EngineRig rig{clock};
    FrameLoop& loop = rig.loop;
    Engine& engine = rig.engine;
    MessageProcessor& processor = rig.processor;
    auto step = loop.Add(FrameStage::Update, [&] { engine.Update(); });
    std::vector<std::int64_t> frames;
    processor.SetOnMessageDecoded([&](int type, bool) {
        if (type == MessageProcessor::FRAME) frames.push_back(engine.GetServerFrameSequential());
    });
    int errors = 0;
    engine.SetOnConnectionError([&] { ++errors; });
    engine.SetOnControlDataRequested([](const std::function<void(WormStep)>& send) { send({0.1f, false}); });

    ASSERT_TRUE(engine.Prepare());
    engine.ConnectAsGuest(url, u"lagged", 1);
    ASSERT_TRUE(test::RunUntil(loop, "60 frames through the proxy", [&] { return frames.size() >= 60; },
                               {.pause = std::chrono::milliseconds(4)}));
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_ONLINE);
    EXPECT_TRUE(engine.GetWormThis().IsVisible());
    for (std::size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i], static_cast<std::int64_t>(i)) << "frame " << i;
    EXPECT_EQ(errors, 0);

    const test::JitterProxy::Stats s = proxy.GetStats();
    EXPECT_EQ(s.connections, 1u);
    EXPECT_GT(s.messagesDelayed, frames.size());  // the handshake answer and the params besides the frames
    EXPECT_GT(s.bytesForwarded, 0u);              // the hello and the steering went the other way
    EXPECT_GT(server->Stats().steeringMessages, 0u);

    // Leaving closes the connection on both sides of the proxy, which then lets it go.
    engine.Leave();
    EXPECT_TRUE(test::RunUntil(loop, "the proxy to let the connection go", [&] { return proxy.GetStats().connectionsOpen == 0; },
                               {.pause = std::chrono::milliseconds(4)}));
}

}  // namespace
}  // namespace zq
