#pragma once
// Loopback helpers for the asset tests: a frame loop on a virtual clock that really waits for
// the network, and a raw socket HTTP server for misbehaving replies (cut or stalled bodies,
// status 500) that the practice server never produces.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/FrameLoop.h"
#include "runtime/VirtualFrameClock.h"
#include "runtime/net/HttpClient.h"
#include "shell/Scheduler.h"

namespace zq::test {

struct LoopHarness {
    VirtualFrameClock clock{0.02};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};
    HttpClient client;

    // Runs 20 ms frames until `done` holds; a failure saying so when it still does not after
    // `wallSec` real seconds (a guard against a hung test, not a timing check).
    ::testing::AssertionResult RunUntil(const std::function<bool()>& done, double wallSec = 60.0,
                                        std::string_view what = "the condition");
    // Runs frames for `frames` frames, sleeping a little between them.
    void RunFrames(int frames);
};

class RawHttpServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        std::string contentType = "application/octet-stream";
        // >= 0: send only this many body bytes after announcing the full length, then...
        long sendBytes = -1;
        bool stall = false;  // ...keep the connection open until Release() (else close it)
        std::string extraHeaders = {};  // full header lines, each ending in "\r\n"
    };

    RawHttpServer();
    ~RawHttpServer();
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void Set(const std::string& path, Route route);
    // Lets stalled connections finish: they are closed.
    void Release();
    int Requests(const std::string& path) const;
    // The last request received for `path` (request line, headers and body), or empty.
    std::string LastRequest(const std::string& path) const;

private:
    void Serve(int fd);
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool releasedFlag_ = false;
    std::map<std::string, Route> routes_;
    std::map<std::string, int> counts_;
    std::map<std::string, std::string> last_;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

}  // namespace zq::test
