// Decode of a heavy frame against a memcpy of the same bytes, and the per-frame world step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/Scheduler.h"
#include "tests/support/WireBytes.h"

namespace {

using namespace zq;

using Wire = test::Bytes;

// Members are built in the order written: the loop takes the clock, the scheduler takes the loop,
// the engine's scene takes the addresses of clock and scheduler, and the processor takes the
// engine. Reordering them would hand out members not yet built, and a World must stay where it was
// built because the scene points into it.
struct World {
    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    Engine engine{[this] {
        Engine::Scene s;
        s.clock = &clock;
        s.scheduler = &scheduler;
        return s;
    }()};
    MessageProcessor processor{engine};
};

// One decode, kept out of line so that a profiler can count the instructions of the timed loop
// alone (bench/session/decode-instructions.sh).
[[gnu::noinline]] void DecodeOnce(MessageProcessor& processor, std::span<const std::uint8_t> frame) { processor.Process(frame); }

// Worm ids run from 10 to 309. SetupFrame and the move lists must agree on them, or moves would
// name worms that were not created.
constexpr int WORMS = 300;
constexpr int PORTIONS = 500;

// The first frame creates and shows the 300 worms and 500 portions the heavy frame then uses.
std::vector<std::uint8_t> SetupFrame() {
    Wire w;
    w.u8(1); w.i16(100);
    w.size(PORTIONS);
    // Ids step by 37 and stay distinct; the last is 0x40004000 + 499 * 37 = 0x4000881F. HeavyFrame
    // repeats this formula for its eaten list, so change both together.
    for (int i = 0; i < PORTIONS; ++i) { w.i32(0x40004000u + static_cast<std::uint32_t>(i * 37)); w.coord(0.2f); w.u8(i % 8); }
    w.size(0); w.size(0);
    w.size(WORMS);
    for (int i = 0; i < WORMS; ++i) {
        w.i16(i + 10);
        for (int k = 0; k < 5; ++k) w.i16(k);
        w.u8(4); for (char c : std::string("worm")) w.i16(c);
    }
    w.size(0);
    w.size(WORMS);
    for (int i = 0; i < WORMS; ++i) {
        w.i16(i + 10); w.f32(30.0f); w.size(40);
        for (int p = 0; p < 40; ++p) { w.coord(static_cast<float>(i) - p * 0.3f); w.coord(static_cast<float>(i % 17)); }
    }
    // These are the seventh and eighth lists; the eighth is where the later frames put their
    // moves.
    w.size(0); w.size(0);
    return w.v;
}

// 300 moved worms with weight and abilities (none with `withMoves` false), 500 portions
// created, 500 eaten.
std::vector<std::uint8_t> HeavyFrame(int round, bool withMoves = true) {
    Wire w;
    w.u8(1); w.i16(100);
    w.size(PORTIONS);
    // The parity of the round picks one of two id ranges, 0x50005000 for even and 0x50105000 for
    // odd. They lie 0x100000 apart, far more than 500 ids, so they overlap neither each other nor
    // SetupFrame's portions.
    std::uint32_t base = 0x50005000u + static_cast<std::uint32_t>(round % 2) * 0x100000u;
    for (int i = 0; i < PORTIONS; ++i) { w.i32(base + static_cast<std::uint32_t>(i)); w.coord(0.3f); w.u8(i % 90); }
    w.size(0);
    w.size(PORTIONS);
    // These are the ids SetupFrame created. The eaters are worms 10 to 309 in turn, so 500
    // portions name the first 200 worms twice and the rest once.
    for (int i = 0; i < PORTIONS; ++i) { w.i32(0x40004000u + static_cast<std::uint32_t>(i * 37)); w.i16(10 + i % WORMS); }
    w.size(0); w.size(0); w.size(0); w.size(0);
    // Without moves the count is still written, as 0, so that the fields after it keep their
    // place.
    w.size(withMoves ? WORMS : 0);
    for (int i = 0; i < (withMoves ? WORMS : 0); ++i) {
        w.i16(i + 10); w.u8(3); w.f32(30.0f + round);
        w.coord(static_cast<float>(i) + 0.1f * round); w.coord(static_cast<float>(i % 17));
        w.size(3); w.u8(0); w.u8(50); w.u8(2); w.u8(20); w.u8(6); w.u8(90);
    }
    w.u8(0); w.coord(0); w.coord(0); w.size(0);
    return w.v;
}

// The same bytes are decoded each time, so the timed decodes bring the worms no new head position;
// BM_DecodeMovingFrames covers real movement. Building the world and the frame stays outside the
// timed loop.
void BM_DecodeHeavyFrame(benchmark::State& state) {
    World world;
    world.engine.Prepare();
    world.processor.Process(SetupFrame());
    std::vector<std::uint8_t> frame = HeavyFrame(1);
    // Once untimed, so every timed decode replaces the portions of the one before.
    world.processor.Process(frame);
    for (auto _ : state) {
        DecodeOnce(world.processor, frame);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(frame.size()));
    state.counters["frameBytes"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_DecodeHeavyFrame)->Unit(benchmark::kMicrosecond);

// The portion churn of the heavy frame alone: 500 created (each replacing one of the last
// frame's), 500 eaten by visible worms.
void BM_DecodePortionsFrame(benchmark::State& state) {
    World world;
    world.engine.Prepare();
    world.processor.Process(SetupFrame());
    std::vector<std::uint8_t> frame = HeavyFrame(1, false);
    world.processor.Process(frame);
    for (auto _ : state) {
        DecodeOnce(world.processor, frame);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(frame.size()));
    state.counters["frameBytes"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_DecodePortionsFrame)->Unit(benchmark::kMicrosecond);

// The codec alone: the same 300 moves without the portion churn.
void BM_DecodeMovesFrame(benchmark::State& state) {
    World world;
    world.engine.Prepare();
    world.processor.Process(SetupFrame());
    Wire w;
    w.u8(1); w.i16(100);
    // Seven empty lists lead up to the eighth, the moves. Their values are those HeavyFrame(1)
    // writes: weight 31 and x = i + 0.1.
    for (int k = 0; k < 7; ++k) w.size(0);
    w.size(WORMS);
    for (int i = 0; i < WORMS; ++i) {
        w.i16(i + 10); w.u8(3); w.f32(31.0f);
        w.coord(static_cast<float>(i) + 0.1f); w.coord(static_cast<float>(i % 17));
        w.size(3); w.u8(0); w.u8(50); w.u8(2); w.u8(20); w.u8(6); w.u8(90);
    }
    w.u8(0); w.coord(0); w.coord(0); w.size(0);
    world.processor.Process(w.v);
    for (auto _ : state) {
        DecodeOnce(world.processor, w.v);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(w.v.size()));
    state.counters["frameBytes"] = static_cast<double>(w.v.size());
}
BENCHMARK(BM_DecodeMovesFrame)->Unit(benchmark::kMicrosecond);

// The same 300 moves, every worm a step further each time (two frames taken in turn), so that
// every point of every body moves as in play.
void BM_DecodeMovingFrames(benchmark::State& state) {
    World world;
    world.engine.Prepare();
    world.processor.Process(SetupFrame());
    std::vector<std::uint8_t> frames[2];
    for (int f = 0; f < 2; ++f) {
        Wire w;
        w.u8(1);
        w.i16(100);
        for (int k = 0; k < 7; ++k) w.size(0);
        w.size(WORMS);
        for (int i = 0; i < WORMS; ++i) {
            w.i16(i + 10);
            w.u8(3);
            w.f32(31.0f);
            // Frame 0 puts worm i at x = i + 0.5 and frame 1 at i + 1.0. Taken in turn they shift
            // it half a unit back and forth, so the worms do not drift away however many
            // iterations run.
            w.coord(static_cast<float>(i) + 0.5f * static_cast<float>(f + 1));
            w.coord(static_cast<float>(i % 17));
            w.size(3);
            w.u8(0);
            w.u8(50);
            w.u8(2);
            w.u8(20);
            w.u8(6);
            w.u8(90);
        }
        w.u8(0);
        w.coord(0);
        w.coord(0);
        w.size(0);
        frames[f] = w.v;
    }
    // Primed with frame 1 because the timed loop starts at frame 0; priming with frame 0 would
    // make the first timed decode a repeat.
    world.processor.Process(frames[1]);
    int next = 0;
    for (auto _ : state) {
        DecodeOnce(world.processor, frames[next]);
        next ^= 1;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(frames[0].size()));
    state.counters["frameBytes"] = static_cast<double>(frames[0].size());
}
BENCHMARK(BM_DecodeMovingFrames)->Unit(benchmark::kMicrosecond);

// Both buffers are allocated before the loop, so only the copy is timed. DoNotOptimize lets the
// destination's address escape and ClobberMemory makes its contents count as read; without them
// the compiler could drop the copy.
void BM_MemcpyHeavyFrame(benchmark::State& state) {
    std::vector<std::uint8_t> frame = HeavyFrame(1);
    std::vector<std::uint8_t> copy(frame.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(frame.size()));
}
BENCHMARK(BM_MemcpyHeavyFrame)->Unit(benchmark::kMicrosecond);

// 100 visible 200-point worms and 8000 portions, one display frame each iteration.
void BM_UpdateDynamics(benchmark::State& state) {
    World world;
    world.engine.Prepare();
    Wire w;
    w.u8(1); w.i16(100);
    w.size(8000);
    // Within a hundred the ids step by 300, and each further hundred adds 0x10000: i = 101 gives
    // 0x3001312C. The low half ends at 0x3000 + 99 * 300 = 0xA404, so it never carries and all
    // 8000 ids differ.
    for (int i = 0; i < 8000; ++i) { w.i32(0x30003000u + static_cast<std::uint32_t>((i % 100) * 300 + (i / 100) * 0x10000)); w.coord(0.2f); w.u8(1); }
    w.size(0); w.size(0);
    w.size(100);
    for (int i = 0; i < 100; ++i) { w.i16(i + 10); for (int k = 0; k < 5; ++k) w.i16(k); w.u8(0); }
    w.size(0);
    w.size(100);
    for (int i = 0; i < 100; ++i) {
        w.i16(i + 10); w.f32(4000.0f); w.size(200);
        for (int p = 0; p < 200; ++p) { w.coord(static_cast<float>(i) - p * 0.5f); w.coord(static_cast<float>(i)); }
    }
    w.size(0); w.size(0);
    world.processor.Process(w.v);
    // The frame above only creates and shows the worms, so each is stepped one unit along x here
    // to give it a move before the timing.
    for (auto& [id, worm] : world.engine.GetWormsDict()) worm->Step(worm->LastPoints()[0].x + 1.0f, worm->LastPoints()[0].y, false);
    for (auto _ : state) {
        // The clock moves on by 1/60 s first, so that each update sees a new time.
        world.clock.Tick();
        world.engine.UpdateDynamics();
    }
    // Read back from the engine, not from the loop bounds: anything but 100 worms and 8000
    // portions means the hand-written frame was not decoded as intended.
    state.counters["worms"] = static_cast<double>(world.engine.GetWormsDict().size());
    state.counters["portions"] = static_cast<double>(world.engine.GetPortionsDict().size());
}
BENCHMARK(BM_UpdateDynamics)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
