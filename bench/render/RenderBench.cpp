// Per-frame cost of the world: rebuilding worm and portion meshes (as bytes written per second,
// vertices and their output pixels as the client writes them, beside a plain memcpy of the same
// bytes), the whole client frame (session step, meshes, draw
// submission) and drawing one 1280 x 720 frame in software.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "render/ArenaBackground.h"
#include "render/PortionsClusterMeshManager.h"
#include "render/WormMeshManager.h"
#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/Camera.h"
#include "runtime/gfx/HeadlessRenderer.h"
#include "runtime/gfx/PixelCountingRenderer.h"
#include "runtime/gfx/SoftwareRenderer.h"
#include "runtime/gfx/Texture.h"
#include "runtime/gfx/WorldDrawList.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/MathUtils.h"
#include "shell/Scheduler.h"
#include "tests/support/WireBytes.h"

namespace zq {
namespace {

using RegionList = std::shared_ptr<const std::vector<RegionPtr>>;

// An atlas with soft discs in eight cells of 32 x 32 texels, two texels apart as a packed
// catalogue keeps them, and regions on them. Cell 2 fades as the catalogue's glows do, to a
// rim of alpha 1 or less.
struct BenchAtlas {
    static constexpr int CELL = 36, SIDE = 32, PAD = 2;
    Texture texture{8 * CELL, CELL};
    std::vector<RegionPtr> cells;
    BenchAtlas() {
        texture.Fill({0, 0, 0, 0});
        for (int c = 0; c < 8; ++c) {
            for (int y = 0; y < SIDE; ++y) {
                for (int x = 0; x < SIDE; ++x) {
                    const float d = std::hypot(x + 0.5f - SIDE / 2.0f, y + 0.5f - SIDE / 2.0f) / (SIDE / 2.0f);
                    const float fade = d >= 1 ? 0.0f : (c == 2 ? 0.9f * std::pow(1 - d, 1.6f) : 1 - d);
                    const auto a = static_cast<std::uint8_t>(std::lround(255 * fade));
                    texture.SetPixel(c * CELL + PAD + x, PAD + y, {static_cast<std::uint8_t>(60 + 25 * c), 200, 255, a});
                }
            }
            cells.push_back(std::make_shared<Region>("cell" + std::to_string(c), &texture, c * CELL + PAD, PAD, SIDE, SIDE, 0.0f,
                                                     0.0f, 0, 0));
        }
    }
    RegionList List(std::initializer_list<int> ids) const {
        std::vector<RegionPtr> v;
        for (int i : ids) v.push_back(cells[static_cast<std::size_t>(i)]);
        return std::make_shared<const std::vector<RegionPtr>>(std::move(v));
    }
    WormLookResources Look() const {
        WormLookResources look;
        look.skinBaseRegions = List({0, 1});
        look.skinGlowRegions = List({2});
        look.eyesRegions = List({3});
        look.mouthRegions = List({4});
        look.hatRegions = List({5});
        look.glassesRegions = List({6});
        return look;
    }
    WormMeshManager::AbilityRegions Abilities() const { return {cells[7], cells[7], cells[6], cells[5]}; }
};

// Resources whose unknown portion skin uses the atlas (every portion falls back to it): a soft
// disc for the base, the catalogue-like fade for the glow. Without it food would write empty
// quads and the figures would miss what the client draws.
std::shared_ptr<AssetsResources> PortionResources(const BenchAtlas& atlas) {
    return AssetsResources::NewDefault(atlas.cells[0], atlas.cells[2], atlas.cells[3], atlas.cells[4],
                                       {atlas.cells[1], atlas.cells[2]});
}

struct World {
    BenchAtlas atlas;
    std::shared_ptr<const AssetsResources> resources = PortionResources(atlas);
    VirtualFrameClock clock;
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    WorldDrawList list;
    // The builders write output pixels beside the vertices, as in the client.
    Camera camera;
    WormMeshManager::Context wormContext;
    std::unique_ptr<PortionsClusterMeshManager> portionsManager;
    std::unique_ptr<Engine> engine;
    std::vector<std::unique_ptr<Worm>> worms;
    std::vector<std::unique_ptr<WormMeshManager>> meshes;
    std::vector<std::unique_ptr<Portion>> portions;

    World() {
        // The same food phases every run, so frames and their pixels can be compared across runs.
        MathUtils::Seed(27);
        camera.SetViewport(1280, 720);
        camera.SetOrthographic(35.5f, 20.0f);
        camera.SetPosition({0, 0});
        wormContext.drawList = &list;
        wormContext.clock = &clock;
        wormContext.camera = &camera;
        wormContext.abilityRegions = atlas.Abilities();
        PortionsClusterMeshManager::Context pc;
        pc.drawList = &list;
        pc.clock = &clock;
        pc.camera = &camera;
        pc.currentResources = [this] { return resources; };
        portionsManager = std::make_unique<PortionsClusterMeshManager>(pc);
        Engine::Scene scene;
        scene.clock = &clock;
        scene.scheduler = &scheduler;
        scene.portionsClusterMeshManager = portionsManager.get();
        engine = std::make_unique<Engine>(scene);
    }

