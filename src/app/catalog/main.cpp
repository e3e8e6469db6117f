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

// Runs one catalogue load on a frame loop and prints what it found as a table. The options are
// parsed first; then the address is settled, either the one typed or that of a server started in
// this process. The manager reports through three callbacks: two of them set ok, error and
// finished in main and stop the loop, while the third redraws the progress bar over the same
// terminal line. The counts are read only once the load is known to have succeeded.
void DrawBar(const char* step, float value) {
    constexpr int WIDTH = 30;
    const int filled = static_cast<int>(value * WIDTH + 0.5f);
    std::string bar(static_cast<std::size_t>(filled < 0 ? 0 : filled > WIDTH ? WIDTH : filled), '#');
    bar.resize(WIDTH, '-');
    std::printf("\r[%s] %3d%% %-16s", bar.c_str(), static_cast<int>(value * 100 + 0.5f), step);
    std::fflush(stdout);
}

// A null table counts as 0, so the report shows the same number for a table that is absent and one
// that is empty.
template <class T>
std::size_t Count(const std::shared_ptr<const T>& p) {
    return p ? p->size() : 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zq;
    // The parser writes into these locals, so the values set here are the ones that hold when an
    // option is left out.
    std::string command, url, dataDir, logLevel = "warn", caFile;
    int practicePort = 47631, stallSeconds = 20;
    const ConfigParser::Options cli{.cliOnly = true};
    ConfigParser parser(
        "zelquin-catalog",
        "zelquin-catalog check [URL]: loads the catalogue from the resource server at URL (its base address, under "
        "which /dynamic/assets/revision.json is served) with the client's own loader and texture cache, then prints the "
        "revision, what the catalogue holds and what the cache did. Without URL the practice server is started in this "
        "process (resource server on --practice-port, so that a second run finds its cache: cache file names follow "
        "the download URL) and its catalogue is checked. A transfer with no progress for --stall-timeout seconds is "
        "ended with an error. A progress bar is drawn when the output is a terminal. Exits 0 when the catalogue loads, "
        "1 with the loader's error when it does not, 2 for bad usage.");
    parser.SetVersion(ConfigParser::VersionLine("zelquin-catalog", ZQ_VERSION, ZQ_REVISION_CODE));
    parser.AddPositional("command", command, "check: the only command")
        .AddPositional("url", url, "Resource server base address (default: the embedded practice server)")
        .AddString("data-dir", dataDir, "Folder holding the download_assets cache (default: the client's cache folder)", cli)
        .AddLogLevel(logLevel, cli)
        .AddString("ca-file", caFile, "Extra PEM CA bundle trusted for https:// besides the system store", cli)
        .AddInt("stall-timeout", stallSeconds, "Seconds a transfer may go without progress before it is ended",
                ConfigParser::Options{.cliOnly = true, .min = 1, .max = 3600})
        .AddInt("practice-port", practicePort, "Resource port of the embedded practice server (0: any)",
                ConfigParser::Options{.cliOnly = true, .min = 0, .max = 65535});
    const auto parsed = parser.Parse(argc, argv);
    if (parsed.action == ConfigParser::Result::Action::Exit) return parser.Finish(parsed);
    if (command.empty()) return parser.UsageError("missing command: check [URL]");
    if (command != "check") return parser.UsageError("unknown command \"" + command + "\"");
    LogChannel::Level level = LogChannel::Level::Warn;
    LogChannel::ParseLevel(logLevel, level);
    LogChannel::SetLevel(level);
    // rfind from position 0 can match only at the start, which makes it a prefix test. An empty
    // url passes because it selects the embedded server. Trailing slashes are cut afterwards, so
    // "host:80//" ends as "host:80".
    if (!url.empty() && url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return parser.UsageError("URL must begin with http:// or https://: " + url);
    while (!url.empty() && url.back() == '/') url.pop_back();

    try {
        const Paths paths = Paths::FromEnvironment(AppIdentity::NAME, dataDir);
        paths.EnsureDataDir();
#ifdef ZQ_CATALOG_EMBEDDED_SERVER
        // Declared ahead of the client and the manager, so it is destroyed after them and the
        // server stays up for the whole check. It stays null when a URL was typed.
        std::unique_ptr<server::PracticeServer> practice;
        if (url.empty()) {
            server::PracticeServerOptions o;
            o.bots = 0;
            o.logLevel = logLevel;  // the embedded server's loggers follow --log-level too
            o.resourcePort = practicePort;
            try {
                practice = std::make_unique<server::PracticeServer>(o);
                practice->Start();
            } catch (const std::exception& e) {
                // Port 0 already means any port, so a retry would change nothing and the error
                // goes to the outer handler. Otherwise the same options are tried once more with
                // port 0; if that start throws too, the outer handler reports it.
                if (practicePort == 0) throw;
                std::fprintf(stderr, "zelquin-catalog: port %d is busy (%s); using any port, so the cache is not reused\n",
                             practicePort, e.what());
                o.resourcePort = 0;
                practice = std::make_unique<server::PracticeServer>(o);
                practice->Start();
            }
            url = practice->ResourceUrl();
        }
#endif
        if (url.empty()) {
            return parser.UsageError("this build has no practice server; give a URL");
        }

        // The order of these declarations matters: each object is handed to a later one, and
        // destruction runs backwards, so the manager goes first while its client, scheduler and
        // loop still exist.
        RealFrameClock clock;
        FrameLoop loop(clock);
        loop.SetFrameRateLimit(200);
        Scheduler scheduler(loop);
        HttpClient::Options httpOptions;
        httpOptions.caFile = caFile;
        httpOptions.userAgent = AppIdentity::NAME;
        // Seconds to milliseconds: the default 20 becomes 20000, and the upper limit 3600 becomes
        // 3600000, which fits even a 32-bit long.
        httpOptions.stallTimeoutMs = stallSeconds * 1000L;
        HttpClient client(httpOptions);
        AssetsManager manager(scheduler, client, url, paths.CacheDir().string());
        // The bar relies on carriage returns to redraw itself, which would only pile up in a file
        // or pipe.
        const bool tty = ::isatty(STDOUT_FILENO) == 1;
        std::printf("Checking catalogue at %s\n", url.c_str());
        std::fflush(stdout);

        bool ok = false;
        std::string error;
        bool finished = false;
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
        // Taken before the loop runs, so the cache figures printed at the end do not depend on
        // which loader the manager calls current by then.
        const auto loader = manager.CurrentLoader();
        // A callback may already have fired inside Reload. Its Quit then came before Run, and no
        // later callback would be left to end the loop, so Run is skipped.
        if (!finished) loop.Run();
        if (tty) {
            DrawBar("done", ok ? 1.0f : 0.0f);
            std::printf("\n");
        }
        // Both tests are needed: the success callback can fire while the manager still holds no
        // catalogue. In that case error is empty and the fallback text gives the reason.
        if (!ok || !manager.IsLoaded()) {
            return parser.Failure(
                "load failed: " +
                (error.empty() ? std::string("the server's catalogue is not newer than none (revision <= 0)") : error));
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
        if (loader) {
            const auto& s = loader->GetCacheStats();
            std::printf("  downloaded:  %d (%lld bytes)\n", s.downloaded, static_cast<long long>(s.downloadedBytes));
            std::printf("  reused:      %d\n", s.reused);
            if (s.invalidated) std::printf("  replaced:    %d (wrong size)\n", s.invalidated);
        }
        std::printf("  pruned:      %d\n", manager.LastPrunedCount());
        return 0;
    } catch (const std::exception& e) {
        return parser.Failure(e.what());
    }
}
