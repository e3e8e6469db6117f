// The engine plays a whole round against the practice server: hello, steering, every message
// type, game over, the delayed close.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/bot/TraceWriter.h"
#include "runtime/FrameLoop.h"
#include "runtime/Json.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/Texture.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/Scheduler.h"
#include "tests/support/PracticeServerFixture.h"
#include "tests/support/RunUntil.h"

namespace zq {
namespace {

// The engine on a virtual clock of 50 ms frames: its own delays (the close five seconds after
// game over) come after so many frames, not after wall time that a loaded machine stretches.
struct Round {
    // Configures the server before it starts the members below, then wires the engine in the body.
    // The scene holds plain addresses of the clock, scheduler and minimap, so those must outlive
    // the engine, which the order of the members ensures.
    explicit Round(float arenaRadius)
        : server([&](server::PracticeServerOptions& o) {
              o.bots = 4;
              o.arenaRadius = arenaRadius;
              o.seed = 7;
          }) {
        Engine::Scene scene;
        scene.clock = &clock;
        scene.scheduler = &scheduler;
        scene.miniMapTexture = &miniMap;
        engine = std::make_unique<Engine>(scene);
        processor = std::make_unique<MessageProcessor>(*engine);
        // The engine gets a raw pointer and the processor was built on a reference to the engine.
        // Round owns both, so they have to be created and kept together.
        engine->SetMessageProcessor(processor.get());
        // The callback captures this, so a Round has to stay at the address where it was built.
        // The second test keeps its Round on the heap for that reason too: the unique_ptr can move
        // without moving the object.
        step = loop.Add(FrameStage::Update, [this] { engine->Update(); });
    }
    // The server's frames come in real time: a short real pause between frames lets them arrive.
    ::testing::AssertionResult RunUntil(std::string_view what, const std::function<bool()>& done) {
        // A frame advances the virtual clock by 50 ms but pauses for 8 ms of real time. The
        // five-second close therefore takes 5 / 0.05 = 100 frames, or roughly 0.8 s of real
        // pauses.
        return test::RunUntil(loop, what, done, {.pause = std::chrono::milliseconds(8)});
    }

    // Members are built in this order and destroyed in reverse. The loop needs the clock and the
    // scheduler needs the loop; at the end the update registration goes first, then the processor,
    // then the engine it refers to.
    test::PracticeServerFixture server;
    VirtualFrameClock clock{0.05};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    Texture miniMap{80, 80};
    std::unique_ptr<Engine> engine;
    std::unique_ptr<MessageProcessor> processor;
    FrameLoop::Registration step;
};

TEST(EngineRound, PlaysAgainstThePracticeServerUntilGameOver) {
    Round r(20.0f);
    Engine& engine = *r.engine;
    int started = 0, ended = 0, errors = 0, asked = 0;
    std::set<int> types;
    int incomplete = 0;
    std::vector<std::string> trace;
    r.processor->SetOnMessageDecoded([&](int type, bool complete) {
        types.insert(type);
        incomplete += !complete;
        trace.push_back(TraceWriter::Line(engine, *r.processor, &r.miniMap, type, complete, true));
    });
    engine.SetOnGameStarted([&] { ++started; });
    engine.SetOnGameEnded([&](float d) {
        ++ended;
        EXPECT_GT(d, 0.0f);
    });
    engine.SetOnConnectionError([&] { ++errors; });
    // Straight for the border, accelerating.
    engine.SetOnControlDataRequested([&](const std::function<void(WormStep)>& send) {
        ++asked;
        send({0.3f, true});
    });

    ASSERT_TRUE(engine.Prepare());
    engine.ConnectAsGuest(r.server.GameUrl("ARENA"), u"probe", 2);
    ASSERT_TRUE(engine.HasSocket());
    ASSERT_TRUE(r.RunUntil("the round to start", [&] { return engine.GetState() == Engine::State::STATE_ONLINE; }));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(engine.GetWormThis().GetConfig().name, u"probe");
    EXPECT_EQ(engine.GetWormThis().GetConfig().skin, 2);
    // The arena is at least the size asked for; it widens for its population.
    EXPECT_GE(engine.GetGameParams().worldRadius, 20.0f);

    ASSERT_TRUE(r.RunUntil("game over", [&] { return ended > 0; }));
    ASSERT_EQ(ended, 1) << "no game over";
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_COMPLETION);
    EXPECT_GT(asked, 5);
    EXPECT_EQ(engine.GetLastSentControlDataByte(), Engine::EncodeControlData({0.3f, true}));
    EXPECT_FALSE(engine.GetWormThis().alive);
    EXPECT_TRUE(types.count(MessageProcessor::SET_GAME_PARAMS));
    EXPECT_TRUE(types.count(MessageProcessor::FRAME));
    EXPECT_TRUE(types.count(MessageProcessor::GAME_OVER));
    EXPECT_EQ(incomplete, 0);
    EXPECT_FALSE(engine.GetPortionsDict().empty());

