/*
 * Checks the round life cycle of the engine: the bytes it greets the server with, the clock it
 * derives from server frames, and its moves between idle, establishment, online and completion.
 * Time comes from a virtual clock, so the five-second close is reached by running frames. Prepare
 * opens a session, the first OnFrame puts it online and OnGameOver ends it; a scheduled close then
 * returns the engine to idle unless a new session has begun.
 */
#include <cmath>

#include "SessionFixture.h"
#include "session/DataReader.h"

namespace zq::test {
namespace {

using B = std::vector<std::uint8_t>;
constexpr float PI = 3.14159265f;

TEST(EngineWire, GuestHelloMatchesTheWireTable) {
    // Layout: 0x81, then 2900 as 0x0B 0x54, a zero byte that marks a guest, the second argument as
    // a signed 16-bit value, the count of name units in one byte, then two bytes per unit.
    EXPECT_EQ(Engine::BuildGuestHello(u"Bob", 5),
              (B{0x81, 0x0B, 0x54, 0x00, 0x00, 0x05, 0x03, 0x00, 0x42, 0x00, 0x6F, 0x00, 0x62}));
    EXPECT_EQ(Engine::BuildGuestHello(u"", -2), (B{0x81, 0x0B, 0x54, 0x00, 0xFF, 0xFE, 0x00}));
    std::u16string forty(40, u'x');
    forty[31] = u'y';
    B hello = Engine::BuildGuestHello(forty, 1);
    // Seven header bytes plus 32 units of two bytes give 71, so the 40-unit name was cut and the
    // count byte says 32, not 40.
    ASSERT_EQ(hello.size(), 71u);
    EXPECT_EQ(hello[6], 32);
    EXPECT_EQ(hello[69], 0x00);
    EXPECT_EQ(hello[70], 'y');  // the 32nd unit is the last one sent
}

TEST(EngineWire, UserHelloCutsTheTokenAt16384Units) {
    // The user greeting has 0x01 where the guest one has 0x00, and its unit count takes two bytes,
    // which is why 16384 arrives as 0x40 0x00.
    EXPECT_EQ(Engine::BuildUserHello(u"ab"), (B{0x81, 0x0B, 0x54, 0x01, 0x00, 0x02, 0x00, 0x61, 0x00, 0x62}));
    B hello = Engine::BuildUserHello(std::u16string(20000, u'z'));
    ASSERT_EQ(hello.size(), 6u + 32768u);
    EXPECT_EQ(hello[4], 0x40);
    EXPECT_EQ(hello[5], 0x00);
}

TEST(EngineWire, SteeringByteTable) {
    struct Case {
        float direction;
        bool haste;
        int byte;
    };
    // The low seven bits hold the direction in 128ths of a turn, rounded down, and 0x80 holds
    // haste. PI is 64, so with haste it is 0xC0; -PI / 2 wraps to three quarters of a turn, 96. A
    // direction that isn't finite encodes as 0 and keeps the haste bit.
    const Case cases[] = {
        {0.0f, false, 0x00},
        {PI, true, 0xC0},
        {-PI / 2, false, 96},
        {PI / 2, false, 32},
        {2 * PI - 1e-7f, false, 0},  // rounds to 2 pi: wraps to 0
        {7.0f, false, static_cast<int>((7.0f - 6.28318548f) / 6.28318548f * 128)},
        {-1e-9f, true, 0x80},
        {NAN, true, 0x80},
        {INFINITY, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Engine::EncodeControlData({c.direction, c.haste}), c.byte) << c.direction << " " << c.haste;
    }
}

class EngineTest : public SessionTest {};

TEST_F(EngineTest, UserAgentCarriesVersionAndRevision) {
    EXPECT_EQ(engine.UserAgent(), "ZelquinIO/0.1.0 (unity/android rev not available)");
}

TEST_F(EngineTest, FrameClockFollowsTheServerTimeline) {
    ASSERT_TRUE(engine.Prepare());
    Frames(3);
    float now = clock.TimeSec();
    engine.OnFrame(0, 100);
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_ONLINE);
    // The first frame places playback 95 ms behind the newest server time: the window ends now and
    // playback starts at its lower edge, so parameter and error are both 0.
    EXPECT_FLOAT_EQ(engine.GetServerFramePastTimeSec(), now - 0.095f);
    EXPECT_FLOAT_EQ(engine.GetServerFrameLastTimeSec(), now);
    EXPECT_FLOAT_EQ(engine.GetServerFrameRelativeTimeError(), 0.0f);
    EXPECT_FLOAT_EQ(engine.InterpolationParameter(), 0.0f);