    // `count` worms of `points` control points, wavy, spread over `area` around the origin.
    void AddWorms(int count, int points, float area) {
        for (int w = 0; w < count; ++w) {
            auto worm = engine->CreateWorm("worm " + std::to_string(w), w == 0);
            worm->SetWeight(points >= 200 ? 4000.0f : 300.0f);
            const float ox = std::fmod(w * 37.0f, area) - area / 2, oy = std::fmod(w * 23.0f, area) - area / 2;
            int i = 0;
            worm->SetPoints(
                [&] {
                    const float t = static_cast<float>(i++);
                    return Vector2{ox + 0.35f * t, oy + 1.5f * std::sin(0.15f * t + w)};
                },
                points);
            auto mesh = std::make_unique<WormMeshManager>(*worm, wormContext);
            mesh->Initialize(atlas.Look());
            worms.push_back(std::move(worm));
            meshes.push_back(std::move(mesh));
        }
    }

    void AddPortions(int count, float area) {
        const float r = engine->GetGameParams().worldRadius * 1.02f;
        // A jittered grid: every portion gets a place (and so an id) of its own.
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        const float spacing = area / side;
        for (int i = 0; i < count; ++i) {
            auto p = engine->CreatePortion("p");
            PortionConfig config;
            const float x = (i % side) * spacing - area / 2 + 0.3f * spacing * std::sin(i * 1.7f);
            const float y = (i / side) * spacing - area / 2 + 0.3f * spacing * std::cos(i * 2.3f);
            const auto u = static_cast<std::uint32_t>((x / r + 1) * 32768) & 0xFFFF;
            const auto v = static_cast<std::uint32_t>((y / r + 1) * 32768) & 0xFFFF;
            config.id = static_cast<std::int32_t>((v << 16) | u);
            config.radius = 0.3f;
            config.skin = static_cast<std::uint8_t>(i % 97 == 0 ? 80 : 0);
            p->SetConfig(config);
            p->SetVisible(true);
            portions.push_back(std::move(p));
        }
        clock.Advance(1.0);
        for (auto& p : portions) p->UpdateAppearance();
    }
};

// Bytes one written vertex costs: the vertex and its output pixel (x, y).
constexpr std::int64_t WRITTEN_VERTEX_BYTES = sizeof(Vertex) + 2 * sizeof(float);
static_assert(WRITTEN_VERTEX_BYTES == 28, "the memcpy sizes below assume 28 bytes a vertex");

void BM_WormMeshRebuild(benchmark::State& state) {
    World world;
    world.AddWorms(100, 200, 60.0f);
    const Rect view{-1000, -1000, 2000, 2000};
    std::int64_t bytes = 0;
    for (auto _ : state) {
        world.clock.Advance(1.0 / 60.0);
        for (auto& m : world.meshes) m->UpdateMesh(view);
        benchmark::ClobberMemory();
    }
    for (auto& m : world.meshes) bytes += static_cast<std::int64_t>(m->GetQuadCount()) * 4 * WRITTEN_VERTEX_BYTES;
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WormMeshRebuild)->Unit(benchmark::kMicrosecond);

void BM_PortionMeshRebuild(benchmark::State& state) {
    World world;
    world.AddPortions(8192, 60.0f);
    const Rect view{-1000, -1000, 2000, 2000};
    world.portionsManager->UpdateMesh(view);  // the first frame sorts and sizes the buffers
    if (world.portionsManager->GetDrawnCount() != 8192) state.SkipWithError("not every portion is in view");
    if (!world.portionsManager->GetBaseMaterial().GetMainTexture()) state.SkipWithError("portions draw empty quads");
    for (auto _ : state) {
        world.clock.Advance(1.0 / 60.0);
        world.portionsManager->UpdateMesh(view);
        benchmark::ClobberMemory();
    }
    const std::int64_t bytes = static_cast<std::int64_t>(world.portionsManager->GetDrawnCount()) * 2 * 4 * WRITTEN_VERTEX_BYTES;
    state.SetBytesProcessed(bytes * state.iterations());
    state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PortionMeshRebuild)->Unit(benchmark::kMicrosecond);

// The same number of bytes as each rebuild writes, copied with memcpy: the ceiling to compare to.
void BM_MemcpySameBytes(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> src(bytes, 1), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
// 100 worms x (11 + 4 + 1594) quads x 4 x 28 bytes; 8192 portions x 2 quads x 4 x 28 bytes.
BENCHMARK(BM_MemcpySameBytes)->Arg(100 * 1609 * 4 * 28)->Arg(8192 * 2 * 4 * 28)->Unit(benchmark::kMicrosecond);

// Takes the geometry as a GPU driver would (the pointers), so a frame measures what the client
// does before the driver: session step, mesh writes and draw submission.
class SubmitOnlyRenderer final : public Renderer {
public:
    int Width() const override { return 1280; }
    int Height() const override { return 720; }
    void BeginFrame(Color) override {}
    void DrawGeometry(const Texture*, const float* xy, int, const Vertex* attrs, int vertexCount, const std::uint16_t* indices,
                      int indexCount, BlendMode) override {
        // The input-only form: with GCC the in-out form can leave garbage in the pointer it guards.
        benchmark::DoNotOptimize(static_cast<const void*>(xy));
        benchmark::DoNotOptimize(static_cast<const void*>(attrs));
        benchmark::DoNotOptimize(static_cast<const void*>(indices));
        // A draw reaches the vertices its indices name, not all `vertexCount` it may address
        // (every sub-mesh of a mesh shares one range): four per six indices of a quad.
        (void)vertexCount;
        vertices += indexCount / 6 * 4;
        this->indices += indexCount;
    }
    void SetClip(const Rect*) override {}
    void Present() override {}
    bool SaveScreenshot(const std::string&, std::string*) override { return false; }
    std::int64_t vertices = 0, indices = 0;
};

// The client's world as a round shows it: 100 worms of 200 points and 8000 portions decoded
// from one server frame, meshes from the real builders, the engine stepping them every frame.
struct ClientWorld {
    BenchAtlas atlas;
    std::shared_ptr<const AssetsResources> resources = PortionResources(atlas);
    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    WorldDrawList list;
    // Set before the frames, as the game view sets it before the session step.
    Camera camera;
    WormMeshManager::Factory wormFactory{[this] {
        WormMeshManager::Context c;
        c.drawList = &list;
        c.clock = &clock;
        c.camera = &camera;
        c.abilityRegions = atlas.Abilities();
        c.currentResources = [this] { return resources; };
        return c;
    }()};
    PortionsClusterMeshManager portions{[this] {
        PortionsClusterMeshManager::Context c;
        c.drawList = &list;
        c.clock = &clock;
        c.camera = &camera;
        c.currentResources = [this] { return resources; };
        return c;
    }()};
    Engine engine{[this] {
        Engine::Scene s;
        s.clock = &clock;
        s.scheduler = &scheduler;
        s.portionsClusterMeshManager = &portions;
        s.wormMeshManagerFactory = &wormFactory;
        return s;
    }()};
    MessageProcessor processor{engine};

    ClientWorld() {
        engine.Prepare();
        test::Bytes w;
        w.u8(1).i16(100);
        // 8000 portions on an 80 x 100 grid a unit apart, around the worms.
        w.size(8000);
        for (int i = 0; i < 8000; ++i) {
            const float r = engine.GetGameParams().worldRadius;
            const float x = static_cast<float>(i % 80) - 40.0f, y = static_cast<float>(i / 80) - 50.0f;
            const auto u = static_cast<std::uint32_t>((x / r + 1) * 32768) & 0xFFFF;
            const auto v = static_cast<std::uint32_t>((y / r + 1) * 32768) & 0xFFFF;
            w.i32((v << 16) | u).coord(0.2f).u8(i % 97 == 0 ? 80 : 1);
        }
        w.size(0).size(0);
        w.size(100);
        for (int i = 0; i < 100; ++i) {
            w.i16(i + 10);
            for (int k = 0; k < 5; ++k) w.i16(k);
            w.u8(0);
        }
        w.size(0);
        // Worms a unit apart, each 100 units long, all crossing the middle of the arena.
        w.size(100);
        for (int i = 0; i < 100; ++i) {
            w.i16(i + 10).f32(4000.0f).size(200);
            for (int p = 0; p < 200; ++p) w.coord(50.0f - p * 0.5f).coord(static_cast<float>(i) - 50.0f);
        }
        w.size(0).size(0);
        processor.Process(w.v);
        for (auto& [id, worm] : engine.GetWormsDict()) {
            worm->Step(worm->LastPoints()[0].x + 1.0f, worm->LastPoints()[0].y, false);
        }
    }
};

// One client frame: clock, session step (worm and portion kinematics and their mesh rebuilds)
// and draw submission. Argument 0: the default 40-unit view; 1: everything in view.
void BM_ClientFrame(benchmark::State& state) {
    ClientWorld world;
    Camera& camera = world.camera;
    camera.SetViewport(1280, 720);
    if (state.range(0) == 0) {
        camera.SetOrthographic(35.5f, 20.0f);
    } else {
        camera.SetOrthographic(160.0f, 90.0f);
    }
    camera.SetPosition({0, 0});
    world.engine.SetViewBorder(camera.ViewRect());
    SubmitOnlyRenderer renderer;
    for (int i = 0; i < 3; ++i) {  // fade-ins done, buffers sized
        world.clock.Tick();
        world.engine.UpdateDynamics();
    }
    for (auto _ : state) {
        world.clock.Tick();
        world.engine.UpdateDynamics();
        world.list.Draw(renderer, camera);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["worms"] = static_cast<double>(world.engine.GetWormsDict().size());
    state.counters["portions_drawn"] = world.portions.GetDrawnCount();
    state.counters["vertices"] = static_cast<double>(renderer.vertices) / iterations;
    state.counters["draw_calls"] = world.list.LastStats().drawCalls;
    state.SetBytesProcessed(static_cast<std::int64_t>(renderer.vertices * sizeof(Vertex)));
}
BENCHMARK(BM_ClientFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Pixels the rasteriser shades per frame over the window's pixels (overdraw), counted from the
// triangles drawn after clipping: the busy client world at the default view with its floor;
// argument 1 as the client draws it, 0 with the worms' glow quads whole.
// The counters are the figure; the time is only the counting.
void BM_ShadedPixelsPerFrame(benchmark::State& state) {
    ClientWorld world;
    ArenaBackground background(&world.list);
    background.SetWorldRadius(world.engine.GetGameParams().worldRadius);
    Camera& camera = world.camera;
    camera.SetViewport(1280, 720);
    camera.SetOrthographic(35.5f, 20.0f);
    camera.SetPosition({0, 0});
    world.engine.SetViewBorder(camera.ViewRect());
    for (int i = 0; i < 3; ++i) {
        world.clock.Tick();
        world.engine.UpdateDynamics();
    }
    // Argument 0: glow quads whole, as they were drawn before being cut to their visible part.
    if (state.range(0) == 0) {
        for (auto& [id, worm] : world.engine.GetWormsDict()) {
            auto* mesh = dynamic_cast<WormMeshManager*>(&worm->MeshManager());
            if (!mesh) continue;
            mesh->SetGlowCutToVisible(false);
            mesh->UpdateMesh(world.engine.GetViewBorder());
        }
    }
    PixelCountingRenderer counter(1280, 720);
    for (auto _ : state) {
        counter.BeginFrame(Color(0, 0, 0));
        world.list.Draw(counter, camera);
        counter.Present();
    }
    const auto& c = counter.GetCounts();
    const double window = 1280.0 * 720.0 * static_cast<double>(c.frames);
    state.counters["shaded_per_window_pixel"] = c.shadedPixels / window;
    state.counters["transparent_per_window_pixel"] = c.transparentPixels / window;
    state.counters["triangles"] = static_cast<double>(c.triangles) / static_cast<double>(c.frames);
}
BENCHMARK(BM_ShadedPixelsPerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A busy view (a dozen long worms, two thousand portions) drawn at 1280 x 720 headless: in
// software (argument 0) and with the window renderer on SDL's offscreen driver (argument 1),
// the worms' glows cut to what shows (second argument 1) or whole (0).
void BM_HeadlessFrame1280x720(benchmark::State& state) {
    World world;
    world.AddWorms(12, 100, 40.0f);
    world.AddPortions(2000, 70.0f);
    const auto kind = state.range(0) == 0 ? HeadlessRenderer::Kind::Software : HeadlessRenderer::Kind::Best;
    std::unique_ptr<Renderer> out = HeadlessRenderer::Create(1280, 720, kind);
    if (kind == HeadlessRenderer::Kind::Best && dynamic_cast<SoftwareRenderer*>(out.get())) {
        state.SkipWithError("no accelerated offscreen renderer here");
        return;
    }
    Camera camera;
    camera.SetViewport(1280, 720);
    camera.SetOrthographic(35.5f, 20.0f);  // the default 40-unit view height
    camera.SetPosition({0, 0});
    const Rect view = camera.ViewRect();
    // Second argument 0: the worms' glow quads whole, as before they were cut to what shows.
    for (auto& m : world.meshes) {
        m->SetGlowCutToVisible(state.range(1) != 0);
        m->UpdateMesh(view);
    }
    world.portionsManager->UpdateMesh(view);
    for (auto _ : state) {
        out->BeginFrame(Color(0.05f, 0.06f, 0.1f));
        world.list.Draw(*out, camera);
        out->Present();
    }
    // A frame is only done once its pixels can be read (the GPU path queues its work).
    std::string error;
    benchmark::DoNotOptimize(out->SaveScreenshot("/dev/null", &error));
    state.counters["draw_calls"] = world.list.LastStats().drawCalls;
    state.counters["triangles"] = static_cast<double>(world.list.LastStats().triangles);
}
BENCHMARK(BM_HeadlessFrame1280x720)->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zq

BENCHMARK_MAIN();
