// zelquin: the game. Parses the settings, sets up the data directory, logging and preferences,
// starts the embedded practice server when no gateway is configured, and runs GameApp: in a
// window when a display is available, otherwise headless on the virtual clock, where the
// autopilot (--autoplay) or a UI script (--script) plays.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "account/SignInEndpoints.h"
#include "app/zelquin/Autopilot.h"
#include "app/zelquin/EventLog.h"
#include "app/zelquin/FolderMigration.h"
#include "app/zelquin/FrameStats.h"
#include "app/zelquin/GameApp.h"
#include "app/zelquin/HeadTrace.h"
#include "app/zelquin/ReplayCommand.h"
#include "app/zelquin/SignInCommand.h"
#include "app/zelquin/UiDriver.h"
#include "app/zelquin/UiScript.h"
#include "runtime/ConfigParser.h"
#include "runtime/FrameLoop.h"
#include "runtime/Input.h"
#include "runtime/Log.h"
#include "runtime/Paths.h"
#include "runtime/PreferenceStore.h"
#include "runtime/RealFrameClock.h"
#include "runtime/Screen.h"
#include "runtime/SecretStore.h"
#include "runtime/SessionBus.h"
#include "runtime/UserTimerNotifications.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/gfx/HeadlessRenderer.h"
#include "runtime/gfx/PixelCountingRenderer.h"
#include "runtime/gfx/WindowRenderer.h"
#include "runtime/ui/FontLibrary.h"
#include "runtime/ui/SdlEventPump.h"
#include "services/CrashReportsManager.h"
#include "services/DeviceServices.h"
#include "session/Worm.h"
#include "shell/AppIdentity.h"
#include "shell/BuiltInResources.h"
#include "shell/ClientSettings.h"
#include "shell/Logger.h"
#include "shell/Scheduler.h"
#include "shell/ZQPrefsStorage.h"

#ifdef ZQ_HAVE_PRACTICE_SERVER
#include "server/PracticeServer.h"
#endif

namespace {

// The signal that asked the program to stop (SIGINT, SIGTERM), 0 while none did.
volatile std::sig_atomic_t stopSignal = 0;
// Storing the number is all that happens in the handler, since little else may be done there. The
// frame loop polls the value in its Update stage, and the replay and sign-in commands read it
// through callbacks, so stopping takes effect at their next look.
void OnStopSignal(int signal) { stopSignal = signal; }

// SDL would fall back to an invisible offscreen window; without a display we run headless.
bool HasDisplay() {
    // A variable that is set but empty counts as absent. SDL_VIDEODRIVER is in the list so that
    // naming a driver leads to the window path even without a display server. A true result is no
    // promise: main still falls back to headless when the window cannot be made.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

// The parser is handed references to these fields, so the struct has to outlive Parse. The initial
// values double as "not given" marks, which main tests later: negative numbers for seconds and
// autoplay, empty strings for files and modes.
struct ProgramFlags {
    bool headless = false;
    double seconds = -1.0;  // < 0: the mode's default
    double frameDeltaSec = 1.0 / 60.0;
    int fps = 60;
    // Values above 0 ask for that many rounds. With -1 or 0 the autopilot still plays one round
    // when the run is headless, has no script and was given no --seconds.
    int autoplay = -1;
    double roundLimitSec = 0;  // rounds; -1: none, 0 after a bare --autoplay means 1
    std::string screenshotDir;
    std::string eventsFile;
    std::string scriptFile;
    std::string policy = "food";
    std::string size = "1280x720";
    std::string signIn;  // google or facebook
    bool reset = false;
    std::string caFile;
    std::string music, sfx;  // "true", "false" or empty (the stored switch)
    int volume = 100;
    std::string frameStats;  // empty, on or pixels
    std::string headTrace;
    std::string replay, replayInfo, exportFrames, exportVideo;
    int exportFps = 30;
    int demosKept = 20;
};

// "true"/"false" of a switch flag; empty: not given.
std::optional<bool> SwitchFlag(const std::string& value) {
    // No value means the run keeps the switch stored in Settings. Whatever is not one of the three
    // "on" words below reads as off, so this relies on the flag's validator having refused other
    // text.
    if (value.empty()) return std::nullopt;
    return value == "true" || value == "on" || value == "1";
}

// "--autoplay" alone means one round; its count may follow as "--autoplay=N" or "--autoplay N".
std::vector<std::string> NormalizeArgs(int argc, char** argv) {
    std::vector<std::string> in(argv, argv + argc), out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != "--autoplay") {
            out.push_back(in[i]);
            continue;
        }
        // A following argument is taken as the count when it consists of digits alone, so in
        // "--autoplay --headless" the second flag stays a flag. The test for empty is needed
        // because find_first_not_of returns npos on an empty string too, which would pass as a
        // number.
        const bool countFollows =
            i + 1 < in.size() && !in[i + 1].empty() && in[i + 1].find_first_not_of("0123456789") == std::string::npos;
        // The ++i consumes the count so that it is not copied again as a stray argument:
        // "--autoplay 3" becomes the single "--autoplay=3", and a bare "--autoplay" becomes
        // "--autoplay=1".
        out.push_back("--autoplay=" + (countFollows ? in[++i] : std::string("1")));
    }
    return out;
}

// Copied out of the loop when it ends, so that main can still print the figures after the game
// object has been destroyed.
struct RunSummary {
    std::uint64_t frames = 0;
    std::uint64_t fixedTicks = 0;
    double clockSec = 0.0;
};

