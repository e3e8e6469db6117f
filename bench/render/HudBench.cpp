// One busy HUD frame over the world view: ten scoreboard rows with two team rows, 40 name
// labels, seven ability icons, ten floating texts and the joystick visuals. The renderer only
// counts what it is given, so the figure is the cost of building and submitting the HUD.
// "text_renders" counts texts rasterised over the measured frames (only new floating texts).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "assets/AssetsManager.h"
#include "render/GameView.h"
#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/HeadlessRenderer.h"
#include "runtime/gfx/PixelCountingRenderer.h"
#include "runtime/gfx/Renderer.h"
#include "runtime/gfx/SoftwareRenderer.h"
#include "runtime/ui/CachedGroup.h"
#include "runtime/ui/FontLibrary.h"
#include "runtime/ui/TextRenderer.h"
#include "session/Engine.h"
#include "shell/Localisation.h"
#include "shell/Scheduler.h"

namespace zq {
namespace {

// Keeps no geometry, just a running vertex count for the frame in progress.
class CountingRenderer final : public Renderer {
public:
    // The size matches the one Hud gives its Screen.
    int Width() const override { return 1280; }
    int Height() const override { return 720; }
    // Starting from zero each frame makes the counter read after a run the total of the last
    // frame, not a sum over all of them.
    void BeginFrame(Color) override { vertices = 0; }
    void DrawGeometry(const Texture*, const float*, int, const Vertex*, int vertexCount, const std::uint16_t*, int,
                      BlendMode) override {
        vertices += vertexCount;
    }
    void SetClip(const Rect*) override {}
    void Present() override {}
    bool SaveScreenshot(const std::string&, std::string*) override { return false; }
    long long vertices = 0;
};

struct Hud {
    VirtualFrameClock clock{1.0 / 60.0};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    AssetsManager assets = AssetsManager(scheduler, HttpClient(), "http://127.0.0.1:1",
                                         (std::filesystem::temp_directory_path() / "zq_hud_bench").string());
    Localisation i18n;
    Input input;
    Screen screen;
    std::unique_ptr<FontLibrary> fonts;
    std::unique_ptr<GameView> view;
    std::unique_ptr<Engine> engine;
    std::vector<std::unique_ptr<IWormLabel>> labels;
    CountingRenderer out;

