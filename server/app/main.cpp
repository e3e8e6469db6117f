// zelquin-server: the practice gateway, resource server and game server on one machine.
#include "server/PracticeServer.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <string>
#include <exception>
#include <iostream>

// Parses the options straight into the struct, starts the server on its own thread and then sleeps
// until a signal comes. The exit code is 0 after a signal or --help, 1 when the server can't start
// and 2 for a usage error.
int main(int argc, char** argv) {
    zq::server::PracticeServerOptions o;
    CLI::App app{"Zelquin practice server: gateway (HTTP JSON), resource server (catalogue and textures) and\n"
                 "game server (WebSocket) with bots, on loopback by default. Stops cleanly on SIGINT/SIGTERM."};
    // CLI11 keeps a reference to the field, so `o` must outlive the parse. capture_default_str
    // copies the value the field holds at this moment into the help text, which keeps the struct
    // the one place for defaults.
    app.add_option("--bind", o.bindAddress, "Address to listen on")->capture_default_str();
    app.add_option("--gateway-port", o.gatewayPort, "Gateway port (0: any free port)")->capture_default_str();
    app.add_option("--resource-port", o.resourcePort, "Resource server port (0: any free port)")->capture_default_str();
    app.add_option("--game-port", o.gamePort, "Game server port (0: any free port)")->capture_default_str();
    app.add_option("--bots", o.bots, "Bots per arena")->capture_default_str()->check(CLI::Range(0, 500));
    // The upper bound is the server's own constant, so the option and the server can't drift
    // apart.
    app.add_option("--arena-radius", o.arenaRadius, "Starting arena radius in world units, at most --max-arena-radius")
        ->capture_default_str()
        ->check(CLI::Range(10.0f, zq::server::PracticeServer::MAX_ARENA_RADIUS_LIMIT));
    app.add_option("--max-arena-radius", o.maxArenaRadius, "Radius up to which the arena widens as players join")
        ->capture_default_str()
        ->check(CLI::Range(10.0f, zq::server::PracticeServer::MAX_ARENA_RADIUS_LIMIT));
    app.add_option("--frame-interval", o.frameIntervalMs, "Milliseconds between frames")->capture_default_str()->check(CLI::Range(10, 1000));
    app.add_option("--seed", o.seed, "Random seed (0: random)")->capture_default_str();
    // No capture_default_str here: the description says in words what leaving the option out
    // means.
    app.add_option("--data-dir", o.dataDir, "Data directory for accounts and the token key (created if missing; empty: in memory)");
    app.add_option("--token-key", o.tokenKey, "Key signing the gateway's tokens, 32+ characters (default: generated into the data directory)");
    // Range takes one type for both bounds, and int64_t matches the field. The limits are one
    // second and one day.
    app.add_option("--access-token-lifetime", o.accessTokenLifetimeSec, "Seconds an access token lasts")->capture_default_str()->check(CLI::Range(std::int64_t{1}, std::int64_t{86400}));
    app.add_option("--refresh-token-lifetime", o.refreshTokenLifetimeSec, "Seconds a refresh token lasts")->capture_default_str()->check(CLI::Range(std::int64_t{60}, std::int64_t{366} * 86400));
    app.add_option("--resource-root", o.resourceRoot, "Folder served by the resource server (default: the generated catalogue)");
    app.add_option("--log-level", o.logLevel, "debug, info, warn, error or off")
        ->capture_default_str()
        ->check(CLI::IsMember({"debug", "info", "warn", "error", "off"}));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help too, with code 0; app.exit prints the help text and returns that
        // code.
        if (e.get_exit_code() == 0) return app.exit(e);  // --help
        // One line and exit 2, as every program of the project reports a usage error.
        std::string what = e.what();
        // A CLI11 message may span several lines; only the first is kept.
        if (const auto nl = what.find('\n'); nl != std::string::npos) what.erase(nl);
        std::fprintf(stderr, "zelquin-server: %s (see --help)\n", what.c_str());
        return 2;
    }

    // Block the signals before the server thread exists, so that only sigwait below sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A new thread inherits the mask of the one that creates it, so this must come before Start. A
    // signal arriving while the server starts stays pending, and sigwait takes it at once.
    // Unblocked, it would end the process by default without reaching Stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    zq::server::PracticeServer server(o);
    try {
        server.Start();
    } catch (const std::exception& e) {
        std::cerr << "zelquin-server: " << e.what() << "\n";
        return 1;
    }
    // Printed only after Start has bound the ports, since a port given as 0 has no number before
    // that.
    std::printf("gateway:   %s\nresources: %s\ngame:      %s (ARENA), %s (TEAM2)\n", server.GatewayUrl().c_str(),
                server.ResourceUrl().c_str(), server.GameUrl("ARENA").c_str(), server.GameUrl("TEAM2").c_str());
    // Into a pipe or file stdout is fully buffered, and main now blocks: without the flush, a
    // program waiting for these addresses would see nothing until shutdown.
    std::fflush(stdout);

    int sig = 0;
    sigwait(&signals, &sig);
    // Goes to stderr, so that stdout holds nothing but the addresses.
    std::fprintf(stderr, "zelquin-server: signal %d, shutting down\n", sig);
    server.Stop();
    return 0;
}