    // 60 ms of playback later the next frame widens the window to [last, last + 0.1].
    clock.SetFrameDelta(0.03);
    Frames(2);
    engine.OnFrame(1, 100);
    EXPECT_FLOAT_EQ(engine.GetServerFramePastTimeSec(), now);
    EXPECT_FLOAT_EQ(engine.GetServerFrameLastTimeSec(), now + 0.1f);
    // Playback stood at past + 0.06 - 0.095 = now - 0.035, i.e. 0.35 of the window before it.
    EXPECT_NEAR(engine.GetServerFrameRelativeTimeError(), -0.35f, 1e-4f);
    float correctionBefore = engine.GetServerFrameCorrectionTimeSec();
    Frames(1);
    // The correction is pulled against the error at 0.2 per second.
    EXPECT_NEAR(engine.GetServerFrameCorrectionTimeSec() - correctionBefore, 0.35f * 0.2f * 0.03f, 1e-6f);
}

TEST_F(EngineTest, EmptyFrameIntervalDoesNotDivideByZero) {
    engine.Prepare();
    engine.OnFrame(0, 100);
    // A zero interval makes the window zero seconds wide, and both the error and the interpolation
    // parameter are ratios to that width.
    engine.OnFrame(1, 0);
    EXPECT_FLOAT_EQ(engine.GetServerFrameRelativeTimeError(), 0.0f);
    EXPECT_TRUE(std::isfinite(engine.InterpolationParameter()));
}

TEST_F(EngineTest, RoundStateMachine) {
    int started = 0, ended = 0, errors = 0;
    float duration = -1;
    engine.SetOnGameStarted([&] { ++started; });
    engine.SetOnGameEnded([&](float d) { ++ended; duration = d; });
    engine.SetOnConnectionError([&] { ++errors; });

    engine.OnGameOver();  // idle: nothing
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_IDLE);
    EXPECT_EQ(ended, 0);

    ASSERT_TRUE(engine.Prepare());
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_ESTABLISHMENT);
    engine.OnFrame(0, 100);
    engine.OnFrame(1, 100);
    // Two frames arrived, yet the start callback ran once: the change to online triggers it, not
    // each frame.
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(engine.Prepare());  // running round
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_ONLINE);

    clock.SetFrameDelta(0.5);
    Frames(4);
    engine.OnGameOver();
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_COMPLETION);
    EXPECT_EQ(ended, 1);
    // Four frames of 0.5 s passed since the first server frame, hence 2.0.
    EXPECT_FLOAT_EQ(duration, 2.0f);
    engine.OnGameOver();
    EXPECT_EQ(ended, 1);

    Frames(9);  // 4.5 s
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_COMPLETION);
    // Two more frames make 5.5 s, past the five-second delay; the planned close is not reported as
    // a connection error.
    Frames(2);
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_IDLE);
    EXPECT_EQ(errors, 0);
}

TEST_F(EngineTest, DelayedCloseLeavesANewerSessionAlone) {
    engine.Prepare();
    engine.OnFrame(0, 100);
    engine.OnGameOver();
    clock.SetFrameDelta(1.0);
    Frames(2);
    ASSERT_TRUE(engine.Prepare());  // next round before the 5 s are up
    // Seven seconds after the game over the old close is long due, but the session it was planned
    // for is no longer the current one.
    Frames(5);
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_ESTABLISHMENT);
}

TEST(EngineLifetime, DelayedCloseIsCancelledWhenTheEngineGoesFirst) {
    VirtualFrameClock clock{0.5};
    FrameLoop loop(clock);
    Scheduler scheduler(loop);
    Engine::Scene scene;
    scene.clock = &clock;
    scene.scheduler = &scheduler;
    auto engine = std::make_unique<Engine>(scene);
    engine->Prepare();
    engine->OnFrame(0, 100);
    engine->OnGameOver();
    // Proves that a close is really pending, otherwise the test would pass without exercising the
    // cancellation.
    ASSERT_EQ(scheduler.TaskCount(), 1u);
    engine.reset();
    // The close comes due after its owner is gone: it must not reach it (ASan sees a stale use).
    loop.RunFrames(12);
    EXPECT_EQ(scheduler.TaskCount(), 0u);
}

