// zelquin-bot: headless players on the session engine, to probe and load a game server.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "account/GatewayBridgeManager.h"
#include "app/bot/BotPlayer.h"
#include "app/bot/BotViewer.h"
#include "app/bot/TraceWriter.h"
#include "assets/AssetsManager.h"
#include "runtime/ConfigParser.h"
#include "runtime/FrameLoop.h"
#include "runtime/Log.h"
#include "runtime/RealFrameClock.h"
#include "runtime/SessionBus.h"
#include "runtime/ui/GameControllers.h"
#include "runtime/ui/SdlEventPump.h"
#include "shell/AppIdentity.h"
#include "shell/ClientSettings.h"
#include "shell/Localisation.h"
#include "shell/Scheduler.h"
#include "shell/Utils.h"
#ifdef ZQ_BOT_EMBEDDED_SERVER
#include "server/PracticeServer.h"
#endif

namespace {

std::u16string Utf16(const std::string& s) { return zq::Utils::ToUtf16(s); }

// Returns 1 so that a caller can print and leave main in one statement. Failures at run time use
// this; bad flags go through Usage and exit with 2.
int Fail(const std::string& reason) {
    std::fprintf(stderr, "zelquin-bot: %s\n", reason.c_str());
    return 1;
}

// A bad flag or combination: one line, exit 2, as every program does.
int Usage(const std::string& reason) {
    std::fprintf(stderr, "zelquin-bot: %s (see --help)\n", reason.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Before SDL, libsecret or GIO look for a session bus: none of them may start one.
    zq::SessionBus::PreventAutolaunch();
    using namespace zq;
    std::string server, gateway, name = "bot", mode = "ARENA", policy = "food", trace, logLevel = "warn";
    std::string platformToken = ClientSettings::DEFAULT_PLATFORM_TOKEN, caFile, appVersion = ZQ_VERSION;
    int skin = 0, count = 1, serverBots = 12;
    double seconds = 60.0, heading = 0.0, fps = 60.0;
    bool tracePortions = false, rejoin = false;
    bool window = false, human = false, mouseAsTouch = false;
    std::string screenshotDir, size = "1280x720", resources, dataDir, language;
    double screenshotEvery = 5.0;

    ConfigParser::Options cli;
    cli.cliOnly = true;
    ConfigParser parser("zelquin-bot",
                        "Headless players for a Zelquin game server. With --server they connect to that WebSocket "
                        "address; without it they start the practice server in this process and play there. Exits 0 "
                        "at game over or when the time is up, 1 with a one-line reason on a connection failure.");
    parser.AddString("server", server, "game server WebSocket address (ws:// or wss://) to connect to directly", cli)
        .AddString("gateway", gateway, "gateway base address: a guest start-game call there gives the server to play on", cli)
        .AddString("name", name, "nickname sent in the guest hello (first 32 UTF-16 units)", cli)
        .AddInt("skin", skin, "skin id sent in the guest hello",
                [] {
                    ConfigParser::Options o;
                    o.cliOnly = true;
                    o.min = -32768;
                    o.max = 32767;
                    return o;
                }())
        .AddString("mode", mode, "game mode of the embedded server's arena: ARENA or TEAM2", cli)
        .AddDouble("seconds", seconds, "stop after this many seconds", cli)
        .AddString("policy", policy, "steering: heading (hold --heading), circle, or food (seek the nearest food)", cli)
        .AddDouble("heading", heading, "heading in radians for --policy heading", cli)
        .AddInt("count", count, "number of players in this process (load testing); only the first is traced",
                [] {
                    ConfigParser::Options o;
                    o.cliOnly = true;
                    o.min = 1;
                    o.max = 1000;
                    return o;
                }())
        .AddBool("rejoin", rejoin,
                 "a player whose worm dies joins again at once, so that --count players stay in the game until the "
                 "time is up (load testing; not with --window, --trace or --screenshot-dir)",
                 cli)
        .AddString("trace", trace, "write one JSON line per decoded server message to this file", cli)
        .AddBool("trace-portions", tracePortions, "add every portion to the frame lines of the trace", cli)
        .AddInt("server-bots", serverBots, "bots of the embedded practice server",
                [] {
                    ConfigParser::Options o;
                    o.cliOnly = true;
                    o.min = 0;
                    o.max = 500;
                    return o;
                }())
        .AddString("platform-token", platformToken, "value of the ZQ-Platform handshake header",
                   [] {
                       ConfigParser::Options o;
                       o.cliOnly = true;
                       o.secret = true;
                       o.validate = [](const std::string& v) {
                           return ClientSettings::IsValidPlatformToken(v) ? std::string()
                                                                          : std::string("must be 32 letters and digits");
                       };
                       return o;
                   }())
        .AddString("ca-file", caFile, "extra PEM CA bundle trusted for https:// and wss:// besides the system store", cli)
        .AddString("app-version", appVersion, "version in the User-Agent header", cli)
        .AddDouble("fps", fps, "frames per second of the client loop", cli)
        .AddLogLevel(logLevel, cli)
        .AddBool("window", window, "show the first player's world view in a window", cli)
        .AddString("screenshot-dir", screenshotDir, "save the first player's world view as PNG files here while the round is on",
                   cli)
        .AddDouble("screenshot-every", screenshotEvery, "seconds between screenshots", cli)
        .AddString("size", size, "size of the world view, WxH", cli)
        .AddBool("human", human, "with --window: you steer the first player (mouse, keyboard, touch or a game controller)", cli)
        .AddBool("mouse-as-touch", mouseAsTouch, "with --window: the mouse acts as a finger, to try the touch controls", cli)
        .AddString("language", language, "language of the view's texts: en, fr, de, ru, es or uk (default: the system's)", cli)
        .AddString("resources", resources,
                   "resource server base address for the looks of the world view (default: the embedded server's)", cli)
        .AddString("data-dir", dataDir, "directory for the downloaded catalogue of the world view (default: a temporary one)",
                   cli);
    const auto launched = std::chrono::steady_clock::now();
    parser.SetVersion(ConfigParser::VersionLine("zelquin-bot", ZQ_VERSION, ZQ_REVISION_CODE));
    ConfigParser::Result parsed = parser.Parse(argc, argv);
    if (parsed.action == ConfigParser::Result::Action::Exit) return parser.Finish(parsed);

    LogChannel::Level level;
    if (!LogChannel::ParseLevel(logLevel, level)) return Usage("unknown --log-level " + logLevel + " (debug, info, warn, error, off)");
    LogChannel::SetLevel(level);
    BotPlayer::Settings settings;
    if (!BotPlayer::ParsePolicy(policy, settings.policy)) return Usage("unknown --policy " + policy + " (heading, circle, food)");
    if (mode != "ARENA" && mode != "TEAM2") return Usage("unknown --mode " + mode + " (ARENA, TEAM2)");
    if (!(seconds > 0)) return Usage("--seconds must be above 0");
    if (!(fps >= 1 && fps <= 1000)) return Usage("--fps must be between 1 and 1000");
    if (!gateway.empty() && !server.empty()) return Usage("give --server or --gateway, not both");
    if ((human || mouseAsTouch) && !window) return Usage("--human and --mouse-as-touch need --window");
    // A new round is a new player: the view and the trace follow only the first one.
    if (rejoin && (window || !trace.empty() || !screenshotDir.empty()))
        return Usage("--rejoin cannot be combined with --window, --trace or --screenshot-dir");
    if (!language.empty() && !Localisation::GetSystemLanguageCode(language))
        return Usage("unknown --language " + language + " (en, fr, de, ru, es, uk)");
    settings.name = Utf16(name);
    settings.skin = static_cast<std::int16_t>(skin);
    settings.heading = static_cast<float>(heading);
    settings.connection.platformToken = platformToken;
    settings.connection.caFile = caFile;
    settings.connection.appVersion = appVersion;

#ifdef ZQ_BOT_EMBEDDED_SERVER
    std::unique_ptr<server::PracticeServer> practice;
#endif
    if (server.empty() && gateway.empty()) {
#ifdef ZQ_BOT_EMBEDDED_SERVER
        server::PracticeServerOptions options;
        options.bots = serverBots;
        options.logLevel = logLevel;
        practice = std::make_unique<server::PracticeServer>(options);
        try {
            practice->Start();
        } catch (const std::exception& e) {
            return Fail(std::string("practice server failed to start: ") + e.what());
        }
        server = practice->GameUrl(mode);
#else
        return Fail("this build has no embedded practice server; give --server");
#endif
    }

    std::unique_ptr<TraceWriter> traceWriter;
    if (!trace.empty()) {
        try {
            traceWriter = std::make_unique<TraceWriter>(trace, tracePortions);
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
    }

    RealFrameClock clock;
    FrameLoop loop(clock);
    Scheduler scheduler(loop);

    // The world view of the first player, when asked for: looks come from the catalogue.
    bool wantsView = window || !screenshotDir.empty();
    std::unique_ptr<AssetsManager> assets;
    std::unique_ptr<BotViewer> viewer;
    std::filesystem::path tempData;
    std::unique_ptr<SdlEventPump> pump;
    std::unique_ptr<GameControllers> controllers;
    if (wantsView) {
        BotViewer::Options viewOptions;
        viewOptions.window = window;
        viewOptions.screenshotDir = screenshotDir;
        viewOptions.screenshotEverySec = screenshotEvery;
        viewOptions.human = human;
        viewOptions.language = language;
        if (!BotViewer::ParseSize(size, viewOptions.width, viewOptions.height)) return Usage("--size must be WxH, e.g. 1280x720");
#ifdef ZQ_BOT_EMBEDDED_SERVER
        if (resources.empty() && practice) resources = practice->ResourceUrl();
#endif
        if (resources.empty()) return Usage("--window and --screenshot-dir need --resources with --server or --gateway");
        if (dataDir.empty()) {
            tempData = std::filesystem::temp_directory_path() / ("zelquin-bot-" + std::to_string(std::random_device{}()));
            dataDir = tempData.string();
        }
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        if (ec) return Fail("cannot create " + dataDir + ": " + ec.message());
        HttpClient::Options http;
        http.userAgent = AppIdentity::NAME;
        assets = std::make_unique<AssetsManager>(scheduler, HttpClient(http), resources, dataDir);
        bool loaded = false;
        std::string loadError;
        assets->Reload([&] { loaded = true; }, [&](const std::string& e) { loadError = e.empty() ? "unknown error" : e; });
        // The run's --seconds covers loading the looks too.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                               std::chrono::duration<double>(seconds));
        while (!loaded && loadError.empty() && std::chrono::steady_clock::now() < deadline) {
            loop.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!loaded) return Fail("catalogue from " + resources + " did not load: " + (loadError.empty() ? "time-out" : loadError));
        try {
            viewer = std::make_unique<BotViewer>(clock, *assets, viewOptions);
        } catch (const std::exception& e) {
            return Fail(std::string("world view: ") + e.what());
        }
        if (window) {
            // The mouse as a finger: SDL turns its presses and drags into touches.
            pump = std::make_unique<SdlEventPump>(viewer->GetInput(), viewer->GetScreen());
            if (mouseAsTouch) pump->SetMouseAsTouch(true);
            if (human) controllers = std::make_unique<GameControllers>();
        }
    }

    std::vector<std::unique_ptr<BotPlayer>> bots;
    std::vector<BotPlayer::Settings> botSettings;
    for (int i = 0; i < count; ++i) {
        BotPlayer::Settings s = settings;
        if (count > 1) s.name = Utf16(name + std::to_string(i + 1));
        botSettings.push_back(s);
        if (i == 0 && viewer) s.installViews = [&viewer](Engine::Scene& scene) { viewer->InstallInto(scene); };
        if (i == 0 && viewer && human) s.steer = [&viewer] { return viewer->View().Controls().GetControlData(); };
        bots.push_back(std::make_unique<BotPlayer>(clock, scheduler, s));
    }
    if (viewer) viewer->Attach(bots[0]->GetEngine());
    if (traceWriter) bots[0]->SetTrace(traceWriter.get());
    std::unique_ptr<GatewayBridgeManager> gatewayBridge;
    if (!gateway.empty()) {
        while (!gateway.empty() && gateway.back() == '/') gateway.pop_back();
        HttpClient::Options http;
        http.caFile = caFile;
        http.userAgent = AppIdentity::NAME;
        gatewayBridge = std::make_unique<GatewayBridgeManager>(scheduler, HttpClient(http), gateway);
    }
    const GameMode gameMode = mode == "TEAM2" ? GameMode::TEAM2 : GameMode::ARENA;
    auto join = [&](BotPlayer* player) {
        if (!gatewayBridge) {
            player->Connect(server);
            return;
        }
        player->SetPending(true);
        gatewayBridge->Pub_Guest_Action_StartGame(
            gameMode, 0,
            [player](const std::string& text) {
                player->SetPending(false);
                player->MarkFailed("start game failed: " + text);
            },
            [player](std::int32_t code) {
                player->SetPending(false);
                player->MarkFailed("start game refused with code " + std::to_string(code));
            },
            [player](const JsonResult::StartGameResult& result) {
                player->SetPending(false);
                player->Connect(result.server_url);
            });
    };
    for (auto& bot : bots) join(bot.get());

    // The time already spent loading the looks counts against --seconds.
    double startSec = clock.TimeSecPrecise();
    const double runSeconds = std::max(0.0, seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count());
    bool timeUp = false;
    FrameLoop::Registration events, draw;
    if (pump) {
        events = loop.Add(FrameStage::Input, [&] {
            pump->Poll();
            if (controllers) controllers->Sample(viewer->GetInput());
            if (pump->quitRequested) loop.Quit();
        });
    }
    if (viewer) draw = loop.Add(FrameStage::RenderWorld, [&] { viewer->Render(); });
    int rejoined = 0, earlierOver = 0, earlierStarted = 0;
    FrameLoop::Registration step = loop.Add(FrameStage::Update, [&] {
        if (viewer) viewer->Update();
        bool allFinished = true;
        for (std::size_t i = 0; i < bots.size(); ++i) {
            auto& bot = bots[i];
            if (rejoin && bot->IsGameOver()) {
                earlierOver += bot->IsGameOver();
                earlierStarted += bot->HasStarted();
                ++rejoined;
                bot = std::make_unique<BotPlayer>(clock, scheduler, botSettings[i]);
                join(bot.get());
            }
            if (!bot->IsFinished() && !bot->IsPending()) bot->Update();
            allFinished = allFinished && bot->IsFinished();
        }
        timeUp = clock.TimeSecPrecise() - startSec >= runSeconds;
        if (allFinished || timeUp) loop.Quit();
    });
    loop.SetFrameRateLimit(fps);
    loop.Run();

    int failed = 0, over = earlierOver, started = earlierStarted;
    std::string firstFailure;
    for (auto& bot : bots) {
        if (bot->HasFailed()) {
            if (!failed++) firstFailure = bot->FailureText();
        }
        over += bot->IsGameOver();
        started += bot->HasStarted();
    }
    std::printf("zelquin-bot: %d player(s) via %s: %d played, %d game over, %d failed, %.1f s\n", count,
                (server.empty() ? gateway : server).c_str(), started, over, failed, clock.TimeSecPrecise() - startSec);
    if (rejoin) std::printf("zelquin-bot: %d round(s) joined again after a game over\n", rejoined);
    // The first player's round, in a few lines a person reads at a glance.
    {
        const BotPlayer& first = *bots[0];
        const Engine& engine = first.GetEngine();
        std::string ended;
        if (first.IsGameOver()) {
            ended = "game over: the worm died after " + std::to_string(static_cast<int>(first.GameOverAtSec() - startSec)) + " s";
        } else if (first.HasFailed()) {
            ended = "connection error: " + first.FailureText();
        } else if (timeUp && first.FramesReceived() == 0) {
            ended = first.IsPending() ? "time up while waiting for the gateway; no round was played"
                                      : "time up before the first frame; no round was played";
        } else if (timeUp) {
            ended = "time up, the worm still alive";
        } else {
            ended = "window closed";
        }
        std::printf("zelquin-bot: first player: %llu server frames, score %.0f (best %.0f), rank %d of %d\n",
                    static_cast<unsigned long long>(first.FramesReceived()), first.LastScore(), first.BestScore(),
                    engine.GetWormThisRank(), engine.GetWormThisRankOf());
        std::printf("zelquin-bot: round ended: %s\n", ended.c_str());
    }
    if (viewer && !screenshotDir.empty()) std::printf("zelquin-bot: %d screenshot(s) in %s\n", viewer->ScreenshotsSaved(), screenshotDir.c_str());
    if (!tempData.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tempData, ec);
    }
    if (!failed && bots[0]->FramesReceived() == 0) return Fail("no frame arrived from the game server");
    if (failed) return Fail(count > 1 ? std::to_string(failed) + " of " + std::to_string(count) + " failed; first: " + firstFailure
                                      : firstFailure);
    return 0;
}
