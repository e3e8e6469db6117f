// A ten-minute round as a demo: re-decoding it from the start (what a seek does), playing it
// frame by frame, what recording costs per display frame, and how big it is per minute.
// The round: 30 worms moving every server frame (10 a second), food appearing and eaten,
// a scoreboard each second; 60 display frames a second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/Demo.h"
#include "demo/DemoClock.h"
#include "demo/DemoPlayer.h"
#include "demo/DemoRecorder.h"
#include "demo/DemoWriter.h"
#include "runtime/FrameLoop.h"
#include "runtime/Log.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/Texture.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/Scheduler.h"
#include "tests/support/WireBytes.h"

namespace {

using namespace zq;
using Wire = test::Bytes;

constexpr int WORMS = 30;
constexpr int PORTIONS = 300;
constexpr int MINUTES = 10;
constexpr int SERVER_FRAMES = MINUTES * 60 * 10;
constexpr int DISPLAY_PER_SERVER = 6;

std::vector<std::uint8_t> Params() {
    Wire w;
    w.u8(0);
    w.u8(0);
    w.i16(10);
    w.f32(60.0f);
    w.f32(4000.0f);
    w.f32(7000.0f);
    return w.v;
}

std::vector<std::uint8_t> SetupFrame() {
    Wire w;
    w.u8(1);
    w.i16(100);
    w.size(PORTIONS);
    for (int i = 0; i < PORTIONS; ++i) {
        w.i32(0x40004000u + static_cast<std::uint32_t>(i * 37));
        w.coord(0.2f);
        w.u8(i % 8);
    }
    w.size(0);
    w.size(0);
    w.size(WORMS);
    for (int i = 0; i < WORMS; ++i) {
        w.i16(i + 11);
        for (int k = 0; k < 5; ++k) w.i16(k);
        w.u8(4);
        for (char c : std::string("worm")) w.i16(c);
    }
    w.size(0);
    w.size(WORMS);
    for (int i = 0; i < WORMS; ++i) {
        w.i16(i + 11);
        w.f32(30.0f);
        w.size(40);
        for (int p = 0; p < 40; ++p) {
            w.coord(static_cast<float>(i) - p * 0.3f);
            w.coord(static_cast<float>(i % 17));
        }
    }
    w.size(0);
    w.size(0);
    return w.v;
}

// Every worm moves; five portions appear and five are eaten.
std::vector<std::uint8_t> PlayFrame(int n) {
    Wire w;
    w.u8(1);
    w.i16(100);
    w.size(5);
    for (int i = 0; i < 5; ++i) {
        w.i32(0x50005000u + static_cast<std::uint32_t>(n * 5 + i));
        w.coord(0.25f);
        w.u8(i % 90);
    }
    w.size(0);
    w.size(n > 0 ? 5 : 0);
    for (int i = 0; n > 0 && i < 5; ++i) {
        w.i32(0x50005000u + static_cast<std::uint32_t>((n - 1) * 5 + i));
        w.i16(11 + i);
    }
    w.size(0);
    w.size(0);
    w.size(0);
    w.size(0);
    w.size(WORMS);
    for (int i = 0; i < WORMS; ++i) {
        const float t = 0.01f * static_cast<float>(n);
        w.i16(i + 11);
        w.u8(3);
        w.f32(30.0f + 0.01f * static_cast<float>(n));
        w.coord(static_cast<float>(i % 40) - 20.0f + 10.0f * std::sin(t + i));
        w.coord(10.0f * std::cos(t + i));
        w.size(0);
    }
    w.u8(0);
    w.coord(5.0f * std::sin(0.01f * n));
    w.coord(5.0f * std::cos(0.01f * n));
    w.size(0);
    return w.v;
}

std::vector<std::uint8_t> Scoreboard(int n) {
    Wire w;
    w.u8(3);
    w.i16(WORMS + 1);
    w.i16(5);
    w.u8(10);
    for (int i = 0; i < 10; ++i) {
        w.i16(11 + i);
        w.f32(static_cast<float>(5000 - 100 * i + n));
    }
    return w.v;
}

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / ("zq-demo-bench-" + std::to_string(::getpid()) + "-" + name)).string();
}

