// zelquin: parses the settings, sets up the data directory, logging and preferences, and runs
// the frame loop: in a window when a display is available, otherwise headless on the virtual
// clock. The game itself plugs into the loop as it lands.
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "runtime/ConfigParser.h"
#include "runtime/FrameLoop.h"
#include "runtime/Input.h"
#include "runtime/Log.h"
#include "runtime/Paths.h"
#include "runtime/PreferenceStore.h"
#include "runtime/RealFrameClock.h"
#include "runtime/Screen.h"
#include "runtime/SecretStore.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/WindowRenderer.h"
#include "runtime/ui/SdlEventPump.h"
#include "shell/ClientSettings.h"
#include "shell/Logger.h"
#include "shell/Scheduler.h"
#include "shell/ZQPrefsStorage.h"

#ifdef ZQ_HAVE_PRACTICE_SERVER
#include "server/PracticeServer.h"
#endif

namespace {

volatile std::sig_atomic_t stopSignal = 0;
void OnStopSignal(int) { stopSignal = 1; }

// SDL would fall back to an invisible offscreen window; without a display we run headless.
bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

struct ProgramFlags {
    bool headless = false;
    double seconds = -1.0;  // < 0: the mode's default
    double frameDeltaSec = 1.0 / 60.0;
    int fps = 60;
};

struct RunSummary {
    std::uint64_t frames = 0;
    std::uint64_t fixedTicks = 0;
    double clockSec = 0.0;
};

// Frames until `seconds` of the clock have passed (0: until a signal or a quit request).
RunSummary RunLoop(zq::FrameLoop& loop, double seconds) {
    auto stopper = loop.Add(zq::FrameStage::UPDATE, [&loop, seconds] {
        if (stopSignal || (seconds > 0 && loop.Clock().TimeSecPrecise() >= seconds - 1e-9)) loop.Quit();
    });
    loop.Run();
    return {loop.Clock().FrameCount(), loop.FixedTickCount(), loop.Clock().TimeSecPrecise()};
}

}  // namespace

int main(int argc, char** argv) {
    zq::ClientSettings settings;
    ProgramFlags flags;
    const zq::Paths envPaths = zq::Paths::FromEnvironment();

    zq::ConfigParser parser("zelquin", "Zelquin: steer a worm in an arena shared with other players.");
    parser.SetDefaultConfigFile(envPaths.DefaultConfigFile().string());
    settings.Register(parser);
    parser.AddBool("headless", flags.headless, "Run without a window, on the virtual frame clock",
                   zq::ConfigParser::Options{.cliOnly = true});
    parser.AddDouble("seconds", flags.seconds,
                     "Stop after this many seconds of the frame clock; 0 runs until interrupted",
                     zq::ConfigParser::Options{.cliOnly = true, .shownDefault = "5 headless, 0 in a window", .min = 0});
    parser.AddDouble("frame-delta", flags.frameDeltaSec, "Duration of one headless frame in seconds",
                     zq::ConfigParser::Options{.cliOnly = true, .min = 0, .max = 1});
    parser.AddInt("fps", flags.fps, "Frame-rate limit of the window (0: vsync only)",
                  zq::ConfigParser::Options{.cliOnly = true, .min = 0, .max = 1000});

    const zq::ConfigParser::Result parsed = parser.Parse(argc, argv);
    if (parsed.action == zq::ConfigParser::Result::Action::EXIT) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.message << (parsed.exitCode == 0 ? "" : "\n");
        return parsed.exitCode;
    }
    for (const auto& warning : parsed.warnings) std::cerr << "zelquin: warning: " << warning << "\n";
    settings.Normalize();
    if (const std::string why = settings.CheckConsistency(); !why.empty()) {
        std::cerr << "zelquin: " << why << "\n";
        return 2;
    }

    zq::LogChannel::Level level = zq::LogChannel::Level::Info;
    zq::LogChannel::ParseLevel(settings.logLevel, level);
    zq::LogChannel::SetLevel(level);
    static const zq::Logger& LOG = zq::Logger::GetLogger("zelquin");

    const zq::Paths paths = zq::Paths::FromEnvironment(settings.dataDir);
    try {
        paths.EnsureDataDir();
    } catch (const std::exception& e) {
        std::cerr << "zelquin: " << e.what() << "\n";
        return 1;
    }
    LOG.Info("settings: " + settings.Describe());
    if (!parsed.configFile.empty()) LOG.Info("config file: " + parsed.configFile);
    LOG.Info("data directory: " + paths.DataDir().string());

    auto preferences = zq::PreferenceStore::Open(paths.DataDir() / zq::PreferenceStore::FILE_NAME);
    auto secrets = zq::SecretStore::Open(paths.DataDir());
    zq::ZQPrefsStorage::Bind(*preferences, *secrets);
    LOG.Info("credentials kept in the " + std::string(secrets->Kind()) + " store");

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    std::string gatewayUrl = settings.gatewayUrl;
#ifdef ZQ_HAVE_PRACTICE_SERVER
    std::unique_ptr<zq::server::PracticeServer> practice;
    if (settings.UsesEmbeddedServer()) {
        zq::server::PracticeServerOptions options;
        options.dataDir = (paths.DataDir() / "practice-server").string();
        practice = std::make_unique<zq::server::PracticeServer>(options);
        try {
            practice->Start();
            gatewayUrl = practice->GatewayUrl();
            if (settings.resourcesUrl.empty()) settings.resourcesUrl = practice->ResourceUrl();
            LOG.Info("embedded practice server: gateway " + gatewayUrl + ", resources " + settings.resourcesUrl);
        } catch (const std::exception& e) {
            LOG.Error("the embedded practice server did not start", e);
            practice.reset();
        }
    }
