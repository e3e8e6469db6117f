// zelquin-catalog check [URL]: runs the client's catalogue loader against a resource server and
// reports what it found, so that a catalogue can be validated before players see it.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "assets/AssetsManager.h"
#include "runtime/ConfigParser.h"
#include "runtime/FrameLoop.h"
#include "runtime/Log.h"
#include "runtime/Paths.h"
#include "runtime/RealFrameClock.h"
#include "shell/AppIdentity.h"
#include "shell/Scheduler.h"
#ifdef ZQ_CATALOG_EMBEDDED_SERVER
#include "server/PracticeServer.h"
#endif

namespace {

// The defaults named in this text, 47631 and 20, are repeated as initial values in main; change
// them together.
constexpr const char* USAGE =
    "Usage: zelquin-catalog check [URL] [--data-dir DIR] [--log-level LEVEL] [--ca-file PEM]\n"
    "                             [--stall-timeout SECONDS] [--practice-port N]\n"
    "\n"
    "Loads the catalogue from the resource server at URL (its base address, under which\n"
    "/dynamic/assets/revision.json is served) with the client's own loader and texture cache,\n"
    "then prints the revision, what the catalogue holds and what the cache did. Without URL the\n"
    "practice server is started in this process (resource server on --practice-port, default\n"
    "47631, so that a second run finds its cache: cache file names follow the download URL) and\n"
    "its catalogue is checked. A transfer with no progress for --stall-timeout seconds (default\n"
    "20) is ended with an error. A progress bar is drawn when the output is a terminal. Exits 0\n"
    "when the catalogue loads, 1 with the loader's error when it does not, 2 for bad usage.\n";

int Usage(FILE* out, int code) {
    std::fputs(USAGE, out);
    return code;
}

// The carriage return goes back to the start of the line, so each call draws over the last one.
// The step name is padded to 16 columns to wipe a longer one before it, and the flush is needed as
// no newline is written.
void DrawBar(const char* step, float value) {
    constexpr int WIDTH = 30;
    // Adding 0.5 rounds to the nearest: 0.42 gives 13 of 30 marks and 42%.
    const int filled = static_cast<int>(value * WIDTH + 0.5f);
    // Clamped on both sides, since a negative count would turn into a huge size and one above 30
    // would be cut by the resize below.
    std::string bar(static_cast<std::size_t>(filled < 0 ? 0 : filled > WIDTH ? WIDTH : filled), '#');
    bar.resize(WIDTH, '-');
    std::printf("\r[%s] %3d%% %-16s", bar.c_str(), static_cast<int>(value * 100 + 0.5f), step);
    std::fflush(stdout);
}

// A dictionary the catalogue did not fill can be a null pointer; it counts as empty.
template <class T>
std::size_t Count(const std::shared_ptr<const T>& p) {
    return p ? p->size() : 0;
}

}  // namespace