// The ten-minute demo, written once through the real writer.
const std::vector<std::uint8_t>& TenMinuteDemo() {
    static const std::vector<std::uint8_t> DEMO_FILE = [] {
        LogChannel::SetLevel(LogChannel::Level::Off);
        const std::string path = TempPath("round.zqdemo");
        {
            DemoHeader h;
            h.gameMode = "ARENA";
            h.ownWormId = 10;
            DemoWriter w(path, h);
            double t = 1.0;
            const float dt = 1.0f / 60.0f;
            w.RoundStarted();
            for (int n = 0; n < SERVER_FRAMES; ++n) {
                for (int k = 0; k < DISPLAY_PER_SERVER; ++k) {
                    w.Frame(t, dt);
                    t += dt;
                    if (k != 0) continue;
                    if (n == 0) {
                        w.Received(Params());
                        w.Received(SetupFrame());
                    } else {
                        w.Received(PlayFrame(n));
                    }
                    if (n % 10 == 0) w.Received(Scoreboard(n));
                    if (n % 3 == 0) {
                        const std::uint8_t steer = static_cast<std::uint8_t>(n % 128);
                        w.Sent(std::span(&steer, 1));
                    }
                }
            }
            w.RoundEnded(1234, 5, 30, static_cast<float>(MINUTES * 60));
        }
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        std::filesystem::remove(path);
        return bytes;
    }();
    return DEMO_FILE;
}

struct Replay {
    explicit Replay(const Demo& demo) : player(demo, engine, processor, clock) {}
    DemoClock clock;
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    Texture miniMap{80, 80};
    Engine engine{[this] {
        Engine::Scene s;
        s.clock = &clock;
        s.scheduler = &scheduler;
        s.miniMapTexture = &miniMap;
        return s;
    }()};
    MessageProcessor processor{engine};
    DemoPlayer player;
    FrameLoop::Registration step = loop.Add(FrameStage::Update, [this] {
        player.Feed();
        engine.Update();
    });
};

// Reading the file and re-decoding the whole round into the engine, a step per server frame:
// what seeking to the end costs.
void BM_DemoRedecodeTenMinutes(benchmark::State& state) {
    const auto& file = TenMinuteDemo();
    for (auto _ : state) {
        const Demo demo = Demo::Parse(file);
        Replay replay(demo);
        replay.player.Start();
        while (replay.player.PrepareCoarseFrame()) replay.loop.RunFrame();
        benchmark::DoNotOptimize(replay.engine.GetWormsDict().size());
    }
    state.counters["fileBytes"] = static_cast<double>(file.size());
    state.counters["bytesPerMinute"] = static_cast<double>(file.size()) / MINUTES;
    state.counters["realTimeFactor"] = benchmark::Counter(MINUTES * 60.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DemoRedecodeTenMinutes)->Unit(benchmark::kMillisecond);

// The file alone: decompress, check and index every record.
void BM_DemoReadTenMinutes(benchmark::State& state) {
    const auto& file = TenMinuteDemo();
    for (auto _ : state) {
        const Demo demo = Demo::Parse(file);
        benchmark::DoNotOptimize(demo.Records().size());
    }
}
BENCHMARK(BM_DemoReadTenMinutes)->Unit(benchmark::kMillisecond);

// Watching: every recorded display frame stepped, as the player does at any speed.
void BM_DemoPlayTenMinutesEveryFrame(benchmark::State& state) {
    const auto& file = TenMinuteDemo();
    const Demo demo = Demo::Parse(file);
    for (auto _ : state) {
        Replay replay(demo);
        replay.player.Start();
        while (replay.player.PrepareFrame()) replay.loop.RunFrame();
        benchmark::DoNotOptimize(replay.engine.GetWormsDict().size());
    }
}
BENCHMARK(BM_DemoPlayTenMinutesEveryFrame)->Unit(benchmark::kMillisecond);

// What the recorder adds to one display frame of a round: the frame record every frame, a
// server frame every sixth, a scoreboard each second, a steering byte now and then, and the
// chunk compressed and flushed to disk once a second (its cost spread over the frames).
void BM_RecordDisplayFrame(benchmark::State& state) {
    LogChannel::SetLevel(LogChannel::Level::Off);
    const std::string dir = TempPath("record");
    VirtualFrameClock clock{1.0 / 60.0};
    std::vector<std::vector<std::uint8_t>> frames;
    for (int n = 1; n <= 60; ++n) frames.push_back(PlayFrame(n));
    const auto board = Scoreboard(1);
    const std::uint8_t steer = 0x85;
    {
        DemoRecorder recorder(clock, {dir, 2, "bench", "0"});
        recorder.BeginRound("ARENA", "bench", 1);
        recorder.OnReceived(Params());
        std::int64_t n = 0;
        for (auto _ : state) {
            clock.Tick();
            recorder.OnFrame();
            if (n % DISPLAY_PER_SERVER == 0) {
                recorder.OnReceived(frames[static_cast<std::size_t>(n / DISPLAY_PER_SERVER) % frames.size()]);
                if (n % 60 == 0) recorder.OnReceived(board);
                if (n % 18 == 0) recorder.OnSent(std::span(&steer, 1));
            }
            ++n;
        }
        recorder.EndRound();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RecordDisplayFrame)->Unit(benchmark::kNanosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
