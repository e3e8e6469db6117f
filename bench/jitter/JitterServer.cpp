// zq_jitter_server: the practice server with its rounds sent through a proxy that delays every
// game message by a random time, for rounds played under network jitter. Prints its addresses,
// then runs until SIGINT/SIGTERM and prints what the proxy held back.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "runtime/ConfigParser.h"
#include "server/PracticeServer.h"
#include "tests/support/JitterProxy.h"

// Parsed values land in plain locals first, and they are copied into the server options only after
// the one check that spans two of them. Signals are blocked before the proxy or server exists,
// then the two are wired together in a fixed order: proxy, its address into the options, server
// start, game port back to the proxy. The main thread then sleeps in sigwait. On waking it stops
// the proxy, reports its totals and stops the server last.
int main(int argc, char** argv) {
    zq::server::PracticeServerOptions o;
    o.logLevel = "warn";
    int delayMs = 150, spreadMs = 50, bots = o.bots, seed = 1;
    double arenaRadius = o.arenaRadius;
    zq::ConfigParser parser("zq_jitter_server",
                            "Practice server whose game messages reach the client through a loopback proxy that holds "
                            "each one back by --delay ms ± --spread ms (uniform; order kept). --delay 0 serves "
                            "rounds directly. Stops on SIGINT/SIGTERM.");
    const zq::ConfigParser::Options cli{.cliOnly = true};
    parser
        .AddInt("delay", delayMs, "Mean delay of a server message in ms (0: no proxy)",
                zq::ConfigParser::Options{.cliOnly = true, .min = 0, .max = 10000})
        .AddInt("spread", spreadMs, "Largest difference from the mean delay in ms, at most --delay",
                zq::ConfigParser::Options{.cliOnly = true, .min = 0, .max = 10000})
        .AddInt("seed", seed, "Seed of the arena and of the delays", zq::ConfigParser::Options{.cliOnly = true, .min = 1})
        .AddInt("bots", bots, "Bots in the arena", zq::ConfigParser::Options{.cliOnly = true, .min = 0, .max = 500})
        .AddDouble(
            "arena-radius", arenaRadius, "Starting arena radius in world units",
            zq::ConfigParser::Options{.cliOnly = true, .min = 10, .max = zq::server::PracticeServer::MAX_ARENA_RADIUS_LIMIT})
        .AddLogLevel(o.logLevel, cli);
    const zq::ConfigParser::Result parsed = parser.Parse(argc, argv);
    if (parsed.action == zq::ConfigParser::Result::Action::Exit) return parser.Finish(parsed);
    // The parser checks each range by itself, so the relation between the two is checked here. It
    // keeps the shortest hold from going negative: 150 ± 50 ms gives 100 to 200 ms, while --delay
    // 20 with the default spread of 50 is refused.
    if (spreadMs > delayMs) return parser.UsageError("--spread must not exceed --delay");
    o.bots = bots;
    o.seed = static_cast<std::uint64_t>(seed);
    o.arenaRadius = static_cast<float>(arenaRadius);
    // A starting radius above the default maximum raises the maximum with it, so the arena never
    // starts beyond its own limit.
    o.maxArenaRadius = std::max(o.maxArenaRadius, o.arenaRadius);
    o.metricsPort = -1;

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit this mask, so it must be set before any are started. Otherwise a signal
    // could reach one of them and end the process by its default action, skipping the shutdown
    // below.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Null means no delay was asked for. Declared outside the try block, it outlives the server
    // even when an exception unwinds.
    std::unique_ptr<zq::test::JitterProxy> proxy;
    try {
        if (delayMs > 0) {
            // The proxy listens first, so that the gateway can name it; it learns the game port after.
            zq::test::JitterProxy::Options po;
            po.delay = std::chrono::milliseconds(delayMs);
            po.spread = std::chrono::milliseconds(spreadMs);
            po.seed = static_cast<std::uint64_t>(seed);
            proxy = std::make_unique<zq::test::JitterProxy>(po);
            o.advertiseGameAddress = proxy->Address();
        }
        zq::server::PracticeServer server(o);
        server.Start();
        if (proxy) proxy->SetUpstream("127.0.0.1", server.GamePort());
        std::printf("gateway:   %s\nresources: %s\ngame:      %s\n", server.GatewayUrl().c_str(), server.ResourceUrl().c_str(),
                    server.GameUrl().c_str());
        if (proxy) std::printf("proxy:     %s, %d ± %d ms\n", proxy->Address().c_str(), delayMs, spreadMs);
        // Output to a pipe is block-buffered, so without the flush a script would not see the
        // addresses while the process waits.
        std::fflush(stdout);
        int sig = 0;
        // A signal that arrived during startup is still pending and makes this return at once.
        sigwait(&signals, &sig);
        if (proxy) {
            proxy->Stop();
            const auto s = proxy->GetStats();
            // The average is guarded against zero messages: 300 ms over 2 messages prints 150.0,
            // none prints 0.0.
            std::printf("proxy held %llu messages (%llu bytes) over %llu connections: %.1f ms on average, %.1f at most\n",
                        static_cast<unsigned long long>(s.messagesDelayed), static_cast<unsigned long long>(s.bytesDelayed),
                        static_cast<unsigned long long>(s.connections),
                        s.messagesDelayed ? s.totalHoldMs / static_cast<double>(s.messagesDelayed) : 0.0, s.largestHoldMs);
        }
        server.Stop();
    } catch (const std::exception& e) {
        return parser.Failure(e.what());
    }
    return 0;
}