#endif

    // A window when the machine has a display; headless otherwise.
    std::unique_ptr<zq::WindowRenderer> window;
    if (!flags.headless && !HasDisplay()) {
        LOG.Info("no display, running headless");
    } else if (!flags.headless) {
        try {
            window = std::make_unique<zq::WindowRenderer>(zq::WindowRenderer::Options{});
        } catch (const std::exception& e) {
            LOG.Warn(std::string("no window (") + e.what() + "), running headless");
        }
    }

    RunSummary summary;
    if (window) {
        zq::RealFrameClock clock;
        zq::FrameLoop loop(clock);
        zq::Scheduler scheduler(loop);
        zq::Input input;
        zq::Screen screen;
        zq::SdlEventPump pump(input, screen);
        loop.SetFrameRateLimit(flags.fps);
        auto poll = loop.Add(zq::FrameStage::INPUT, [&] {
            pump.Poll();
            if (pump.quitRequested) loop.Quit();
        });
        auto clear = loop.Add(zq::FrameStage::RENDER_WORLD, [&] { window->BeginFrame(zq::Color(0.06f, 0.07f, 0.12f)); });
        auto present = loop.Add(zq::FrameStage::PRESENT, [&] { window->Present(); });
        summary = RunLoop(loop, flags.seconds < 0 ? 0.0 : flags.seconds);
    } else {
        zq::VirtualFrameClock clock(flags.frameDeltaSec);
        zq::FrameLoop loop(clock);
        zq::Scheduler scheduler(loop);
        summary = RunLoop(loop, flags.seconds < 0 ? 5.0 : flags.seconds);
    }

    std::printf("zelquin %s: %s, %llu frames, %llu fixed ticks, %.3f s of frame clock\n", settings.versionString.c_str(),
                window ? "window" : "headless", static_cast<unsigned long long>(summary.frames),
                static_cast<unsigned long long>(summary.fixedTicks), summary.clockSec);
    std::printf("  data %s, preferences %s, credentials in the %s store\n", paths.DataDir().c_str(),
                preferences->IsPersistent() ? "on disk" : "in memory only", std::string(secrets->Kind()).c_str());
    std::printf("  gateway %s\n", gatewayUrl.empty() ? "(none: embedded practice server unavailable)" : gatewayUrl.c_str());

    zq::ZQPrefsStorage::Unbind();
    return 0;
}