// Separates the URL from the flags, checks both, starts the practice server if no URL was given,
// then runs one load on a frame loop and prints what came of it. Exit code 2 is for usage, 1 for a
// failed load or an exception.
int main(int argc, char** argv) {
    using namespace zq;
    // Usage errors are one line and exit 2, as in every program; --help prints the whole text.
    auto usageError = [](const std::string& text) {
        std::fprintf(stderr, "zelquin-catalog: %s (see --help)\n", text.c_str());
        return 2;
    };
    if (argc < 2) return usageError("missing command: check [URL]");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") return Usage(stdout, 0);
    if (command != "check") return usageError("unknown command \"" + command + "\"");
    std::string url;
    // The parser skips the first element as the program name, so it must be filled before the real
    // flags are added.
    std::vector<const char*> flags{"zelquin-catalog check"};
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return Usage(stdout, 0);
        // A word without a dash is the URL only if it cannot be the value of the flag before it.
        // In "--log-level info URL", info follows a flag without '=' and is passed on, while URL
        // follows info and is taken. After "--log-level=info" the next word is taken too. Once a
        // URL is set, further words go to the parser.
        if (a.rfind("-", 0) != 0 && url.empty() && (flags.size() == 1 || std::string(flags.back()).find('=') != std::string::npos ||
                                                   std::string(flags.back()).rfind("--", 0) != 0)) {
            url = a;
            continue;
        }
        // Stores the pointer from argv, which stays valid; the string a ends with this pass.
        flags.push_back(argv[i]);
    }

    std::string dataDir, logLevel = "warn";
    int practicePort = 47631, stallSeconds = 20;
    std::string caFile;
    ConfigParser::Options cli;
    cli.cliOnly = true;
    ConfigParser parser("zelquin-catalog check", "Validates a catalogue with the client's loader.");
    parser.AddString("data-dir", dataDir, "data directory holding the download_assets cache (default: the client's)", cli)
        .AddString("log-level", logLevel, "log level: debug, info, warn, error or off", cli)
        .AddString("ca-file", caFile, "extra PEM CA bundle trusted for https:// besides the system store", cli)
        .AddInt("stall-timeout", stallSeconds, "seconds a transfer may go without progress before it is ended", [&] {
            // Starts from a copy of cli so that the option keeps cliOnly along with its range.
            ConfigParser::Options o = cli;
            o.min = 1;
            o.max = 3600;
            return o;
        }())
        .AddInt("practice-port", practicePort, "resource port of the embedded practice server (0: any)", [&] {
            ConfigParser::Options o = cli;
            o.min = 0;
            o.max = 65535;
            return o;
        }());
    auto parsed = parser.Parse(static_cast<int>(flags.size()), flags.data());
    if (parsed.action == ConfigParser::Result::Action::Exit) {
        // For help the parser's own text is dropped in favour of the full usage, which also
        // explains the URL.
        if (parsed.exitCode == 0) return Usage(stdout, 0);
        // The parser's line already names "zelquin-catalog check".
        std::fprintf(stderr, "%s\n", parsed.message.c_str());
        return 2;
    }
    LogChannel::Level level;
    if (!LogChannel::ParseLevel(logLevel, level)) {
        std::fprintf(stderr, "zelquin-catalog: unknown log level \"%s\"\n", logLevel.c_str());
        return 2;
    }
    LogChannel::SetLevel(level);
    // An empty URL passes, as it asks for the practice server.
    if (!url.empty() && url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        std::fprintf(stderr, "zelquin-catalog: URL must begin with http:// or https://: %s\n", url.c_str());
        return 2;
    }
    while (!url.empty() && url.back() == '/') url.pop_back();

    try {
        const Paths paths = Paths::FromEnvironment(AppIdentity::NAME, dataDir);
        paths.EnsureDataDir();
#ifdef ZQ_CATALOG_EMBEDDED_SERVER
        // Declared outside the block below, so that the server keeps running while the catalogue
        // is loaded from it.
        std::unique_ptr<server::PracticeServer> practice;
        if (url.empty()) {
            server::PracticeServerOptions o;
            // Only the resource server is needed here, so no bots are started.
            o.bots = 0;
            o.logLevel = logLevel;  // the embedded server's loggers follow --log-level too
            o.resourcePort = practicePort;
            try {
                practice = std::make_unique<server::PracticeServer>(o);
                practice->Start();
            } catch (const std::exception& e) {
                // Port 0 already means any port, so there is nothing else to try; the same
                // exception goes on to the outer handler.
                if (practicePort == 0) throw;
                std::fprintf(stderr, "zelquin-catalog: port %d is busy (%s); using any port, so the cache is not reused\n",
                             practicePort, e.what());
                // Second try on any free port. If this fails too, the exception leaves this
                // handler and ends the program with exit code 1.
                o.resourcePort = 0;
                practice = std::make_unique<server::PracticeServer>(o);
                practice->Start();
            }
            // From here on the practice server is treated like a URL from the command line.
            url = practice->ResourceUrl();
        }
#endif
        // Reached with an empty URL when the program was built without the practice server.
        if (url.empty()) {
            std::fprintf(stderr, "zelquin-catalog: this build has no practice server; give a URL\n");
            return 2;
        }

        RealFrameClock clock;
        FrameLoop loop(clock);
        // Caps the loop at one frame per 5 ms, so that waiting for transfers does not use a whole
        // core.
        loop.SetFrameRateLimit(200);
        Scheduler scheduler(loop);
        HttpClient::Options httpOptions;
        httpOptions.caFile = caFile;
        httpOptions.userAgent = AppIdentity::NAME;
        // Seconds to milliseconds: the default 20 becomes 20000.
        httpOptions.stallTimeoutMs = stallSeconds * 1000L;
        HttpClient client(httpOptions);
        AssetsManager manager(scheduler, client, url, paths.DataDir().string());
        // The bar depends on carriage returns, which would clutter a file or pipe.
        const bool tty = ::isatty(STDOUT_FILENO) == 1;
        std::printf("Checking catalogue at %s\n", url.c_str());
        // Output to a pipe is buffered, so without the flush this line could appear after errors
        // written to stderr.
        std::fflush(stdout);

        bool ok = false;
        std::string error;
        // Kept apart from ok, because a failed load is finished as well.
        bool finished = false;
        // Either ending sets finished and asks the loop to quit. The callbacks refer to local
        // variables, which stay alive until the loop has ended.
        manager.Reload(
            [&] {
                ok = true;
                finished = true;
                loop.Quit();
            },
            [&](const std::string& e) {
                error = e;
                finished = true;
                loop.Quit();
            },
            [&](AssetsDataLoader::Step step, float value) {
                if (tty) DrawBar(AssetsDataLoader::StepName(step), value);
            });
        // Taken before the loop runs and held to the end, as its cache statistics are printed
        // after the load.
        const auto loader = manager.CurrentLoader();
        // Reload may call back before it returns. The loop is then not started, as no later
        // callback would end it.
        if (!finished) loop.Run();
        if (tty) {
            DrawBar("done", ok ? 1.0f : 0.0f);
            std::printf("\n");
        }
        // Success from the callback is not enough: the manager must also hold a catalogue. In that
        // case error is empty, and the message names the revision as the reason.
        if (!ok || !manager.IsLoaded()) {
            std::fprintf(stderr, "zelquin-catalog: load failed: %s\n",
                         error.empty() ? "the server's catalogue is not newer than none (revision <= 0)" : error.c_str());
            return 1;
        }

        const AssetsRegistry reg = manager.GetAssetsRegistry();
        const AssetsResources& res = manager.GetResources();
        std::printf("revision:      %d\n", reg.revision);
        std::printf("textures:      %zu\n", res.TextureCount());
        std::printf("regions:       %zu\n", res.RegionCount());
        std::printf("skins:         %zu\n", Count(reg.skinArrayDict));
        std::printf("skin groups:   %zu\n", Count(reg.skinGroupArrayDict));
        std::printf("eyes:          %zu\n", Count(reg.eyesDict));
        std::printf("mouths:        %zu\n", Count(reg.mouthDict));
        std::printf("hats:          %zu\n", Count(reg.hatDict));
        std::printf("glasses:       %zu\n", Count(reg.glassesDict));
        std::printf("portion looks: %zu\n", Count(reg.portionDict));
        std::printf("abilities:     %zu\n", Count(reg.abilityDict));
        std::printf("teams:         %zu\n", Count(reg.teamDict));
        std::printf("cache:         %s\n", manager.CacheDir().c_str());
        // The cache statistics come from the loader, so without one they are left out and just the
        // pruned count follows.
        if (loader) {
            const auto& s = loader->GetCacheStats();
            std::printf("  downloaded:  %d (%lld bytes)\n", s.downloaded, static_cast<long long>(s.downloadedBytes));
            std::printf("  reused:      %d\n", s.reused);
            // Shown only when a cached file was replaced, so a normal run has one line less.
            if (s.invalidated) std::printf("  replaced:    %d (wrong size)\n", s.invalidated);
        }
        std::printf("  pruned:      %d\n", manager.LastPrunedCount());
        return 0;
    } catch (const std::exception& e) {
        // Exceptions from the data directory, the practice server or the load end here as one line
        // and exit code 1.
        std::fprintf(stderr, "zelquin-catalog: %s\n", e.what());
        return 1;
    }
}