TEST_F(EngineTest, PrepareResetsTheWorldAndOwnWorm) {
    Feed(Params(0, 7));
    engine.Prepare();
    // This first frame has a portion, two empty lists, worm 9 and four empty lists, and no
    // own-worm record; the next frame has eight empty lists and then that record, so it has to
    // come second.
    Feed(Bytes{}.u8(1).i16(100).u8(1).i32(0x80008000).coord(0.2f).u8(3).raw({0, 0}).u8(1).i16(9).raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).name("x").raw({0, 0, 0, 0}));
    Feed(Bytes{}.u8(1).i16(100).raw({0, 0, 0, 0, 0, 0, 0, 0}).u8(2).f32(40.0f).coord(1).coord(2).u8(0));
    engine.GetWormThis().SetVisible(true);
    ASSERT_EQ(engine.GetPortionsDict().size(), 1u);
    ASSERT_EQ(engine.GetWormsDict().size(), 1u);
    engine.OnGameOver();
    ASSERT_TRUE(engine.Prepare());
    EXPECT_TRUE(engine.GetPortionsDict().empty());
    EXPECT_TRUE(engine.GetWormsDict().empty());
    EXPECT_FALSE(engine.GetWormThis().IsVisible());
    EXPECT_EQ(engine.GetWormThis().GetPointsCount(), 3);
    EXPECT_EQ(processor.FrameCounter(), 0);
}

TEST_F(EngineTest, SteeringIsAskedForOnlyWhileOnlineWithASocket) {
    int asked = 0;
    engine.SetOnControlDataRequested([&](const std::function<void(WormStep)>& send) {
        ++asked;
        send({PI, true});
    });
    engine.Prepare();
    engine.OnFrame(0, 100);
    Frames(30);
    EXPECT_EQ(asked, 0);  // no socket: the integration test covers the sending side
    engine.SendControlData({PI, true});
    EXPECT_EQ(engine.GetLastSentControlDataByte(), 0xC0);
    EXPECT_EQ(engine.GetLastSentControlData(), (WormStep{PI, true}));
}

TEST_F(EngineTest, UnusableUrlIsLoggedAndChangesNothing) {
    int errors = 0;
    engine.SetOnConnectionError([&] { ++errors; });
    engine.Prepare();
    engine.ConnectAsGuest("http://example.invalid/", u"a", 0);
    engine.ConnectAsGuest("ws://", u"a", 0);
    EXPECT_FALSE(engine.HasSocket());
    EXPECT_EQ(engine.GetState(), Engine::State::STATE_ESTABLISHMENT);
    Frames(2);
    EXPECT_EQ(errors, 0);
}

// A socket that cannot be made leaves its own reason for the caller to show, never the token.
TEST_F(EngineTest, RefusedSocketLeavesItsCause) {
    struct Case {
        const char* url;
        const char* caFile;
        const char* token;
        const char* cause;
    } cases[] = {
        {"http://127.0.0.1/", "", "", "not a ws:// or wss:// address"},
        {"wss://127.0.0.1:1/", "/nonexistent/ca.pem", "", "cannot use the CA file /nonexistent/ca.pem"},
        {"ws://127.0.0.1:1/", "", "sec\r\nret", "line break in the handshake header ZQ-Platform"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Engine::ConnectionSettings settings;
        settings.caFile = c.caFile;
        settings.platformToken = c.token;
        Engine other(MakeScene(), settings);
        other.Prepare();
        other.ConnectAsGuest(c.url, u"a", 0);
        EXPECT_FALSE(other.HasSocket());
        EXPECT_NE(other.GetLastConnectionErrorText().find(c.cause), std::string::npos) << other.GetLastConnectionErrorText();
        // The token's line break splits it in two, so looking for its second half also catches a
        // text that shows only part of the value.
        EXPECT_EQ(other.GetLastConnectionErrorText().find("ret"), std::string::npos);
    }
}

}  // namespace
}  // namespace zq::test
