/*
 * Plays a recorded demo through the game's own engine and view, either off screen to make pictures
 * and a video or in a window to measure its frames. Both ways build one ReplayRig, whose Update
 * step feeds the demo's messages and then updates the view and the engine. Start is called once,
 * then PrepareFrame before each frame of the loop until it returns false. The rig itself does not
 * draw: the headless run draws only when a picture is due, the window run in its render stage.
 * Errors go to stderr and give exit code 1.
 */
#include "app/zelquin/ReplayCommand.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/zelquin/FrameStats.h"
#include "assets/AssetsManager.h"
#include "demo/Demo.h"
#include "demo/DemoClock.h"
#include "demo/DemoPlayer.h"
#include "render/GameView.h"
#include "runtime/ChildProcess.h"
#include "runtime/FrameLoop.h"
#include "runtime/Input.h"
#include "runtime/Paths.h"
#include "runtime/Screen.h"
#include "runtime/gfx/HeadlessRenderer.h"
#include "runtime/gfx/PixelCountingRenderer.h"
#include "runtime/gfx/Renderer.h"
#include "runtime/gfx/WindowRenderer.h"
#include "runtime/ui/FontLibrary.h"
#include "runtime/ui/SdlEventPump.h"
#include "session/Engine.h"
#include "session/MessageProcessor.h"
#include "shell/Localisation.h"
#include "shell/Logger.h"
#include "shell/MathUtils.h"
#include "shell/Scheduler.h"
#include "shell/Tweener.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("ReplayCommand");

// Fixed so that two exports of one demo give the same pictures (portion phases, tween stamps).
constexpr std::uint64_t REPLAY_SEED = 0x5eed'0f'de'30ULL;

// A folder that exists already is fine: create_directories reports no error for it. On failure
// `why` holds the text for the caller to print, with the system's message when there is one.
bool MakeDir(const std::string& dir, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        why = "cannot create " + dir + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    return true;
}

// Everything a replay draws with, wired as the live client wires it, on the demo's clock.
struct ReplayRig {
    // The members are built in the order they are declared, not in the order of this list.
    // RestoreLooks, Context and Scene are called in the middle of it and read members, so what
    // they use must be declared above the member they help to build.
    ReplayRig(const ReplayCommand::Options& o, const Demo& demo, Renderer& renderer)
        : loop(clock),
          scheduler(loop),
          tweener(scheduler),
          assets(scheduler, HttpClient(), o.resourcesHost, o.dataDir),
          fonts(o.fontFamily.empty() ? FontLibrary::DEFAULT_FAMILY : o.fontFamily),
          looksRestored(RestoreLooks(o, demo)),
          view(Context(o, renderer)),
          engine(Scene()),
          processor(engine),
          player(demo, engine, processor, clock) {
        view.Attach(engine);
        view.Init();
        view.WillAppear();
        view.SetStateGame();
        // Messages go in first, so the view and the engine update in the same frame that the demo
        // delivers them.
        step = loop.Add(FrameStage::Update, [this] {
            player.Feed();
            view.Update();
            engine.Update();
        });
    }

