// zelquin-server: the practice gateway, resource server and game server on one machine.
#include "server/AccountRoutes.h"
#include "server/PracticeServer.h"

#include "runtime/ConfigParser.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <exception>
#include <iostream>

// Turns the command line into PracticeServerOptions, runs one PracticeServer with them and blocks
// until SIGINT or SIGTERM asks it to stop. Some options are written straight into `o`; the radii,
// token times and seed pass through locals and reach `o` only after parsing has succeeded. The
// order then matters: the descriptor limit and signal mask are set before the server is
// constructed, and the addresses are printed only once Start has returned. A usage error or failed
// start leaves early with the status the parser supplies, while a stop by signal returns 0.
int main(int argc, char** argv) {
    zq::server::PracticeServerOptions o;
    using Options = zq::ConfigParser::Options;
    zq::ConfigParser parser("zelquin-server",
                            "Zelquin practice server: gateway (HTTP JSON), resource server (catalogue and textures) and "
                            "game server (WebSocket) with bots, on loopback by default. Stops cleanly on SIGINT/SIGTERM.");
    parser.SetVersion(zq::ConfigParser::VersionLine("zelquin-server", ZQ_VERSION, ZQ_REVISION_CODE));
    const Options port{.min = 0, .max = 65535};
    // AddDouble fills doubles, but the matching fields are narrower floats or whole seconds. Each
    // local starts from the field's own default, so an option that is not given comes back
    // unchanged when the values are copied into `o` below.
    double arenaRadius = o.arenaRadius, maxArenaRadius = o.maxArenaRadius;
    double accessLifetime = static_cast<double>(o.accessTokenLifetimeSec);
    double refreshLifetime = static_cast<double>(o.refreshTokenLifetimeSec);
    double refreshGrace = static_cast<double>(o.refreshGraceSec);
    // The seed travels as text because a double holds whole numbers exactly only up to 2^53, and a
    // seed may use all 64 bits.
    std::string seed = std::to_string(o.seed);
    const double radiusLimit = zq::server::PracticeServer::MAX_ARENA_RADIUS_LIMIT;
    parser.AddString("bind", o.bindAddress, "Address to listen on")
        .AddInt("gateway-port", o.gatewayPort, "Gateway port (0: any free port)", port)
        .AddInt("resource-port", o.resourcePort, "Resource server port (0: any free port)", port)
        .AddInt("game-port", o.gamePort, "Game server port (0: any free port)", port)
        .AddInt("bots", o.bots, "Bots per arena", Options{.min = 0, .max = 500})
        .AddDouble("arena-radius", arenaRadius, "Starting arena radius in world units, at most --max-arena-radius",
                   Options{.min = 10, .max = radiusLimit})
        .AddDouble("max-arena-radius", maxArenaRadius, "Radius up to which the arena widens as players join",
                   Options{.min = 10, .max = radiusLimit})
        .AddInt("frame-interval", o.frameIntervalMs, "Milliseconds between frames", Options{.min = 10, .max = 1000})
        .AddInt("tick-threads", o.tickThreads,
                "Threads running the arenas and the connections; every arena ticks on its own, so this many tick at "
                "once (0: one per core, from 2 up to 8; " +
                    std::to_string(zq::server::PracticeServer::DefaultTickThreads()) + " here)",
                Options{.min = 0, .max = zq::server::PracticeServer::MAX_TICK_THREADS})
        .AddString("seed", seed, "Random seed (0: random)",
                   Options{.validate =
                               [](const std::string& v) {
                                   // An empty result accepts the value. Digits alone are allowed
                                   // because std::stoull would also take a sign and wrap "-1" to a
                                   // huge number. The largest 64-bit value, 18446744073709551615,
                                   // has 20 digits, hence the length limit; it does not settle the
                                   // range, since twenty nines pass here and are refused at the
                                   // conversion below.
                                   return !v.empty() && v.size() <= 20 && v.find_first_not_of("0123456789") == std::string::npos
                                              ? std::string()
                                              : std::string("must be a whole number of at least 0");
                               }})
        .AddString("data-dir", o.dataDir, "Data directory for accounts and the token key (created if missing; empty: in memory)")
        .AddString("token-key", o.tokenKey,
                   "Key signing the gateway's tokens, 32+ characters (default: generated into the data directory)",
                   Options{.secret = true})
        .AddDouble("access-token-lifetime", accessLifetime, "Seconds an access token lasts", Options{.min = 1, .max = 86400})
        .AddDouble("refresh-token-lifetime", refreshLifetime, "Seconds a refresh token lasts (a few seconds for tests)",
                   Options{.min = 1, .max = 366.0 * 86400})
        .AddDouble("refresh-grace", refreshGrace,
                   "Seconds in which a replaced refresh token presented again gets the same new pair (racing requests); "
                   "later it revokes the session. 0: no grace",
                   Options{.min = 0, .max = static_cast<double>(zq::server::AccountRoutes::MAX_REFRESH_GRACE_SEC)})
        .AddDouble("gateway-rate", o.gatewayRequestsPerSec,
                   "Gateway requests a second per client address (an IPv6 /64 counts as one), after a burst of "
                   "--gateway-burst; above it the answer is 429 with Retry-After. 0: no limit",
                   Options{.min = 0, .max = 1e6})
        .AddDouble("gateway-burst", o.gatewayRequestBurst, "Gateway requests a client address may make at once",
                   Options{.min = 1, .max = 1e6})
        .AddString("tls-cert", o.tlsCertFile,
                   "PEM certificate chain: the gateway, the resources and the game are then served over https:// and "
                   "wss:// only (needs --tls-key)")
        .AddString("tls-key", o.tlsKeyFile, "PEM private key of --tls-cert")
        .AddString("metrics-bind", o.metricsBindAddress,
                   "Address of the Prometheus page /metrics (plain HTTP; keep it on loopback or a private network)")
        .AddInt("metrics-port", o.metricsPort, "Port of /metrics (0: any free port, -1: none)", Options{.min = -1, .max = 65535})
        .AddInt("players-per-arena", o.playersPerArena,
                "Players one arena takes before the gateway opens another of the same mode (0: what the widest arena "
                "holds at its designed density, less its bots)",
                Options{.min = 0, .max = 100000})
        .AddInt("empty-arena-close", o.emptyArenaCloseSec, "Seconds after which an extra arena with nobody in it closes",
                Options{.min = 1, .max = 86400})
        .AddInt("tick-stats-interval", o.tickStatsLogSec, "Seconds between the info lines of tick statistics (0: none)",
                Options{.min = 0, .max = 86400})
        .AddString("advertise-game-address", o.advertiseGameAddress,
                   "host:port the gateway sends players to for a round instead of the game port's own address (a "
                   "proxy or port forward in front of it; the arena path is kept). Empty: the game port's address",
                   Options{.validate =
                               [](const std::string& v) {
                                   // Empty is the documented way to keep the game port's own
                                   // address, so it skips the address check. For other values the
                                   // text from GameAddressError is the verdict, with an empty text
                                   // meaning accepted.
                                   return v.empty() ? std::string() : zq::server::PracticeServer::GameAddressError(v);
                               }})
        .AddString("resource-root", o.resourceRoot, "Folder served by the resource server (default: the generated catalogue)")
        .AddLogLevel(o.logLevel, Options{});
    const zq::ConfigParser::Result parsed = parser.Parse(argc, argv);
    // This comes before the limits, signals and server are touched, so an exit here has nothing to
    // undo.
    if (parsed.action == zq::ConfigParser::Result::Action::Exit) return parser.Finish(parsed);
    o.arenaRadius = static_cast<float>(arenaRadius);
    o.maxArenaRadius = static_cast<float>(maxArenaRadius);
    // The casts drop fractions: 90.7 seconds becomes 90. The lower bound of 1 keeps both lifetimes
    // at one second or more, while a grace of 0.5 becomes 0, which means no grace.
    o.accessTokenLifetimeSec = static_cast<std::int64_t>(accessLifetime);
    o.refreshTokenLifetimeSec = static_cast<std::int64_t>(refreshLifetime);
    o.refreshGraceSec = static_cast<std::int64_t>(refreshGrace);
    try {
        // Throws std::out_of_range for a number above 64 bits, such as twenty nines, which becomes
        // a usage error instead of a silently altered seed.
        o.seed = std::stoull(seed);
    } catch (const std::exception&) {
        return parser.UsageError("--seed must fit in 64 bits");
    }

    // Every player holds a descriptor: take all the system allows this user.
    if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        // A process may raise its soft limit up to the hard limit without privileges. The result
        // of setrlimit is not checked: if the call fails, the server runs on with the limit it
        // had.
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // Block the signals before the server thread exists, so that only sigwait below sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this must stay ahead of the
    // server's construction and Start. A signal that arrives during start-up stays pending and is
    // picked up by sigwait, so it leads to the ordinary shutdown.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    zq::server::PracticeServer server(o);
    try {
        // Start reports failure by throwing; the message becomes the program's error output and
        // the exit status comes from the parser.
        server.Start();
    } catch (const std::exception& e) {
        return parser.Failure(e.what());
    }
    // The addresses are asked of the server and not built from `o`, because a port given as 0 is
    // known only after the system has assigned one.
    std::printf("gateway:   %s\nresources: %s\ngame:      %s (ARENA), %s (TEAM2)\n", server.GatewayUrl().c_str(),
                server.ResourceUrl().c_str(), server.GameUrl("ARENA").c_str(), server.GameUrl("TEAM2").c_str());
    if (!server.MetricsUrl().empty()) std::printf("metrics:   %s\n", server.MetricsUrl().c_str());
    if (!o.advertiseGameAddress.empty()) std::printf("rounds go to %s\n", o.advertiseGameAddress.c_str());
    // Stdout is fully buffered when it goes to a pipe or file. Without the flush, a script waiting
    // for these addresses would see nothing while main sleeps in sigwait.
    std::fflush(stdout);

    int sig = 0;
    // Taking the signal synchronously lets the shutdown run as ordinary code on the main thread,
    // free of the restrictions on what a signal handler may call.
    sigwait(&signals, &sig);
    std::fprintf(stderr, "zelquin-server: signal %d, shutting down\n", sig);
    server.Stop();
    return 0;
}