    Hud() {
        i18n.InitLanguage("en");
        screen.SetSize(1280, 720);
        screen.SetDpi(96);
        fonts = std::make_unique<FontLibrary>();
        GameView::Context c;
        c.clock = &clock;
        c.assetsManager = &assets;
        c.i18n = &i18n;
        c.input = &input;
        c.screen = &screen;
        c.fonts = fonts.get();
        view = std::make_unique<GameView>(std::move(c));
        Engine::Scene scene;
        scene.clock = &clock;
        scene.scheduler = &scheduler;
        view->InstallInto(scene);
        engine = std::make_unique<Engine>(scene);
        view->Attach(*engine);
        view->Init();
        view->WillAppear();
        engine->GetGameParams().wormThisId = 1;
        engine->GetGameParams().gameMode = GameMode::TEAM2;
        ScoreTableModel model;
        model.teamEntryList = {{1, 123456}, {2, 98765}};
        for (int i = 0; i < 40; ++i) {
            const auto id = static_cast<std::int16_t>(100 + i);
            auto& worm = engine->GetWormsDict()[id];
            worm = engine->CreateWorm("w", false);
            WormConfig cfg;
            cfg.id = id;
            cfg.name = u"player" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
            worm->SetConfig(cfg);
            labels.push_back(view->CreateWormLabel(cfg));
            labels.back()->SetOpacity(1.0f);
            if (i < 10) model.playerEntryList.push_back({id, 10000 - 100 * i});
        }
        engine->SetWormThisRank(14);
        view->GetScoreTable().UpdateFromModel(model);
        AbilitiesDict abilities;
        for (std::uint8_t t = 0; t < 7; ++t) {
            abilities[t] = Ability(t);
            abilities[t].enabled = true;
            abilities[t].percentDone = t / 7.0f;
        }
        view->GetAbilitiesRoot().UpdateFrom(abilities);
        view->Controls().SetMovableLeftHandedJoystickControl();
        view->SetStateGame();
        input.touchSupported = true;
        input.FeedTouchDown(1, {200, 200});
        TopUpTexts();
        Frame();  // the first frame rasterises every text
    }
    void TopUpTexts() {
        auto& texts = view->GetFloatingStringRoot();
        while (texts.EntryList().size() < 10) texts.WeightChanged(17.0f);
    }
    void Frame() { Frame(out); }
    void Frame(Renderer& to) {
        input.BeginFrame();
        clock.Tick();
        view->Update();
        TopUpTexts();
        to.BeginFrame({});
        view->RenderHud(to);
        to.Present();
    }
    // The score table and the minimap's picture drawn through offscreen layers, or directly.
    void SetLayers(bool on) {
        view->ScoreTableNode().GetComponent<CachedGroup>()->enabled = on;
        view->MiniMap().FindDescendant("minimap_picture")->GetComponent<CachedGroup>()->enabled = on;
    }
};

void BM_BusyHudFrame(benchmark::State& state) {
    Hud hud;
    // RenderCount is a running total shared by all renderers. Reading it after the Hud is built
    // leaves the texts of the setup out of the difference.
    const auto before = TextRenderer::RenderCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        hud.Frame();
        ++frames;
    }
    state.counters["text_renders"] = static_cast<double>(TextRenderer::RenderCount() - before);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["vertices"] = static_cast<double>(hud.out.vertices);
}
BENCHMARK(BM_BusyHudFrame)->Unit(benchmark::kMicrosecond);

// The same HUD rasterised by the accelerated offscreen renderer (Mesa's llvmpipe where there is
// no GPU), 1280 x 720, with the score table and minimap drawn directly (argument 0) or shown from
// their layers (1). CPU time is the whole process's, the rasteriser's threads included.
void BM_BusyHudRasterised(benchmark::State& state) {
    Hud hud;
    std::unique_ptr<Renderer> gl = HeadlessRenderer::Create(1280, 720);
    if (dynamic_cast<SoftwareRenderer*>(gl.get())) {
        state.SkipWithError("no accelerated offscreen renderer here");
        return;
    }
    PixelCountingRenderer counted(*gl);
    hud.SetLayers(state.range(0) == 1);
    for (int i = 0; i < 3; ++i) hud.Frame(counted);  // layers drawn, textures uploaded
    counted.ResetCounts();
    for (auto _ : state) hud.Frame(counted);
    // The queued work is done only once the frame can be read back.
    std::string error;
    benchmark::DoNotOptimize(gl->SaveScreenshot("/dev/null", &error));
    const auto& c = counted.GetCounts();
    const double frames = static_cast<double>(std::max<std::int64_t>(1, c.frames));
    state.counters["draw_calls"] = static_cast<double>(c.drawCalls) / frames;
    state.counters["shaded_per_window_pixel"] = c.shadedPixels / frames / (1280.0 * 720.0);
}
BENCHMARK(BM_BusyHudRasterised)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// 600 steady frames (ten seconds at 60 Hz) as one iteration: how many texts were rasterised.
void BM_SteadyHud600Frames(benchmark::State& state) {
    Hud hud;
    for (auto _ : state) {
        const auto before = TextRenderer::RenderCount();
        for (int i = 0; i < 600; ++i) hud.Frame();
        state.counters["text_renders"] = static_cast<double>(TextRenderer::RenderCount() - before);
    }
}
// One iteration is fixed because the counter is overwritten by each pass; it then stands for
// exactly 600 frames.
BENCHMARK(BM_SteadyHud600Frames)->Unit(benchmark::kMillisecond)->Iterations(1);

// The model repeats the ids, scores and teams the Hud was built with, so this times a snapshot
// that changes nothing on the board.
void BM_ScoreboardSnapshot(benchmark::State& state) {
    Hud hud;
    ScoreTableModel model;
    model.teamEntryList = {{1, 123456}, {2, 98765}};
    for (int i = 0; i < 10; ++i) model.playerEntryList.push_back({static_cast<std::int16_t>(100 + i), 10000 - 100 * i});
    for (auto _ : state) hud.view->GetScoreTable().UpdateFromModel(model);
}
BENCHMARK(BM_ScoreboardSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zq
BENCHMARK_MAIN();
