#pragma once
// A loopback TCP proxy in front of a WebSocket server that holds back everything the server
// sends by a random delay (mean ± spread, uniform), one WebSocket frame at a time, as a jittery
// network would. Order is kept, as TCP keeps it: a frame leaves at the later of the previous
// frame's release and its own arrival plus its delay. What the client sends passes at once.
// Plain ws:// only: over TLS the frames cannot be told apart.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zq::test {

class JitterProxy {
public:
    struct Options {
        std::string upstreamHost = "127.0.0.1";
        int upstreamPort = 0;
        std::chrono::milliseconds delay{150};
        std::chrono::milliseconds spread{50};  // each delay is drawn from [delay - spread, delay + spread]
        std::uint64_t seed = 1;
    };

    struct Stats {
        std::uint64_t connections = 0;
        std::uint64_t connectionsOpen = 0;  // not yet closed on both sides
        std::uint64_t messagesDelayed = 0;  // server-to-client frames (the handshake answer counts as one)
        std::uint64_t bytesDelayed = 0;
        std::uint64_t bytesForwarded = 0;  // client to server
        double largestHoldMs = 0;          // release minus arrival, at its largest
        double totalHoldMs = 0;
    };

    // Listens on a free loopback port; `upstreamPort` may be set later with SetUpstream, before
    // the first client connects. Throws std::runtime_error when it cannot listen.
    explicit JitterProxy(Options options);
    ~JitterProxy();
    JitterProxy(const JitterProxy&) = delete;
    JitterProxy& operator=(const JitterProxy&) = delete;

    // For a server that can only be told the proxy's address before it picks its own port.
    void SetUpstream(const std::string& host, int port);
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    Stats GetStats() const;
    // Closes the listener and every connection and joins the threads; safe to call twice.
    void Stop();

private:
    struct Connection;
    void AcceptLoop();
    void ReapFinished();
    void Serve(Connection& c);
    void PumpUp(Connection& c);
    void ReadDown(Connection& c);
    void WriteDown(Connection& c);
    std::chrono::steady_clock::duration DrawDelay();

    Options options_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;  // guards the upstream, the random draws, the stats and the list
    std::uint64_t random_;
    Stats stats_;
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace zq::test