    // The order of these fields matters: the view's context points at the clock, assets, i18n,
    // input, screen, fonts and tweener, and the engine's scene at the clock, scheduler and view.
    // Each is built before its user and destroyed after it.
    DemoClock clock;
    FrameLoop loop;
    Scheduler scheduler;
    Tweener tweener;
    AssetsManager assets;
    Localisation i18n;
    FontLibrary fonts;
    // Stands between the assets and the view because its initialiser loads the cached catalogue
    // into the assets.
    bool looksRestored;
    Input input;
    Screen screen;
    GameView view;
    Engine engine;
    MessageProcessor processor;
    DemoPlayer player;
    // Declared last and so destroyed first, while the player, view and engine its callback uses
    // still exist.
    FrameLoop::Registration step;

private:
    // Before the view is made: it takes the looks the catalogue has when it starts.
    bool RestoreLooks(const ReplayCommand::Options& o, const Demo& demo) {
        // Without a data folder the cache is not tried at all. False is no error: the replay goes
        // on with the default looks.
        if (o.dataDir.empty() || !assets.RestoreCached()) {
            LOG.Info("No cached catalogue: the replay shows the built-in default looks");
            return false;
        }
        // A different revision is only logged; the cached looks are used all the same.
        if (assets.GetAssetsData().GetRevision() != demo.Header().catalogueRevision)
            LOG.Info("The demo was recorded with catalogue revision " + std::to_string(demo.Header().catalogueRevision) +
                     ", this one is " + std::to_string(assets.GetAssetsData().GetRevision()) +
                     ": missing items show the default look");
        return true;
    }
    // Runs inside the view's initialiser. It sets the language and the screen size before it hands
    // out the pointers, so the view starts with both in place.
    GameView::Context Context(const ReplayCommand::Options& o, const Renderer& renderer) {
        i18n.InitLanguage(o.language.empty() ? Localisation::GetSystemLanguageCode(Paths::MessagesLocale())
                                             : std::optional<std::string>(o.language));
        // The size comes from the renderer and not from the options, so the layout fits the
        // surface that is really drawn on.
        screen.SetSize(renderer.Width(), renderer.Height());
        GameView::Context context;
        context.clock = &clock;
        context.assetsManager = &assets;
        context.i18n = &i18n;
        context.input = &input;
        context.screen = &screen;
        context.fonts = &fonts;
        context.tweener = &tweener;
        return context;
    }
    // Runs inside the engine's initialiser, when the view is complete and can add its own parts to
    // the scene.
    Engine::Scene Scene() {
        Engine::Scene scene;
        scene.clock = &clock;
        scene.scheduler = &scheduler;
        scene.miniMapTexture = &assets.GetMiniMapTexture();
        view.InstallInto(scene);
        return scene;
    }
};

// Picture 1 is "frame_000001.png". The digits must match the pattern Play gives to ffmpeg, which
// reads the pictures back by number.
std::string FrameName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", n);
    return name;
}
}  // namespace

// Walks PATH from left to right and returns the first match. With "/usr/bin:/bin" the first pass
// takes characters 0 to 8 and the next starts at 9; there find() meets no colon, so min() ends the
// entry at 13. The start is then 14, past the size, and the loop stops. Empty entries are skipped,
// and an unset PATH is replaced by the two usual folders.
std::string ReplayCommand::FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// The JSON goes to stdout and errors to stderr, so the output can be piped to another program.
// Only the file's name is passed on, without its folders.
int ReplayCommand::Info(const std::string& file) {
    const Demo demo = Demo::Load(file);
    if (!demo.IsPlayable()) {
        std::cerr << "zelquin: " << file << ": " << demo.Error() << "\n";
        return 1;
    }
    std::cout << demo.InfoJson(std::filesystem::path(file).filename().string()) << "\n";
    return 0;
}