    // Every trace line is one JSON object with the fields of its type.
    int frames = 0, visibleOwn = 0;
    for (const std::string& line : trace) {
        Json j = Json::Parse(line);
        std::string type = j.Get("type").AsString();
        EXPECT_TRUE(j.Get("complete").AsBool());
        EXPECT_TRUE(j.Get("state").IsString());
        if (type == "params") {
            EXPECT_EQ(j.Get("gameMode").AsString(), "ARENA");
            EXPECT_EQ(j.Get("worldRadius").AsFloat(), engine.GetGameParams().worldRadius);
        } else if (type == "frame") {
            EXPECT_EQ(j.Get("frame").AsInt32(), frames++);
            Json own = j.Get("own");
            EXPECT_EQ(own.Get("head").Size(), 2u);
            visibleOwn += own.Get("visible").AsBool();
            EXPECT_EQ(j.Get("portionList").Size(), static_cast<std::size_t>(j.Get("portions").AsInt32()));
            std::int32_t last = -40000;
            j.Get("worms").ForEachElement([&](const Json& w) {
                EXPECT_GT(w.Get("id").AsInt32(), last);  // sorted by id
                last = w.Get("id").AsInt32();
            });
        } else if (type == "minimap") {
            ASSERT_EQ(j.Get("rows").Size(), 80u);
            EXPECT_EQ(j.Get("rows").At(0).AsString().size(), 80u);
            EXPECT_EQ(j.Get("rows").At(40).AsString().find('.'), std::string::npos);  // the disc spans row 40
        } else if (type == "scoreboard") {
            EXPECT_TRUE(j.Get("players").IsArray());
        }
    }
    EXPECT_GT(frames, 5);
    EXPECT_GT(visibleOwn, 0);

    // Five seconds later the engine closes quietly.
    ASSERT_TRUE(r.RunUntil("the delayed close", [&] { return engine.GetState() == Engine::State::STATE_IDLE; }));
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_IDLE);
    EXPECT_FALSE(engine.HasSocket());
    EXPECT_EQ(errors, 0);

    // The engine is ready for another round on the same objects.
    ASSERT_TRUE(engine.Prepare());
    engine.ConnectAsGuest(r.server.GameUrl("TEAM2"), u"again", 1);
    ASSERT_TRUE(r.RunUntil("the second round to start", [&] { return engine.GetState() == Engine::State::STATE_ONLINE; }));
    EXPECT_EQ(engine.GetGameParams().gameMode, GameMode::TEAM2);
    EXPECT_EQ(started, 2);
    // The engine names the spawn-grace feature, so the practice server lists the grace, and the
    // worm is drawn half-transparent while it lasts.
    auto inGrace = [&] {
        const auto& a = engine.GetWormThis().GetAbilities();
        auto it = a.find(Ability::SPAWN_GRACE_TYPE);
        return it != a.end() && it->second.enabled;
    };
    EXPECT_TRUE(r.RunUntil("the worm drawn half-transparent in its spawn grace",
                           [&] { return inGrace() && engine.GetWormThis().GetDrawnOpacity() <= 0.5f + 1e-4f; }));
    EXPECT_TRUE(r.RunUntil("a scoreboard and a minimap", [&] {
        return types.count(MessageProcessor::UPDATE_SCORE_BOARD) && types.count(MessageProcessor::UPDATE_MINI_MAP);
    }));
    EXPECT_TRUE(types.count(MessageProcessor::UPDATE_SCORE_BOARD));
    EXPECT_TRUE(types.count(MessageProcessor::UPDATE_MINI_MAP));
    EXPECT_GT(engine.GetWormThisRankOf(), 0);
    EXPECT_EQ(incomplete, 0);
}

// The server is stopped only once the round is online, so the loss hits a running game rather than
// the handshake. The engine must report it once, drop to idle without a socket, and keep a text
// describing the error.
TEST(EngineRound, ServerGoingAwayIsAConnectionError) {
    auto r = std::make_unique<Round>(60.0f);
    Engine& engine = *r->engine;
    int errors = 0;
    engine.SetOnConnectionError([&] { ++errors; });
    engine.Prepare();
    engine.ConnectAsGuest(r->server.GameUrl(), u"x", 0);
    ASSERT_TRUE(r->RunUntil("the round to start", [&] { return engine.GetState() == Engine::State::STATE_ONLINE; }));
    r->server.Stop();
    EXPECT_TRUE(r->RunUntil("the connection error", [&] { return errors > 0; }));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_IDLE);
    EXPECT_FALSE(engine.HasSocket());
    EXPECT_FALSE(engine.GetLastConnectionErrorText().empty());
}

}  // namespace
}  // namespace zq