// Frames until `seconds` of the clock have passed (0: until a signal or a quit request).
RunSummary RunLoop(zq::FrameLoop& loop, double seconds, const std::function<bool()>& finished = {}) {
    // The callback refers to `finished` and the loop by reference. That holds because Run returns
    // before this function does, and the registration is kept in a local meanwhile.
    auto stopper = loop.Add(zq::FrameStage::Update, [&loop, seconds, &finished] {
        // The small tolerance absorbs rounding in the clock's sum of frame times: a limit of 1 s
        // at 60 frames a second may be reached as 0.9999999999, which would otherwise cost one
        // more frame.
        if (stopSignal || (seconds > 0 && loop.Clock().TimeSecPrecise() >= seconds - 1e-9)) loop.Quit();
        // An empty std::function throws when called, hence the first test. The callback is asked
        // even in a frame where the signal or the limit has just stopped the loop, so a quit
        // request made in that frame still reaches the script.
        if (finished && finished()) loop.Quit();
    });
    loop.Run();
    return {loop.Clock().FrameCount(), loop.FixedTickCount(), loop.Clock().TimeSecPrecise()};
}

}  // namespace

// One line per round: screens passed, duration, score, rank, what ended it (`stopSignal`: the
// signal that stopped the run, 0 when --seconds did).
void PrintRounds(const zq::EventLog& events, int signal) {
    int n = 0;
    for (const auto& r : events.Rounds()) {
        ++n;
        std::string screens;
        for (const auto& v : r.screens) screens += (screens.empty() ? "" : " > ") + v;
        // A negative start marks a round whose play never began. Such a round, or one whose end
        // lies before its start, is shown as 0.0 s and not as a negative duration.
        const double duration = r.startSec >= 0 && r.endSec >= r.startSec ? r.endSec - r.startSec : 0.0;
        const std::string rank =
            r.rank > 0 ? "rank " + std::to_string(r.rank) + " of " + std::to_string(r.rankOf) : std::string("no rank yet");
        // The literal "cut off" has to match the text the event log stores for a round that was
        // interrupted. Other endings are printed as they were recorded, and an empty one means
        // that no end was noted.
        const std::string ended = r.ended.empty()        ? "still running"
                                  : r.ended == "cut off" ? (signal == 0 ? std::string("cut off by --seconds while playing")
                                                                        : "stopped by " +
                                                                              std::string(signal == SIGINT    ? "SIGINT"
                                                                                          : signal == SIGTERM ? "SIGTERM"
                                                                                                              : "a signal") +
                                                                              " while playing")
                                                         : r.ended;
        std::printf("round %d: %s, %.1f s, score %d, %s, %s\n", n, r.gameMode.empty() ? "?" : r.gameMode.c_str(), duration,
                    r.score, rank.c_str(), ended.c_str());
        std::printf("  screens: %s\n", screens.c_str());
    }
}