int ReplayCommand::Play(const Options& o) {
    const Demo demo = Demo::Load(o.file);
    if (!demo.IsPlayable()) {
        std::cerr << "zelquin: " << o.file << ": " << demo.Error() << "\n";
        return 1;
    }
    // Window mode leaves before the export options are looked at, so it makes neither numbered
    // pictures nor a video.
    if (!o.frameStats.empty()) return PlayInWindow(o, demo);
    std::string why;
    std::string ffmpeg;
    std::string frameDir = o.exportDir;
    std::filesystem::path tempFrames;
    // ffmpeg is looked for before anything is played, so a missing program shows at once and not
    // after a long replay. A video is made from numbered pictures: they go to the export folder if
    // one was given, else to a temporary one.
    if (!o.exportVideo.empty()) {
        ffmpeg = FindProgram("ffmpeg");
        if (ffmpeg.empty()) {
            std::cerr << "zelquin: --export-video needs ffmpeg, which is not installed (Debian: apt install ffmpeg); "
                         "--export-frames DIR writes the pictures without it\n";
            return 1;
        }
        if (frameDir.empty()) {
            // mkdtemp writes the folder's real name over the X characters, so this must be a
            // writable array and not a string literal.
            char pattern[] = "/tmp/zelquin-frames-XXXXXX";
            if (!::mkdtemp(pattern)) {
                std::cerr << "zelquin: cannot create a folder for the frames in /tmp\n";
                return 1;
            }
            tempFrames = pattern;
            frameDir = pattern;
        }
    }
    // Covers the temporary folder too, which exists by now and passes unchanged.
    if (!frameDir.empty() && !MakeDir(frameDir, why)) {
        std::cerr << "zelquin: " << why << "\n";
        return 1;
    }
    if (!o.screenshotDir.empty() && !MakeDir(o.screenshotDir, why)) {
        std::cerr << "zelquin: " << why << "\n";
        return 1;
    }
    const bool exporting = !frameDir.empty();
    // The rate divides the picture count further down, so zero must not get past here.
    if (exporting && (o.exportFps < 1 || o.exportFps > 240)) {
        std::cerr << "zelquin: --export-fps must be 1 to 240\n";
        return 1;
    }

    // Seeded before the rig is built, so that random numbers drawn during its set-up come from the
    // fixed seed too.
    MathUtils::Seed(REPLAY_SEED);
    // The software renderer draws the same pixels on every machine and every run.
    std::unique_ptr<Renderer> renderer = HeadlessRenderer::Create(o.width, o.height, HeadlessRenderer::Kind::Software);
    // The renderer is declared before the rig and so outlives it.
    ReplayRig rig(o, demo, *renderer);
    FrameLoop& loop = rig.loop;
    GameView& view = rig.view;
    DemoPlayer& player = rig.player;

    // Draws the present state as one full frame and saves it. It moves nothing forward, so calling
    // it again without RunFrame pictures the same moment. On failure it leaves the reason in
    // `why`, which is printed after the loop.
    auto shoot = [&](const std::string& path) {
        renderer->BeginFrame(view.ClearColor());
        view.Render(*renderer);
        view.RenderHud(*renderer);
        renderer->Present();
        std::string error;
        if (!renderer->SaveScreenshot(path, &error)) {
            why = "cannot write " + path + ": " + error;
            return false;
        }
        return true;
    };

    player.Start();
    int exported = 0, screenshots = 0;
    // The first numbered picture is due at the very start, the first screenshot after one second.
    // Later screenshots follow at 11 s, 21 s and so on.
    double nextExportSec = 0.0, nextShotSec = 1.0;
    const double duration = demo.GetSummary().durationSec;
    double nextProgress = 0.1;
    bool failed = false;
    while (!failed && player.PrepareFrame()) {
        loop.RunFrame();
        const double at = player.PositionSec();
        // Turns the demo's uneven frames into a fixed rate. At 30 a second, a frame at 0.00 s
        // followed by one at 0.10 s gives picture 1 and then pictures 2, 3 and 4, all of the
        // second frame, for the times 0.033, 0.067 and 0.100. Frames that come faster than the
        // rate get no picture of their own. The tiny addition keeps a frame that falls exactly on
        // a due time from being missed through rounding.
        while (exporting && at + 1e-9 >= nextExportSec && !failed) {
            failed = !shoot((std::filesystem::path(frameDir) / FrameName(++exported)).string());
            // Worked out from the count and not by adding a step each time, so rounding errors do
            // not build up over a long demo.
            nextExportSec = static_cast<double>(exported) / o.exportFps;
        }
        // At most one screenshot a frame, named after the whole second: 11.02 s gives
        // "replay_0011.png".
        if (!o.screenshotDir.empty() && at >= nextShotSec && !failed) {
            char name[48];
            std::snprintf(name, sizeof name, "replay_%04d.png", static_cast<int>(at));
            failed = !shoot((std::filesystem::path(o.screenshotDir) / name).string());
            ++screenshots;
            nextShotSec += SCREENSHOT_PERIOD_SEC;
        }
        // Progress is for exports of demos over 30 seconds, about every tenth of the length. It
        // goes to stderr and so stays out of the summary on stdout.
        if (exporting && duration > 30.0 && at >= nextProgress * duration) {
            std::fprintf(stderr, "zelquin: replay %.0f %% (%d frames)\n", nextProgress * 100.0, exported);
            nextProgress += 0.1;
        }
    }
    // One more picture of the state the demo ended in, whenever the last periodic one was.
    if (!failed && !o.screenshotDir.empty()) {
        failed = !shoot((std::filesystem::path(o.screenshotDir) / "replay_end.png").string());
        ++screenshots;
    }
    // Printed after a failed picture too, so the figures tell how far the replay got.
    std::printf("replay: %.1f s, %zu frames, %zu messages", player.PositionSec(), player.FramesPlayed(), player.MessagesFed());
    if (exporting) std::printf(", %d pictures in %s", exported, frameDir.c_str());
    if (!o.screenshotDir.empty()) std::printf(", %d screenshots in %s", screenshots, o.screenshotDir.c_str());
    std::printf("\n");
    int code = 0;
    if (failed) {
        std::cerr << "zelquin: " << why << "\n";
        code = 1;
    }
    // `ffmpeg` is set only when a video was asked for. After a failed picture the sequence is
    // incomplete, so no video is made from it.
    if (!failed && !ffmpeg.empty()) {
        const std::string pattern = (std::filesystem::path(frameDir) / "frame_%06d.png").string();
        std::string error;
        // The input rate equals the export rate, so the video runs at the demo's speed: 300
        // pictures at 30 a second last 10 seconds. "-y" replaces an existing file without asking,
        // as nobody may be there to answer.
        auto child = ChildProcess::Start({ffmpeg, "-y", "-loglevel", "error", "-framerate", std::to_string(o.exportFps), "-i",
                                          pattern, "-c:v", "libx264", "-pix_fmt", "yuv420p", o.exportVideo},
                                         &error);
        std::optional<ChildProcess::Status> status;
        if (child) status = child->Wait(std::chrono::hours(1));
        // `status` is empty when ffmpeg did not start or Wait brought back no result within the
        // hour; both count as failure, like a bad exit.
        if (!child || !status || !status->Succeeded()) {
            std::cerr << "zelquin: ffmpeg could not make " << o.exportVideo << (error.empty() ? std::string() : ": " + error)
                      << "\n";
            code = 1;
        } else {
            std::printf("video: %s\n", o.exportVideo.c_str());
        }
    }
    // Set only when this run made the folder itself, so pictures in a folder the user named stay.
    // The error code keeps a failed removal from throwing or changing the result.
    if (!tempFrames.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tempFrames, ec);
    }
    // A demo that broke off early has still been played and its pictures kept, but the exit code
    // tells scripts that it was not whole.
    if (!demo.StopNote().empty()) {
        std::cerr << "zelquin: " << o.file << ": " << demo.StopNote() << "\n";
        code = 1;
    }
    return code;
}

