// A round played against the practice server is recorded through the engine's tap, then
// replayed into a fresh engine on the demo's clock: after every message the replayed world is
// the live one, and two picture exports of the demo are identical.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/bot/TraceWriter.h"
#include "app/zelquin/ReplayCommand.h"
#include "demo/Demo.h"
#include "demo/DemoClock.h"
#include "demo/DemoPlayer.h"
#include "demo/DemoRecorder.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/Texture.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "tests/support/EngineRig.h"
#include "tests/support/PracticeServerFixture.h"
#include "tests/support/RunUntil.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

// The decoded world plus what only exact frame times reproduce: the server-frame timeline and
// the own worm's interpolated head.
std::string State(const Engine& engine, const MessageProcessor& processor, const Texture& miniMap, int type, bool complete) {
    char tail[160];
    const Vector2 head = engine.GetWormThis().GetHeadPosition();
    std::snprintf(tail, sizeof tail, " lerp=%.9g past=%.9g last=%.9g head=%.9g,%.9g steer=%d", engine.GetServerFrameLerpTimeSec(),
                  engine.GetServerFramePastTimeSec(), engine.GetServerFrameLastTimeSec(), head.x, head.y,
                  engine.GetLastSentControlDataByte());
    return TraceWriter::Line(engine, processor, &miniMap, type, complete, true) + tail;
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(DemoRound, ReplayedWorldEqualsTheLiveOneAfterEveryMessage) {
    test::TempDir dir;
    std::vector<std::string> live;
    std::filesystem::path file;
    std::int16_t ownId = -1;
    std::int64_t liveScore = 0;
    {
        test::PracticeServerFixture server([](server::PracticeServerOptions& o) {
            o.bots = 4;
            o.arenaRadius = 20.0f;
            o.seed = 11;
        });
        VirtualFrameClock clock{0.05};
        DemoRecorder recorder(clock, {dir / "demos", 20, "9.9.9", "99"});
        test::EngineRig rig{clock, &recorder};
        FrameLoop& loop = rig.loop;
        Engine& engine = rig.engine;
        MessageProcessor& processor = rig.processor;
        processor.SetOnMessageDecoded([&](int type, bool complete) {
            if (recorder.IsRecording()) live.push_back(State(engine, processor, rig.miniMap, type, complete));
        });
        int ended = 0;
        engine.SetOnGameStarted([&] { recorder.OnRoundStarted(); });
        engine.SetOnGameEnded([&](float d) {
            ++ended;
            recorder.OnRoundEnded(static_cast<std::int32_t>(engine.GetWormThis().GetScore()), engine.GetWormThisRank(),
                                  engine.GetWormThisRankOf(), d);
        });
        // Weaving towards the border at speed: a short round with a change of steering each half second.
        engine.SetOnControlDataRequested([&](const std::function<void(WormStep)>& send) {
            send({0.3f + 0.3f * static_cast<float>(static_cast<int>(clock.TimeSec() * 2.0f) % 2), true});
        });
        auto step = loop.Add(FrameStage::Update, [&] {
            recorder.OnFrame();
            engine.Update();
        });
        recorder.BeginRound("ARENA", "probe", 7);
        ASSERT_TRUE(engine.Prepare());
        engine.ConnectAsGuest(server.GameUrl("ARENA"), u"probe", 2);
        ASSERT_TRUE(test::RunUntil(loop, "game over", [&] { return ended > 0; }, {.pause = std::chrono::milliseconds(8)}));
        loop.RunFrames(20);  // a second of the world after the end
        ownId = engine.GetGameParams().wormThisId;
        liveScore = static_cast<std::int64_t>(engine.GetWormThis().GetScore());
        recorder.EndRound();
        file = recorder.LastFile();
    }
    ASSERT_GT(live.size(), 20u);

    const Demo demo = Demo::Load(file);
    ASSERT_TRUE(demo.IsPlayable()) << demo.Error();
    EXPECT_EQ(demo.StopNote(), "");
    EXPECT_EQ(demo.Header().ownWormId, ownId);
    EXPECT_EQ(demo.Header().gameMode, "ARENA");
    EXPECT_EQ(demo.Header().nickname, "probe");
    EXPECT_EQ(demo.Header().clientVersion, "9.9.9");
    EXPECT_TRUE(demo.GetSummary().ended);
    EXPECT_EQ(demo.GetSummary().score, liveScore);
    EXPECT_GT(demo.GetSummary().sent, 3);
    // Only steering bytes are recorded as sent: never the hello with the player's name or token.
    for (const Demo::Record& r : demo.Records()) {
        if (r.kind == Demo::Record::Kind::Sent) {
            EXPECT_EQ(r.size, 1u);
        }
    }

    std::vector<std::string> replayed;
    {
        DemoClock clock;
        test::EngineRig rig{clock};
        FrameLoop& loop = rig.loop;
        Engine& engine = rig.engine;
        MessageProcessor& processor = rig.processor;
        processor.SetOnMessageDecoded(
            [&](int type, bool complete) { replayed.push_back(State(engine, processor, rig.miniMap, type, complete)); });
        DemoPlayer player(demo, engine, processor, clock);
        auto step = loop.Add(FrameStage::Update, [&] {
            player.Feed();
            engine.Update();
        });
        ASSERT_TRUE(player.Start());
        while (player.PrepareFrame()) loop.RunFrame();
        EXPECT_EQ(engine.GetState(), Engine::State::STATE_COMPLETION);
    }
    ASSERT_EQ(replayed.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) ASSERT_EQ(replayed[i], live[i]) << "message " << i;

    // Two exports of the demo: the same pictures, byte for byte.
    for (const char* name : {"a", "b"}) {
        ReplayCommand::Options o;
        o.file = file.string();
        o.exportDir = (dir / name).string();
        o.exportFps = 2;
        o.width = 320;
        o.height = 180;
        o.language = "en";
        ASSERT_EQ(ReplayCommand::Play(o), 0);
    }
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "a")) {
        ++pictures;
        const auto twin = dir / "b" / entry.path().filename();
        ASSERT_TRUE(std::filesystem::exists(twin)) << twin;
        EXPECT_TRUE(ReadAll(entry.path()) == ReadAll(twin)) << entry.path().filename();
    }
    EXPECT_GE(pictures, static_cast<int>(demo.GetSummary().durationSec * 2));
}

}  // namespace
}  // namespace zq
