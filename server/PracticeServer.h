#pragma once
// The practice server: gateway, resource server and game server on loopback, run on a small
// pool of threads of its own. Used by the zelquin-server binary and embedded by the client.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zq::server {

struct PracticeServerOptions {
    std::string bindAddress = "127.0.0.1";
    int gatewayPort = 0;   // 0: any free port
    int resourcePort = 0;
    int gamePort = 0;
    int bots = 12;         // per arena
    // Players an arena takes before the gateway opens another of its mode (0: what the widest
    // arena holds at its designed density, less its bots); an extra arena empty this long closes.
    int playersPerArena = 0;
    int emptyArenaCloseSec = 120;
    float arenaRadius = 40.0f;  // small enough that the bots are met often
    float maxArenaRadius = 250.0f;  // the arena widens with its players up to this radius
    int frameIntervalMs = 100;
    // Threads that run the arenas' ticks and every connection: each arena ticks on its own, so
    // arenas tick side by side up to this many at once. 0: one per core, from 2 up to 8.
    int tickThreads = 0;
    std::uint64_t seed = 0;  // 0: random
    std::string dataDir;     // accounts and the token key; created when given. Empty: in memory
    std::string tokenKey;    // signs the gateway's tokens (32+ characters); empty: generated into dataDir
    std::int64_t accessTokenLifetimeSec = 900;
    std::int64_t refreshTokenLifetimeSec = 30LL * 24 * 3600;
    std::int64_t refreshGraceSec = 5;  // a replaced refresh token still gets the same new pair this long
    std::string resourceRoot;  // empty: the generated practice catalogue
    int gameOverGraceMs = 6000;  // after game over the server closes the socket (the client closes at 5 s)
    std::string logLevel = "info";  // debug, info, warn, error or off, for every server logger
    int refuseGuestStartGameCode = 0;  // non-zero: guest rounds are refused with this code
    // Gateway requests a second per client address after a burst; above it the answer is 429
    // with Retry-After. 0: no limit.
    double gatewayRequestsPerSec = 50;
    double gatewayRequestBurst = 200;
    int tickStatsLogSec = 60;  // a line of tick statistics at info this often; 0: never
    // PEM certificate chain and key: every port speaks TLS (https://, wss://). Both or neither.
    std::string tlsCertFile;
    std::string tlsKeyFile;
    // Prometheus page "/metrics", plain HTTP on its own port: loopback unless asked otherwise.
    std::string metricsBindAddress = "127.0.0.1";
    int metricsPort = 0;  // 0: any free port; -1: none
    // "host:port" the gateway's start-game answers name instead of the game port's own address,
    // for a proxy or port forward in front of it; the arena path stays. Empty: the own address.
    std::string advertiseGameAddress;
    // Called on an arena's strand before each of its ticks, with its path (tests hold one arena).
    std::function<void(const std::string& arenaPath)> beforeArenaTick;
};

struct PracticeServerStats {
    std::uint64_t connectionsAccepted = 0;
    std::uint64_t connectionsActive = 0;
    std::uint64_t connectionsRejected = 0;
    std::uint64_t ticks = 0;
    std::uint64_t lateTicks = 0;
    std::uint64_t maxTickLateUs = 0;
    std::uint64_t steeringMessages = 0;
    std::uint64_t steeringThrottled = 0;
};

class PracticeServer {
public:
    // Widest arena a setting may ask for: the tick's grids and the portion ids' 1/65536 steps
    // stay fine enough up to here.
    static constexpr float MAX_ARENA_RADIUS_LIMIT = 1000.0f;

    explicit PracticeServer(PracticeServerOptions options);
    ~PracticeServer();
    PracticeServer(const PracticeServer&) = delete;
    PracticeServer& operator=(const PracticeServer&) = delete;

    static constexpr int MAX_TICK_THREADS = 64;
    // What tickThreads 0 stands for on this machine.
    static int DefaultTickThreads();

    // Binds every port and starts the server threads; throws std::runtime_error on failure.
    void Start();
    // Closes every connection and joins the threads; safe to call twice.
    void Stop();
    bool IsRunning() const;

    std::string GatewayUrl() const;   // "http://127.0.0.1:PORT"
    std::string ResourceUrl() const;  // base URL of "/dynamic/assets/revision.json"
    std::string GameUrl() const;      // "ws://127.0.0.1:PORT/arena"
    std::string GameUrl(const std::string& gameMode) const;  // "ARENA" or "TEAM2"
    int GatewayPort() const;
    int ResourcePort() const;
    int GamePort() const;
    int MetricsPort() const;         // 0 without a metrics port
    std::string MetricsUrl() const;  // "http://127.0.0.1:PORT/metrics"; empty without one
    const PracticeServerOptions& Options() const;
    PracticeServerStats Stats() const;

    // The catalogue beside the program ("catalog/"), in "../share/zelquin/catalog", or in the
    // build tree, the first that holds a registry; throws std::runtime_error naming the places
    // looked at when none does.
    static std::string DefaultResourceRoot();
    // Why `address` is no "host:port" (a name, IPv4 or [IPv6], port 1..65535); empty when it is.
    static std::string GameAddressError(const std::string& address);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zq::server
