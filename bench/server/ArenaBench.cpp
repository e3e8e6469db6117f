// The arena's per-frame cost: simulation plus one frame message per player, and many arenas
// ticked side by side on a few threads.
#include "server/Arena.h"
#include "server/MessageEncoder.h"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

using zq::server::Arena;

// Second argument 1: the radius cap is lifted, so that the arena keeps its designed room per
// worm at every count; 0: the default cap, which crowds large counts.
void BM_ArenaTick(benchmark::State& state) {
    // Keeps info messages, such as those a join or a death might log, out of the timings.
    spdlog::set_level(spdlog::level::warn);
    Arena::Options o;
    o.bots = 12;
    // A fixed seed keeps runs comparable with each other.
    o.seed = 5;
    if (state.range(1) != 0) o.maxRadius = 1000.0f;
    Arena arena(o);
    std::size_t bytes = 0;
    std::vector<int> handles;
    for (int i = 0; i < state.range(0); ++i) {
        Arena::Callbacks cb;
        // The message is dropped once its size is added, so no network cost enters the figure.
        cb.send = [&bytes](std::vector<std::uint8_t> b) { bytes += b.size(); };
        handles.push_back(arena.Join({u"Bench", {}}, std::move(cb)));
    }
    for (int i = 0; i < 50; ++i) arena.Tick();  // settle: first frames are the big ones
    int n = 0;
    const std::uint64_t deathsBefore = arena.GetStats().deaths;
    for (auto _ : state) {
        // Keep the players steering (and rejoin the dead) so the load stays the same.
        for (std::size_t k = 0; k < handles.size(); ++k) {
            // The order of the tests matters: the id is checked before it is dereferenced, and the
            // worm is looked up before its alive flag is read.
            if (!arena.PlayerWormId(handles[k]) || !arena.FindWorm(*arena.PlayerWormId(handles[k])) ||
                !arena.FindWorm(*arena.PlayerWormId(handles[k]))->alive) {
                // The old player leaves before its handle is overwritten, so the number of players
                // stays as the argument set it.
                arena.Leave(handles[k]);
                Arena::Callbacks cb;
                cb.send = [&bytes](std::vector<std::uint8_t> b) { bytes += b.size(); };
                handles[k] = arena.Join({u"Bench", {}}, std::move(cb));
            }
            // Players are 13 steps apart and turn one step per tick, and the mask wraps the result
            // into 0 to 127: tick 100, player 3 gives 139, which becomes 11.
            arena.Steer(handles[k], static_cast<std::uint8_t>((n + static_cast<int>(k) * 13) & 0x7F));
        }
        arena.Tick();
        ++n;
    }
    // The bytes of the 50 settling ticks are in the sum, so those ticks are in the divisor too.
    // Deaths are counted from after settling and divided by n alone.
    state.counters["bytes/frame"] = benchmark::Counter(static_cast<double>(bytes) / (n + 50));
    state.counters["deaths/tick"] = static_cast<double>(arena.GetStats().deaths - deathsBefore) / n;
    state.counters["radius"] = static_cast<double>(arena.WorldRadius());
    state.counters["worms"] = static_cast<double>(arena.Worms().size());
    state.counters["portions"] = static_cast<double>(arena.Portions().size());
}
BENCHMARK(BM_ArenaTick)
    ->ArgNames({"players", "uncapped"})
    ->ArgsProduct({{0, 10, 50, 200, 500, 1000}, {0}})
    ->Args({200, 1})
    ->Args({500, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

// Many arenas as the gateway fills them (args: players in all, players per arena, threads),
// each arena ticked whole by one of `threads` workers as the server's pool does: the time per
// iteration is the wall time until every arena has ticked once. Steering and rejoining the dead
// happen on the arena's worker, as they do on its strand.
void BM_ArenasTick(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    const int total = static_cast<int>(state.range(0)), perArena = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    struct Room {
        std::unique_ptr<Arena> arena;
        std::vector<int> handles;
        std::size_t bytes = 0;
        double maxTickMs = 0;
    };
    std::vector<Room> rooms;
    rooms.reserve(static_cast<std::size_t>(total / perArena + 1));
    auto join = [](Room& r) {
        Arena::Callbacks cb;
        cb.send = [&r](std::vector<std::uint8_t> b) { r.bytes += b.size(); };
        return r.arena->Join({u"Bench", {}}, std::move(cb));
    };
    for (int placed = 0; placed < total;) {
        Arena::Options o;
        o.bots = 12;
        o.seed = 5 + rooms.size();
        rooms.push_back({std::make_unique<Arena>(o), {}});
        for (int i = 0; i < perArena && placed < total; ++i, ++placed) rooms.back().handles.push_back(join(rooms.back()));
    }
    for (int i = 0; i < 30; ++i)
        for (auto& r : rooms) r.arena->Tick();
    for (auto& r : rooms) r.bytes = 0;
    int n = 0;
    auto tickOne = [&](Room& r) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t k = 0; k < r.handles.size(); ++k) {
            auto id = r.arena->PlayerWormId(r.handles[k]);
            const auto* w = id ? r.arena->FindWorm(*id) : nullptr;
            if (!w || !w->alive) {
                r.arena->Leave(r.handles[k]);
                r.handles[k] = join(r);
            }
            r.arena->Steer(r.handles[k], static_cast<std::uint8_t>((n + static_cast<int>(k) * 13) & 0x7F));
        }
        r.arena->Tick();
        r.maxTickMs =
            std::max(r.maxTickMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    };
    // Workers take arenas off a shared counter; two barriers frame each round of ticks.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> done{false};
    std::barrier round(threads);
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < rooms.size();) tickOne(rooms[i]);
    };
    std::vector<std::jthread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back([&] {
            for (;;) {
                round.arrive_and_wait();
                if (done) return;
                work();
                round.arrive_and_wait();
            }
        });
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    for (auto _ : state) {
        next = 0;
        round.arrive_and_wait();
        work();
        round.arrive_and_wait();
        ++n;
    }
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    done = true;
    round.arrive_and_wait();
    workers.clear();
    const double cpuSec = static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) + static_cast<double>(cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
    std::size_t bytes = 0;
    double maxTickMs = 0;
    for (const auto& r : rooms) {
        bytes += r.bytes;
        maxTickMs = std::max(maxTickMs, r.maxTickMs);
    }
    state.counters["arenas"] = static_cast<double>(rooms.size());
    // CPU of every thread per player and tick; bytes a player is sent a second at ten ticks a second.
    state.counters["cpu_us/player-tick"] = cpuSec * 1e6 / (static_cast<double>(n) * total);
    state.counters["bytes/player/s"] = static_cast<double>(bytes) / n / total * 10.0;
    // The longest single arena tick: what one arena's players wait at worst.
    state.counters["max_arena_tick_ms"] = maxTickMs;
}
BENCHMARK(BM_ArenasTick)
    ->ArgNames({"players", "perArena", "threads"})
    ->Args({1000, 300, 1})
    ->Args({5000, 300, 1})
    ->Args({5000, 300, 2})
    ->Args({5000, 300, 4})
    ->Args({5000, 300, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

void BM_FrameEncode(benchmark::State& state) {
    zq::server::WormBody body;
    body.Reset(0, 0, 500);
    // The first argument runs from 0 to 119.6 in steps of 0.4 while the second follows a sine
    // wave. The body is built once, outside the timed loop.
    for (int i = 0; i < 300; ++i) body.Step(static_cast<float>(i) * 0.4f, std::sin(static_cast<float>(i) * 0.1f));
    std::vector<zq::server::MessageEncoder::AbilityState> abilities{{0, 0.5f}};
    for (auto _ : state) {
        zq::server::MessageEncoder::Frame f(false);
        for (int i = 0; i < 100; ++i) f.CreatePortion(0x80008000 + i, 0, 0.2f, static_cast<std::uint8_t>(i % 80));
        for (int i = 0; i < 10; ++i) {
            f.CreateWorm(static_cast<std::int16_t>(i + 1), 0, {}, u"Worm");
            f.ShowWorm(static_cast<std::int16_t>(i + 1), 500, body);
        }
        // Ids 20 to 39 do not overlap the worms 1 to 10 created in the same frame.
        for (int i = 0; i < 20; ++i) f.MoveWorm(static_cast<std::int16_t>(i + 20), false, 3.5f, 1.0f, 2.0f, abilities);
        f.MoveWormThis(false, 4.0f, std::nullopt, 1, 1, abilities);
        benchmark::DoNotOptimize(f.Finish(100));
    }
}
BENCHMARK(BM_FrameEncode)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