// Control passes a chain of early exits before a game exists: help or usage errors, --reset,
// --replay-info, --replay and --sign-in each return on their own. Their order matters, as the ones
// before EnsureDataDir run without having created the data directory through it.
int main(int argc, char** argv) {
    // Before SDL, libsecret or GIO look for a session bus: none of them may start one.
    zq::SessionBus::PreventAutolaunch();
    // The environment is settled before any thread starts: a setenv beside a getenv can crash.
    zq::WindowRenderer::NameWindows(zq::AppIdentity::APP_ID);
    zq::ClientSettings settings;
    ProgramFlags flags;
    // These paths come from the environment alone and serve to find the configuration files. The
    // data directory may itself be set in those files, so the paths are worked out a second time
    // after parsing, with settings.dataDir.
    const zq::Paths envPaths = zq::Paths::FromEnvironment(zq::AppIdentity::NAME);

    zq::ConfigParser parser(
        "zelquin",
        "Zelquin: steer a worm in an arena shared with other players. Opens a window when there is a display; "
        "without one (or with --headless) it runs on the virtual clock, where --autoplay plays rounds through the "
        "menus and --script drives the UI step by step. UI script commands, one per line (# starts a comment): "
        "wait-for VIEW [SECONDS] | tap NODE-PATH | type NODE-PATH TEXT | swipe NODE-PATH DX | key NAME (escape, "
        "return, backspace, space, tab) | wait SECONDS | screenshot NAME | expect-text NODE-PATH TEXT | autoplay [N] | focus "
        "on|off. "
        "Node paths start at a view, e.g. MainMenuView/ButtonGuestPlay. A failed step prints the step, its line and "
        "the view tree near the target, and exits 1.");
    parser.SetDefaultConfigFile(envPaths.DefaultConfigFile().string());
    std::vector<std::string> systemFiles;
    for (const auto& file : envPaths.SystemConfigFiles()) systemFiles.push_back(file.string());
    parser.SetSystemConfigFiles(std::move(systemFiles));
    parser.SetVersion(zq::ConfigParser::VersionLine("zelquin", ZQ_VERSION, ZQ_REVISION_CODE));
    settings.Register(parser);
    // Shared by the flags that describe a single run and so are accepted on the command line
    // alone.
    const zq::ConfigParser::Options cli{.cliOnly = true};
    parser.AddBool("headless", flags.headless, "Run without a window, on the virtual frame clock", cli);
    // The lowest accepted value is 0, so the initial -1 cannot be typed by a user and reliably
    // means "not given". An explicit 0 is thereby distinct from leaving the flag out.
    parser.AddDouble("seconds", flags.seconds,
                     "Stop after this many seconds of the frame clock; 0 runs until the work is done or interrupted",
                     zq::ConfigParser::Options{.cliOnly = true, .shownDefault = "5 headless without autoplay or script, else 0", .min = 0});
    parser.AddDouble("frame-delta", flags.frameDeltaSec, "Duration of one headless frame in seconds",
                     zq::ConfigParser::Options{.cliOnly = true, .min = 0, .max = 1});
    parser.AddInt("fps", flags.fps,
                  "Frame-rate limit; headless runs keep real time at this rate. 0: none, and headless menus and scripts "
                  "run as fast as frames are made, while a round still keeps real time (1 / --frame-delta frames a "
                  "second), as the game server lives in it",
                  zq::ConfigParser::Options{.cliOnly = true, .min = 0, .max = 1000});
    parser.AddInt("autoplay", flags.autoplay,
                  "Play N rounds from the main menu's play button (--autoplay=N or --autoplay N; alone: 1)",
                  zq::ConfigParser::Options{.cliOnly = true, .shownDefault = "off", .min = -1, .max = 1000});
    parser.AddString("autopilot", flags.policy, "Steering of the autopilot: food, circle or heading", cli);
    parser.AddDouble("round-limit", flags.roundLimitSec,
                     "With --autoplay: leave a round through the pause panel after this many seconds of play "
                     "(0: play each round until it ends)",
                     cli);
    parser.AddString("screenshot-dir", flags.screenshotDir, "Save a PNG of every screen the autopilot or script passes here", cli);
    parser.AddString("events", flags.eventsFile, "Write what a player would see happen as JSON Lines to this file", cli);
    parser.AddString("script", flags.scriptFile, "Drive the UI with the commands in this file", cli);
    parser.AddString("size", flags.size, "Window or headless picture size, WxH", cli);
    parser.AddString("ca-file", flags.caFile, "Extra PEM CA bundle trusted for https:// and wss:// besides the system store",
                     cli);
    // A validator returns an empty string for a good value and the error text for a bad one. The
    // words accepted here must stay in step with SwitchFlag: a new word for "on" added here alone
    // would be read there as off.
    const auto onOff = [](const std::string& v) {
        return v.empty() || v == "true" || v == "false" || v == "on" || v == "off" || v == "1" || v == "0"
                   ? std::string()
                   : std::string("must be true or false");
    };
    parser.AddString("music", flags.music, "Music on or off for this run (true or false), whatever Settings say",
                     zq::ConfigParser::Options{.cliOnly = true, .validate = onOff, .shownDefault = "the Settings switch"});
    parser.AddString("sfx", flags.sfx, "Sound effects on or off for this run (true or false), whatever Settings say",
                     zq::ConfigParser::Options{.cliOnly = true, .validate = onOff, .shownDefault = "the Settings switch"});
    parser.AddInt("volume", flags.volume,
                  "Master volume of this run, 0..100 (the music and effects levels of Settings apply under it). "
                  "Sound plays in a window, or headless when SDL_AUDIODRIVER names a driver (e.g. disk)",
                  zq::ConfigParser::Options{.cliOnly = true, .min = 0, .max = 100});
    parser.AddString("frame-stats", flags.frameStats,
                     "Print figures of the round frames at the end: frames per second, page faults per frame, "
                     "private memory; 'pixels' adds the pixels shaded per frame over the window's (counting them "
                     "costs frame time). With --replay the recorded round plays in a window, one recorded frame per "
                     "window frame up to --fps, so that every run draws the same frames",
                     zq::ConfigParser::Options{.cliOnly = true, .validate = [](const std::string& v) {
                                                   return v.empty() || v == "on" || v == "pixels"
                                                              ? std::string()
                                                              : std::string("must be on or pixels");
                                               }});
    parser.AddString("head-trace", flags.headTrace,
                     "Write the own worm's head as each round frame drew it to this CSV file (world and screen "
                     "position, server frame); bench/jitter/head_motion.py reads it",
                     cli);
    parser.AddBool("reset", flags.reset,
                   "Remove every come-back reminder this user has scheduled, then exit (preferences and sign-in stay)", cli);
    parser.AddString("sign-in", flags.signIn,
                     "Sign in with google or facebook in the browser (or restore the stored sign-in), print the "
                     "signed-in user and exit",
                     zq::ConfigParser::Options{.cliOnly = true, .validate = [](const std::string& v) {
                                                   return v.empty() || v == "google" || v == "facebook"
                                                              ? std::string()
                                                              : std::string("must be google or facebook");
                                               }});

    parser.AddString("replay", flags.replay,
                     "Play a recorded round (a .zqdemo file) headless, with --screenshot-dir, --export-frames or "
                     "--export-video for pictures, and exit (with --frame-stats: in a window; --seconds stops it "
                     "that far into the round)",
                     cli);
    parser.AddString("replay-info", flags.replayInfo, "Print a recorded round's header and summary as JSON and exit", cli);
    parser.AddString("export-frames", flags.exportFrames, "With --replay: write every frame as a numbered PNG to this folder",
                     cli);
    parser.AddInt("export-fps", flags.exportFps, "With --export-frames or --export-video: pictures per second of play",
                  zq::ConfigParser::Options{.cliOnly = true, .min = 1, .max = 240});
    parser.AddString("export-video", flags.exportVideo,
                     "With --replay: make this video (e.g. round.mp4) with ffmpeg, which must be installed", cli);
    // Unlike the run flags above, this option is not marked cliOnly, as it is a lasting preference
    // rather than a property of one run.
    parser.AddInt("demos-kept", flags.demosKept,
                  "Recorded rounds kept in the demos folder besides those marked to keep; 0 records none",
                  zq::ConfigParser::Options{.min = 0, .max = 10000});

    // The pointers collected below point into these strings, so the vector must stay alive and
    // unchanged until Parse has returned.
    std::vector<std::string> args = NormalizeArgs(argc, argv);
    std::vector<const char*> argPointers;
    for (const auto& a : args) argPointers.push_back(a.c_str());
    const zq::ConfigParser::Result parsed = parser.Parse(static_cast<int>(argPointers.size()), argPointers.data());
    if (parsed.action == zq::ConfigParser::Result::Action::Exit) return parser.Finish(parsed);
    for (const auto& warning : parsed.warnings) std::cerr << "zelquin: warning: " << warning << "\n";
    // Normalizing comes first so that the consistency check, and the code after it, see the
    // settings in their final form.
    settings.Normalize();
    if (const std::string why = settings.CheckConsistency(); !why.empty()) return parser.UsageError(why);
    if (!flags.caFile.empty()) {
        // The file is opened merely to test that it can be read. A mistyped path is then reported
        // as a usage error at once, and not as a failed connection later.
        if (std::ifstream ca(flags.caFile); !ca) return parser.UsageError("cannot read --ca-file " + flags.caFile);
    }
    // Declared without a value: ParsePolicy fills it in, and leaving main when it reports failure
    // keeps an unset policy from reaching the autopilot or the script.
    zq::BotPlayer::Policy policy;
    if (!zq::BotPlayer::ParsePolicy(flags.policy, policy))
        return parser.UsageError("--autopilot must be food, circle or heading");
    // Written as a negated comparison so that NaN is refused as well: NaN < 0 is false and would
    // slip through the plain form.
    if (!(flags.roundLimitSec >= 0)) return parser.UsageError("--round-limit must be 0 or more seconds");
    int width = 1280, height = 720;
    // The extra %c catches trailing text. "1280x720" converts two values and passes, "1280x720px"
    // converts three and is refused, and "1280" converts one and is refused. The sizes are then
    // held to 64..8192 on both sides.
    if (char tail = 0; std::sscanf(flags.size.c_str(), "%dx%d%c", &width, &height, &tail) != 2 || width < 64 ||
                       height < 64 || width > 8192 || height > 8192) {
        return parser.UsageError("--size must be WxH, e.g. 1280x720");
    }
    std::unique_ptr<zq::UiScript> script;
    if (!flags.scriptFile.empty()) {
        try {
            // The whole script is read and checked before a server or window is started, so a
            // malformed line ends the program here with its message.
            script = std::make_unique<zq::UiScript>(zq::UiScript::Load(flags.scriptFile));
        } catch (const std::exception& e) {
            return parser.UsageError(e.what());
        }
    }

    if ((!flags.exportFrames.empty() || !flags.exportVideo.empty()) && flags.replay.empty())
        return parser.UsageError("--export-frames and --export-video go with --replay FILE");
    // A replay with frame statistics is drawn in a window, while exports are drawn headless. The
    // two contradict each other, as does --headless, and such a mix is refused rather than having
    // one flag quietly win.
    if (!flags.replay.empty() && !flags.frameStats.empty()) {
        if (!flags.exportFrames.empty() || !flags.exportVideo.empty())
            return parser.UsageError("--export-frames and --export-video draw headless: leave out --frame-stats");
        if (flags.headless) return parser.UsageError("--replay with --frame-stats plays in a window: leave out --headless");
    }

    zq::LogChannel::Level level = zq::LogChannel::Level::Info;
    zq::LogChannel::ParseLevel(settings.logLevel, level);
    zq::LogChannel::SetLevel(level);
    // Being static, the reference can be used in the lambda that starts the practice server
    // without capturing it. An ordinary local would have to be captured there.
    static const zq::Logger& LOG = zq::Logger::GetLogger("zelquin");
    // Handled before the data directory, preferences and credentials are opened, so this run does
    // not touch them.
    if (flags.reset) {
        zq::UserTimerNotifications reminders(zq::UserTimerNotifications::Options{zq::DeviceServices::REMINDER_UNIT_PREFIX});
        reminders.CancelAll();
        reminders.Finish();
        std::printf("zelquin: come-back reminders removed from %s\n", reminders.UnitDir().c_str());
        return 0;
    }

    // The final paths, with the configured data directory applied. Code from here on must use
    // these and not envPaths.
    const zq::Paths paths = zq::Paths::FromEnvironment(zq::AppIdentity::NAME, settings.dataDir);
    if (!flags.replayInfo.empty()) return zq::ReplayCommand::Info(flags.replayInfo);
    if (!flags.replay.empty()) {
        zq::ReplayCommand::Options ro;
        ro.file = flags.replay;
        ro.screenshotDir = flags.screenshotDir;
        ro.exportDir = flags.exportFrames;
        ro.exportFps = flags.exportFps;
        ro.exportVideo = flags.exportVideo;
        ro.width = width;
        ro.height = height;
        // The replay is given the cache folder as its data folder, so that it can find textures
        // the game has already downloaded.
        ro.dataDir = paths.CacheDir().string();
        ro.resourcesHost = settings.resourcesUrl;
        // The embedded server's resource address names the cached textures (kept from its last run).
        if (std::ifstream kept(paths.DataDir() / "practice-server" / "resource-port"); ro.resourcesHost.empty() && kept) {
            // A configured resource address wins, as the file is used just when that is empty.
            // With a file holding 40123 the replay looks up textures under port 40123 of the local
            // host. If no number can be read, the address stays empty.
            int port = 0;
            if (kept >> port) ro.resourcesHost = "http://127.0.0.1:" + std::to_string(port);
        }
        ro.language = settings.language;
        ro.frameStats = flags.frameStats;
        ro.fps = flags.fps;
        // Both "not given" (-1) and an explicit 0 are passed on as 0.0, so the replay does not see
        // a negative limit.
        ro.seconds = flags.seconds > 0 ? flags.seconds : 0.0;
        ro.stopRequested = [] { return stopSignal != 0; };
        // Without statistics the handlers are not installed: a signal then keeps its default
        // effect and ends the process directly, and stopRequested stays false.
        if (!ro.frameStats.empty()) {
            // A window's run ends with its figures also when stopped.
            std::signal(SIGINT, OnStopSignal);
            std::signal(SIGTERM, OnStopSignal);
        }
        return zq::ReplayCommand::Play(ro);
    }
    const std::filesystem::path demoDir = paths.StateDir() / "demos";
    try {
        paths.EnsureDataDir();
    } catch (const std::exception& e) {
        return parser.Failure(e.what());
    }
    // Runs once the folders exist but before crash reports, preferences and credentials are opened
    // in them, so nothing holds a file there while it works.
    zq::FolderMigration::Run(paths);
    zq::CrashReportsManager crashReports(paths.StateDir(),
                                         "zelquin " + settings.versionString + " (" + settings.revisionCode + ") " __VERSION__);
    crashReports.Start();
    LOG.Info("settings: " + settings.Describe());
    if (!parsed.configFile.empty()) LOG.Info("config file: " + parsed.configFile);
    LOG.Info("data directory: " + paths.DataDir().string());
    if (!paths.IsSingleFolder())
        LOG.Info("cache directory: " + paths.CacheDir().string() + ", state directory: " + paths.StateDir().string());

    // Both stores are owned by main, while ZQPrefsStorage is bound to them by reference. They
    // therefore have to outlive the game, and the binding is released at the end of main before
    // they are destroyed.
    auto preferences = zq::PreferenceStore::Open(paths.DataDir() / zq::PreferenceStore::FILE_NAME);
    auto secrets = zq::SecretStore::Open(paths.DataDir(), zq::AppIdentity::Keyring());
    zq::ZQPrefsStorage::Bind(*preferences, *secrets);
    LOG.Info("credentials kept in the " + std::string(secrets->Kind()) + " store");

    // From here on a signal no longer ends the process by itself. One that arrives during the rest
    // of the start-up is remembered, and the frame loop quits on it in its first Update stage.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    // fontconfig's first lookup reads its whole configuration: it runs while the server starts
    // and the window opens.
    std::future<zq::FontLibrary::Files> fontFiles =
        std::async(std::launch::async, [] { return zq::FontLibrary::Find(zq::FontLibrary::DEFAULT_FAMILY); });

    // A copy, because the embedded server's address replaces it once that server is up. If the
    // server fails to start, the configured value stays, and the summary at the end reports an
    // empty one as unavailable.
    std::string gatewayUrl = settings.gatewayUrl;
#ifdef ZQ_HAVE_PRACTICE_SERVER
    // The embedded server starts beside the window's creation; both are needed only by the game.
    std::unique_ptr<zq::server::PracticeServer> practice;
    // A future from std::async waits for its thread when destroyed, so a return from main before
    // get() still lets the start finish first.
    std::future<std::unique_ptr<zq::server::PracticeServer>> practiceStarting;
    if (settings.UsesEmbeddedServer()) {
        zq::server::PracticeServerOptions options;
        options.dataDir = (paths.DataDir() / "practice-server").string();
        // At the default level the server's routine messages would mix with the game's own, so
        // "info" is lowered to "warn". Another chosen level is passed on unchanged.
        options.logLevel = settings.logLevel == "info" ? "warn" : settings.logLevel;
        // The options are copied into the thread, so it shares no settings with main, which goes
        // on using them. The lambda is mutable because it changes the port in its copy. Failure is
        // reported as a null server and not as an exception from get().
        practiceStarting = std::async(std::launch::async, [options]() mutable -> std::unique_ptr<zq::server::PracticeServer> {
            // The resource address names the cached textures: last run's port keeps that cache valid.
            const std::filesystem::path portFile = std::filesystem::path(options.dataDir) / "resource-port";
            if (std::ifstream kept(portFile); kept >> options.resourcePort) {
                // Values outside 1024..65535, such as 80 or 70000, are dropped to 0, which asks
                // for no particular port.
                if (options.resourcePort < 1024 || options.resourcePort > 65535) options.resourcePort = 0;
            }
            auto server = std::make_unique<zq::server::PracticeServer>(options);
            try {
                // Two nested attempts: the inner one tries the remembered port and, if that fails,
                // starts again without one. The outer one catches whatever is left, including the
                // rethrown error of a start that had no remembered port and so nothing else to
                // try.
                try {
                    server->Start();
                } catch (const std::exception&) {
                    if (options.resourcePort == 0) throw;
                    options.resourcePort = 0;  // taken by another run meanwhile
                    // The options are given at construction, so a changed port needs a new server
                    // object. Assigning it also destroys the one that failed.
                    server = std::make_unique<zq::server::PracticeServer>(options);
                    server->Start();
                }
                // The port actually in use is taken from the text after the address's last colon,
                // so an address ending in ":40123" stores 40123. This relies on nothing following
                // the port. The next run and --replay read the file.
                const std::string resources = server->ResourceUrl();
                if (std::ofstream keep(portFile, std::ios::trunc); keep)
                    keep << resources.substr(resources.rfind(':') + 1) << "\n";
                return server;
            } catch (const std::exception& e) {
                LOG.Error("the embedded practice server did not start", e);
                return nullptr;
            }
        });
    }
#endif
    // Waits for the embedded server and takes its addresses.
    const auto practiceStarted = [&] {
#ifdef ZQ_HAVE_PRACTICE_SERVER
        // The future is not valid when no embedded server was wanted, and get() leaves it invalid
        // too, so a second call of this lambda does nothing.
        if (!practiceStarting.valid()) return;
        // Blocks until the server has started or failed. The server is then owned by a variable
        // declared before the game, so it is still running while the game shuts down.
        practice = practiceStarting.get();
        if (!practice) return;
        gatewayUrl = practice->GatewayUrl();
        // A resource address from the settings takes precedence, even with the embedded gateway in
        // use.
        if (settings.resourcesUrl.empty()) settings.resourcesUrl = practice->ResourceUrl();
        LOG.Info("embedded practice server: gateway " + gatewayUrl + ", resources " + settings.resourcesUrl);
#endif
    };
    std::string practiceGateway;
    const auto signInEndpoints = [&] {
#ifdef ZQ_HAVE_PRACTICE_SERVER
        // Filled in just when the embedded server is really running, which is why this lambda has
        // to be called after practiceStarted. The sign-in command below also uses its being
        // non-empty to tell that the gateway is the embedded one.
        if (practice) practiceGateway = gatewayUrl;
#endif
        return std::make_pair(zq::SignInEndpoints::Google(settings, practiceGateway),
                              zq::SignInEndpoints::Facebook(settings, practiceGateway));
    };
    if (!flags.signIn.empty()) {
        // Signing in needs the gateway's address but no window, so the wait for the server happens
        // here and the renderer is not created at all.
        practiceStarted();
        const auto [googleSignIn, facebookSignIn] = signInEndpoints();
        return zq::SignInCommand::Run(
            flags.signIn, gatewayUrl, googleSignIn, facebookSignIn, [] { return static_cast<int>(stopSignal); },
            settings.gatewayRevokesOnLogout || !practiceGateway.empty());
    }

    // A window when the machine has a display; headless otherwise.
    std::unique_ptr<zq::Renderer> renderer;
    bool windowed = false;
    if (!flags.headless && !HasDisplay()) {
        LOG.Info("no display, running headless");
    } else if (!flags.headless) {
        try {
            zq::WindowRenderer::Options wo;
            wo.title = zq::AppIdentity::TITLE;
            wo.appId = zq::AppIdentity::APP_ID;
            // If the icon resource is missing, an empty string is passed on and the start goes on.
            wo.iconPng = zq::BuiltInResources::Read("builtin/app_icon.png").value_or(std::string());
            wo.width = width;
            wo.height = height;
            // Only automation takes screenshots of a window.
            wo.readBack = !flags.screenshotDir.empty() || script != nullptr;
            renderer = std::make_unique<zq::WindowRenderer>(wo);
            // Set after the constructor has succeeded. If it throws, the flag stays false and the
            // headless renderer is created below; the clock, sound and reminders follow the same
            // flag.
            windowed = true;
        } catch (const std::exception& e) {
            LOG.Warn(std::string("no window (") + e.what() + "), running headless");
        }
    }
    if (!renderer) renderer = zq::HeadlessRenderer::Create(width, height);
    // Waiting here, and not before the window was made, lets both run side by side.
    practiceStarted();
    const auto [googleSignIn, facebookSignIn] = signInEndpoints();

    // Counting pixels goes between the game and the renderer only when asked for.
    std::unique_ptr<zq::PixelCountingRenderer> pixelCounter;
    // The counter wraps the renderer by reference, so the renderer is declared first and destroyed
    // last. The game draws to drawTo, while size and upload figures are still read from the real
    // renderer.
    if (flags.frameStats == "pixels") pixelCounter = std::make_unique<zq::PixelCountingRenderer>(*renderer);
    zq::Renderer& drawTo = pixelCounter ? static_cast<zq::Renderer&>(*pixelCounter) : *renderer;

    std::unique_ptr<zq::FrameClock> clock;
    // A window follows real time. A headless run advances by a set step instead, so by default 300
    // frames make 5 s of its clock, however long they took to draw.
    if (windowed) clock = std::make_unique<zq::RealFrameClock>();
    else clock = std::make_unique<zq::VirtualFrameClock>(flags.frameDeltaSec);
    zq::FrameLoop loop(*clock);
    // Headless frames keep pace with real time: the servers on the other side live in it.
    loop.SetFrameRateLimit(flags.fps);

    std::unique_ptr<zq::EventLog> events;
    try {
        events = std::make_unique<zq::EventLog>(*clock, flags.eventsFile);
    } catch (const std::exception& e) {
        return parser.UsageError(e.what());
    }

    zq::Input input;
    zq::Screen screen;
    // Taken from the renderer and not from --size, as the window may have come out at another size
    // than the one asked for.
    screen.SetSize(renderer->Width(), renderer->Height());
    zq::GameApp::Options appOptions;
    appOptions.gatewayHost = gatewayUrl;
    appOptions.resourcesHost = settings.resourcesUrl;
    appOptions.dataDir = paths.DataDir().string();
    appOptions.cacheDir = paths.CacheDir().string();
    appOptions.stateDir = paths.StateDir().string();
    appOptions.connection.appVersion = settings.versionString;
    appOptions.connection.revisionCode = settings.revisionCode;
    appOptions.connection.platformToken = settings.platformToken;
    appOptions.connection.caFile = flags.caFile;
    appOptions.revisionCode = settings.revisionCode;
    // Collects the result of the lookup started earlier and waits for it if needed. A future can
    // be read once, so this must stay the single call.
    appOptions.fontFiles = fontFiles.get();
    appOptions.window = windowed;
    appOptions.language = settings.language;
    appOptions.embeddedGateway = settings.UsesEmbeddedServer();
    appOptions.googleWebClientId = settings.googleWebClientId;
    appOptions.facebookAppId = settings.facebookAppId;
    appOptions.adsAppKey = settings.adsAppKey;
    appOptions.appVersion = settings.versionString;
    appOptions.productLabel = settings.productLabel;
    appOptions.privacyPolicyUrl = settings.privacyPolicyUrl;
    // Headless runs do not schedule reminders. Removal, in contrast, depends on the setting alone:
    // a headless run with reminders enabled neither schedules nor removes them.
    appOptions.reminders = settings.reminders && windowed;
    appOptions.removeReminders = !settings.reminders;
    appOptions.googleSignIn = googleSignIn;
    appOptions.facebookSignIn = facebookSignIn;
    appOptions.location = settings.location;
    appOptions.gatewayRevokesOnLogout = settings.gatewayRevokesOnLogout;
    appOptions.storeUrl = settings.storeUrl;
    appOptions.analyticsUrl = settings.analyticsUrl;
    // Headless runs (tests, bots) stay silent unless a sound driver is asked for by name.
    const char* audioDriver = std::getenv("SDL_AUDIODRIVER");
    appOptions.audio = windowed || (audioDriver && *audioDriver);
    appOptions.music = SwitchFlag(flags.music);
    appOptions.sfx = SwitchFlag(flags.sfx);
    appOptions.volume = flags.volume;
    // With 0 rounds to keep the folder stays empty, which turns recording off.
    if (flags.demosKept > 0) appOptions.demoDir = demoDir.string();
    appOptions.demosKept = flags.demosKept;
    int exitCode = 0;
    RunSummary summary;
    {
        // The block around the game ends its life before the closing summary and before the
        // preference storage is unbound. The driver, autopilot and statistics inside are declared
        // later than the game they refer to, so they are destroyed first.
        zq::GameApp app(loop, drawTo, input, screen, appOptions, events.get());
        std::unique_ptr<zq::FrameStats> frameStats;
        if (!flags.frameStats.empty()) {
            // The first callback limits the figures to frames in which a round is online, which
            // keeps menus and connecting out of the averages.
            frameStats = std::make_unique<zq::FrameStats>(
                loop, [&app] { return app.GetEngine().GetState() == zq::Engine::State::STATE_ONLINE; }, pixelCounter.get(),
                [sdl = dynamic_cast<zq::SdlRenderer*>(renderer.get())]() -> std::uint64_t {
                    // The cast is made on the real renderer, so uploads are counted with the pixel
                    // counter in between as well. A renderer of another kind gives a null pointer
                    // and reports 0.
                    return sdl ? sdl->UploadCount() : 0;
                });
        }
        std::unique_ptr<zq::HeadTrace> headTrace;
        if (!flags.headTrace.empty()) {
            try {
                headTrace = std::make_unique<zq::HeadTrace>(loop, app, flags.headTrace);
            } catch (const std::exception& e) {
                return parser.UsageError(e.what());
            }
        }
        zq::UiDriver driver(app);
        std::unique_ptr<zq::Autopilot> autopilot;
        const bool automated = flags.autoplay > 0 || script;
        // A headless run with neither script, --autoplay nor --seconds would have nothing to do,
        // so it gets an autopilot as well. With autoplay at -1 the clamp below makes that one
        // round, and the run ends when it has been played.
        if (flags.autoplay > 0 || (!windowed && !script && flags.seconds < 0)) {
            zq::Autopilot::Options ao;
            ao.rounds = std::max(1, flags.autoplay);
            ao.screenshotDir = flags.screenshotDir;
            ao.policy = policy;
            ao.roundLimitSec = flags.roundLimitSec;
            autopilot = std::make_unique<zq::Autopilot>(app, driver, ao);
        }
        if (script) script->Attach(app, driver, flags.screenshotDir, policy);
        // Called by the game for its input. The driver first plays what was queued, then the
        // script or autopilot looks at the outcome and decides the next step. When both flags are
        // given the script steers and the autopilot is not stepped.
        app.inputFeeder = [&] {
            driver.Feed();
            if (script) script->Step();
            else if (autopilot) autopilot->Step();
        };
        // The script is attached and the feeder is set before the start, so that the first frame
        // already finds them in place.
        app.Start();
        // A headless autoplay round says how it goes every 10 s of its clock: nothing else shows.
        zq::FrameLoop::Registration progress;
        if (!windowed && autopilot) {
            // The state of the report lives in the lambda's own captures, which is why it is
            // mutable. A negative roundStart means that no round is online.
            progress = loop.Add(zq::FrameStage::Update, [&loop, &app, roundStart = -1.0, next = 0.0, round = 0]() mutable {
                const zq::Engine& engine = app.GetEngine();
                const double now = loop.Clock().TimeSecPrecise();
                if (engine.GetState() != zq::Engine::State::STATE_ONLINE) {
                    roundStart = -1.0;
                    return;
                }
                // The first online frame of a round merely sets the marks and prints nothing, so
                // the first line appears 10 s into it.
                if (roundStart < 0) {
                    roundStart = now;
                    next = now + 10.0;
                    ++round;
                    return;
                }
                if (now < next) return;
                // Adding to the mark and not to the current time keeps the lines from drifting: a
                // round starting at 3.0 s reports at 13, 23 and 33 s, even if a frame comes
                // slightly late.
                next += 10.0;
                std::printf("  round %d, %3.0f s: score %d, rank %d, %d players online\n", round, now - roundStart,
                            static_cast<int>(engine.GetWormThis().GetScore()), engine.GetWormThisRank(),
                            engine.GetWormThisRankOf());
                // Output to a pipe or file is buffered in larger blocks, and without the flush the
                // progress would show up long after the fact.
                std::fflush(stdout);
            });
        }
        // Unpaced frames would run a round's clock far ahead of the game server: the world would
        // trail its own timers (steering, liveness, the round-end delays) and show next to nothing.
        zq::FrameLoop::Registration roundPacing;
        // Needed just when headless frames have no limit of their own. The test for a positive
        // frame length also guards the division below: 1/60 s gives a rate of 60, while 0 would
        // give infinity.
        if (!windowed && flags.fps == 0 && flags.frameDeltaSec > 0) {
            // The limit is set anew in each Update stage. It applies in every state but idle, so
            // connecting and leaving a round are paced too, and the menus run unlimited again
            // afterwards.
            roundPacing = loop.Add(zq::FrameStage::Update, [&loop, &app, rate = 1.0 / flags.frameDeltaSec] {
                loop.SetFrameRateLimit(app.GetEngine().GetState() == zq::Engine::State::STATE_IDLE ? 0.0 : rate);
            });
        }
        const double seconds = flags.seconds >= 0 ? flags.seconds : (automated || windowed || autopilot ? 0.0 : 5.0);
        // A quit request is looked at first, and the script is told of it before its result is
        // read, because quitting in the last step counts as having finished. Without a script or
        // autopilot this returns false, and the time limit, a signal or the player ends the run.
        summary = RunLoop(loop, seconds, [&] {
            if (app.quitRequested) {
                if (script) script->OnQuit();
                return true;
            }
            if (script) return script->IsDone();
            return autopilot && autopilot->IsDone();
        });
        if (script) {
            // Leaves exitCode at 0, which the end of main then turns into 128 plus the signal
            // number, e.g. 130 for SIGINT (2).
            if (!script->IsDone() && stopSignal) {
                // Stopped by a signal: not a failure of the script.
            } else if (!script->IsDone()) {
                // Reached when the time limit ran out, or the loop ended otherwise, before the
                // last command. The line number tells where the script was waiting.
                exitCode = parser.Failure("the script did not finish (stopped at line " + std::to_string(script->Line()) + ")");
            } else if (script->HasFailed()) {
                std::fputs(script->FailureText().c_str(), stderr);
                exitCode = 1;
            }
        } else if (autopilot) {
            // A failure is reported even if a signal arrived as well. It sets exitCode, and the
            // signal's code at the end does not replace one that is already non-zero.
            if (autopilot->HasFailed()) {
                exitCode = parser.Failure("autoplay stopped: " + autopilot->FailureText());
            } else if (!autopilot->IsDone() && !stopSignal) {
                exitCode = parser.Failure("autoplay did not finish its rounds");
            }
            if (!flags.screenshotDir.empty())
                std::printf("screenshots: %d in %s\n", autopilot->ScreenshotsSaved(), flags.screenshotDir.c_str());
        }
        // Closes the round that was still being played, so that it is listed with its last score
        // and rank. This has to happen before PrintRounds and while the game still exists, as the
        // values come from its engine.
        if (events->RoundRunning()) {
            const zq::Engine& engine = app.GetEngine();
            events->RoundCutOff(static_cast<int>(engine.GetWormThis().GetScore()), engine.GetWormThisRank(),
                                engine.GetWormThisRankOf());
        }
        PrintRounds(*events, static_cast<int>(stopSignal));
        if (frameStats) std::printf("%s\n", frameStats->Summary().c_str());
        // The rounds list their screens; a run without a round lists what it passed.
        if (events->Rounds().empty()) {
            std::string v;
            for (const auto& name : events->ViewsSeen()) v += (v.empty() ? "" : " > ") + name;
            std::printf("views: %s\n", v.c_str());
        }
    }

    std::printf("zelquin %s: %s, %llu frames, %llu fixed ticks, %.3f s of frame clock\n", settings.versionString.c_str(),
                windowed ? "window" : "headless", static_cast<unsigned long long>(summary.frames),
                static_cast<unsigned long long>(summary.fixedTicks), summary.clockSec);
    std::printf("  data %s, preferences %s, credentials in the %s store\n", paths.DataDir().c_str(),
                preferences->IsPersistent() ? "on disk" : "in memory only", std::string(secrets->Kind()).c_str());
    std::printf("  gateway %s\n", gatewayUrl.empty() ? "(none: embedded practice server unavailable)" : gatewayUrl.c_str());

    // The game is gone by now, so nothing of it can still use the storage. The two stores it
    // points to are destroyed when main returns, right after this.
    zq::ZQPrefsStorage::Unbind();
    // Stopped by a signal: the shell's convention, unless the run had failed already.
    if (stopSignal && exitCode == 0) exitCode = 128 + static_cast<int>(stopSignal);
    return exitCode;
}
