// The arena's per-frame cost: simulation plus one frame message per player.
#include "server/Arena.h"
#include "server/MessageEncoder.h"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using zq::server::Arena;

// Second argument 1: the radius cap is lifted, so that the arena keeps its designed room per
// worm at every count; 0: the default cap, which crowds large counts.
void BM_ArenaTick(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    Arena::Options o;
    o.bots = 12;
    o.seed = 5;
    if (state.range(1) != 0) o.maxRadius = 1000.0f;
    Arena arena(o);
    std::size_t bytes = 0;
    std::vector<int> handles;
    for (int i = 0; i < state.range(0); ++i) {
        Arena::Callbacks cb;
        cb.send = [&bytes](std::vector<std::uint8_t> b) { bytes += b.size(); };
        handles.push_back(arena.Join({u"Bench", {}}, std::move(cb)));
    }
    for (int i = 0; i < 50; ++i) arena.Tick();  // settle: first frames are the big ones
    int n = 0;
    const std::uint64_t deathsBefore = arena.GetStats().deaths;
    for (auto _ : state) {
        // Keep the players steering (and rejoin the dead) so the load stays the same.
        for (std::size_t k = 0; k < handles.size(); ++k) {
            if (!arena.PlayerWormId(handles[k]) || !arena.FindWorm(*arena.PlayerWormId(handles[k])) ||
                !arena.FindWorm(*arena.PlayerWormId(handles[k]))->alive) {
                arena.Leave(handles[k]);
                Arena::Callbacks cb;
                cb.send = [&bytes](std::vector<std::uint8_t> b) { bytes += b.size(); };
                handles[k] = arena.Join({u"Bench", {}}, std::move(cb));
            }
            arena.Steer(handles[k], static_cast<std::uint8_t>((n + static_cast<int>(k) * 13) & 0x7F));
        }
        arena.Tick();
        ++n;
    }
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

// Many arenas as the gateway fills them (args: players in all, players per arena), ticked one
// after another as one server thread does: the time per iteration is one tick of all of them.
void BM_ArenasTick(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    const int total = static_cast<int>(state.range(0)), perArena = static_cast<int>(state.range(1));
    std::size_t bytes = 0;
    struct Room {
        std::unique_ptr<Arena> arena;
        std::vector<int> handles;
    };
    std::vector<Room> rooms;
    auto join = [&bytes](Arena& a) {
        Arena::Callbacks cb;
        cb.send = [&bytes](std::vector<std::uint8_t> b) { bytes += b.size(); };
        return a.Join({u"Bench", {}}, std::move(cb));
    };
    for (int placed = 0; placed < total;) {
        Arena::Options o;
        o.bots = 12;
        o.seed = 5 + rooms.size();
        rooms.push_back({std::make_unique<Arena>(o), {}});
        for (int i = 0; i < perArena && placed < total; ++i, ++placed) rooms.back().handles.push_back(join(*rooms.back().arena));
    }
    for (int i = 0; i < 30; ++i)
        for (auto& r : rooms) r.arena->Tick();
    bytes = 0;
    int n = 0;
    for (auto _ : state) {
        for (auto& r : rooms) {
            for (std::size_t k = 0; k < r.handles.size(); ++k) {
                auto id = r.arena->PlayerWormId(r.handles[k]);
                const auto* w = id ? r.arena->FindWorm(*id) : nullptr;
                if (!w || !w->alive) {
                    r.arena->Leave(r.handles[k]);
                    r.handles[k] = join(*r.arena);
                }
                r.arena->Steer(r.handles[k], static_cast<std::uint8_t>((n + static_cast<int>(k) * 13) & 0x7F));
            }
            r.arena->Tick();
        }
        ++n;
    }
    state.counters["arenas"] = static_cast<double>(rooms.size());
    // Per player and tick of CPU; bytes a player is sent a second at ten ticks a second.
    state.counters["us/player-tick"] =
        benchmark::Counter(static_cast<double>(n) * total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes/player/s"] = static_cast<double>(bytes) / n / total * 10.0;
}
BENCHMARK(BM_ArenasTick)
    ->ArgNames({"players", "perArena"})
    ->Args({1000, 300})
    ->Args({5000, 300})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

void BM_FrameEncode(benchmark::State& state) {
    zq::server::WormBody body;
    body.Reset(0, 0, 500);
    for (int i = 0; i < 300; ++i) body.Step(static_cast<float>(i) * 0.4f, std::sin(static_cast<float>(i) * 0.1f));
    std::vector<zq::server::MessageEncoder::AbilityState> abilities{{0, 0.5f}};
    for (auto _ : state) {
        zq::server::MessageEncoder::Frame f(false);
        for (int i = 0; i < 100; ++i) f.CreatePortion(0x80008000 + i, 0, 0.2f, static_cast<std::uint8_t>(i % 80));
        for (int i = 0; i < 10; ++i) {
            f.CreateWorm(static_cast<std::int16_t>(i + 1), 0, {}, u"Worm");
            f.ShowWorm(static_cast<std::int16_t>(i + 1), 500, body);
        }
        for (int i = 0; i < 20; ++i) f.MoveWorm(static_cast<std::int16_t>(i + 20), false, 3.5f, 1.0f, 2.0f, abilities);
        f.MoveWormThis(false, 4.0f, std::nullopt, 1, 1, abilities);
        benchmark::DoNotOptimize(f.Finish(100));
    }
}
BENCHMARK(BM_FrameEncode)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