// The same replay with the loop in charge: drawing, presenting and stepping the player are
// callbacks here, and the loop runs until one of them calls Quit.
int ReplayCommand::PlayInWindow(const Options& o, const Demo& demo) {
    std::string why;
    if (!o.screenshotDir.empty() && !MakeDir(o.screenshotDir, why)) {
        std::cerr << "zelquin: " << why << "\n";
        return 1;
    }
    std::unique_ptr<WindowRenderer> window;
    try {
        WindowRenderer::Options wo;
        wo.title = "Zelquin replay";
        wo.width = o.width;
        wo.height = o.height;
        // Reading pixels back is asked for only when screenshots need it, so that a plain timing
        // run does without.
        wo.readBack = !o.screenshotDir.empty();
        window = std::make_unique<WindowRenderer>(wo);
    } catch (const std::exception& e) {
        std::cerr << "zelquin: --replay with --frame-stats plays in a window, and none opened: " << e.what() << "\n";
        return 1;
    }
    // The counting renderer wraps the window. Drawing goes through `renderer`, whichever that is,
    // while screenshots and upload counts are taken from the window itself. The window is declared
    // first because the wrapper refers to it.
    std::unique_ptr<PixelCountingRenderer> pixels;
    if (o.frameStats == "pixels") pixels = std::make_unique<PixelCountingRenderer>(*window);
    Renderer& renderer = pixels ? static_cast<Renderer&>(*pixels) : *window;

    MathUtils::Seed(REPLAY_SEED);
    ReplayRig rig(o, demo, renderer);
    FrameLoop& loop = rig.loop;
    DemoPlayer& player = rig.player;
    SdlEventPump pump(rig.input, rig.screen);
    bool failed = false;
    int screenshots = 0;
    double nextShotSec = 1.0;
    // These registrations are locals declared after the rig, so they are gone before its loop is
    // destroyed. Their callbacks use the locals above by reference.
    auto input = loop.Add(FrameStage::Input, [&] { pump.Poll(); });
    auto draw = loop.Add(FrameStage::RenderWorld, [&] {
        renderer.BeginFrame(rig.view.ClearColor());
        rig.view.Render(renderer);
        rig.view.RenderHud(renderer);
    });
    auto present = loop.Add(FrameStage::Present, [&] { renderer.Present(); });
    // Every frame from the first counts, as in a round.
    FrameStats stats(
        loop, [] { return true; }, pixels.get(), [&window] { return window->UploadCount(); });
    // Works in the Present stage, after this frame's update and drawing, and gets the player ready
    // for the frame that follows.
    auto next = loop.Add(FrameStage::Present, [&] {
        const double at = player.PositionSec();
        if (!o.screenshotDir.empty() && at >= nextShotSec) {
            char name[48];
            std::snprintf(name, sizeof name, "replay_%04d.png", static_cast<int>(at));
            const std::string path = (std::filesystem::path(o.screenshotDir) / name).string();
            std::string error;
            if (!window->SaveScreenshot(path, &error)) {
                why = "cannot write " + path + ": " + error;
                failed = true;
            }
            ++screenshots;
            nextShotSec += SCREENSHOT_PERIOD_SEC;
        }
        // PrepareFrame stands first and so is called whether or not a time limit is set. A limit
        // of 0 means none.
        const bool more = player.PrepareFrame() && !(o.seconds > 0 && player.PositionSec() > o.seconds);
        // A picture that failed, the demo's end, a closed window and an outside stop request all
        // leave by this one way, so the summary below is still printed.
        if (failed || !more || pump.quitRequested || (o.stopRequested && o.stopRequested())) loop.Quit();
    });
    loop.SetFrameRateLimit(o.fps);
    player.Start();
    // The first frame is prepared here and the later ones in the callback above. A demo that has
    // none to prepare goes straight to the summary.
    if (player.PrepareFrame()) loop.Run();
    std::printf("replay in a window: %.1f s, %zu frames, %zu messages", player.PositionSec(), player.FramesPlayed(),
                player.MessagesFed());
    if (!o.screenshotDir.empty()) std::printf(", %d screenshots in %s", screenshots, o.screenshotDir.c_str());
    std::printf("\n%s\n", stats.Summary().c_str());
    int code = 0;
    if (failed) {
        std::cerr << "zelquin: " << why << "\n";
        code = 1;
    }
    if (!demo.StopNote().empty()) {
        std::cerr << "zelquin: " << o.file << ": " << demo.StopNote() << "\n";
        code = 1;
    }
    return code;
}

}  // namespace zq
