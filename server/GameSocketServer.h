#pragma once
// The game server: WebSocket connections on asio and the arenas of each game mode. Every arena
// ticks on a strand of its own and every connection runs on its own, so with several threads
// running the io context the arenas tick side by side and no tick waits for a socket.

#include "server/Arena.h"
#include "server/ArenaPlacement.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace zq::server {

class GameSocketServer : public ArenaPlacement {
public:
    struct UserPlayer {
        std::string accountId;
        std::u16string name;
        MessageEncoder::Look look;
    };

    struct Options {
        std::string bindAddress = "127.0.0.1";
        int port = 0;
        Arena::Options arena;  // template for both arenas (the mode is set per arena)
        int graceAfterGameOverMs = 6000;  // then the server closes the socket
        std::size_t maxQueuedMessages = 128;
        int tickStatsLogSec = 60;  // a line of tick statistics at info this often; 0: never
        // Players one arena takes before the next of its mode opens; 0: what the largest arena
        // holds at its designed density, less its bots.
        int playersPerArena = 0;
        int emptyArenaCloseSec = 120;                    // an extra arena with nobody in it closes after this
        std::shared_ptr<boost::asio::ssl::context> tls;  // set: wss:// only
        // A user hello's access token -> who plays; nothing refuses the hello. Without it every
        // user hello is refused.
        std::function<std::optional<UserPlayer>(const std::string& accessToken)> authenticateUser;
        // Called on an arena's strand before each of its ticks (tests hold an arena with it).
        std::function<void(const std::string& arenaPath)> beforeTick;
        // A signed-in player's round ended (called on the player's connection, before its game
        // over is sent; any thread).
        std::function<void(const std::string& accountId, const Arena::RoundResult&)> roundFinished;
    };

    struct Stats {
        std::atomic<std::uint64_t> accepted{0};
        std::atomic<std::uint64_t> active{0};
        std::atomic<std::uint64_t> rejected{0};    // closed for bad input or a full queue
        std::atomic<std::uint64_t> ticks{0};       // of every arena
        std::atomic<std::uint64_t> lateTicks{0};   // more than half an interval behind the arena's schedule
        std::atomic<std::uint64_t> maxLateUs{0};
        std::atomic<std::uint64_t> steering{0};           // steering messages applied
        std::atomic<std::uint64_t> steeringThrottled{0};  // times a flooding client was made to wait
        // Durations of arena ticks: counts at or below each bound, and their sum.
        static constexpr double TICK_BUCKETS_SEC[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.25};
        std::atomic<std::uint64_t> tickBuckets[std::size(TICK_BUCKETS_SEC)] = {};
        std::atomic<std::uint64_t> tickMicrosTotal{0};
    };

    // One arena, as an operator sees it.
    struct ArenaInfo {
        std::string name;  // its path, e.g. "/arena"
        std::string mode;  // ARENA or TEAM2
        std::size_t players = 0;
        std::size_t worms = 0;
        std::uint64_t framesSent = 0;
        std::uint64_t bytesSent = 0;
        std::uint64_t ticks = 0;
        std::uint64_t lateTicks = 0;  // which arena runs late, where Stats only has the sum
    };

    // Steering messages read per connection and second, after a burst of STEER_BURST.
    static constexpr double STEER_PER_SECOND = 240.0;
    static constexpr double STEER_BURST = 120.0;

    // Binds at once (throws std::runtime_error); accepting and ticking start with Start().
    GameSocketServer(boost::asio::io_context& io, Options options);
    ~GameSocketServer() override;
    GameSocketServer(const GameSocketServer&) = delete;
    GameSocketServer& operator=(const GameSocketServer&) = delete;

    int Port() const;
    void Start();
    // Stops accepting and ticking and closes every connection (the closes finish on the io
    // threads); any thread.
    void Stop();
    const Stats& GetStats() const;
    // Any thread; the counts are those of each arena's last tick.
    std::vector<ArenaInfo> Arenas() const;
    // Any thread.
    std::string Place(const std::string& mode) override;
    // How long a placed player's seat is held for its connection.
    static constexpr int SEAT_HOLD_SEC = 20;

    // Path of each arena on the game port.
    static constexpr const char* ARENA_PATH = "/arena";
    static constexpr const char* TEAM2_PATH = "/team2";
    // Handshake header a client lists the extras it understands in (comma-separated); a client
    // without it is sent exactly the plain protocol.
    static constexpr const char* FEATURES_HEADER = "ZQ-Features";
    static constexpr const char* SPAWN_GRACE_FEATURE = "spawn-grace";

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace zq::server
