/*
 * Drives the frame loop for tests and serves canned HTTP replies from plain sockets. One acceptor
 * thread hands each connection to a worker thread, which reads the request, counts it, looks up
 * the route and sends the whole reply or part of it. Routes, counts, last requests and the release
 * flag are shared between the test and these threads under one mutex. A stalled worker waits on
 * the condition variable until Release() or the destructor lets it go.
 */
#include "common/Loopback.h"

#include "tests/support/RunUntil.h"

#include <chrono>
#include <cctype>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zq::test {

::testing::AssertionResult LoopHarness::RunUntil(const std::function<bool()>& done, double wallSec, std::string_view what) {
    return test::RunUntil(loop, what, done, {.wallSec = wallSec});
}

void LoopHarness::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        loop.RunFrame();
        // Virtual frames take almost no real time, so without this pause all of them could pass
        // before a loopback reply arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

RawHttpServer::RawHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below for BaseUrl().
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0)
        throw std::runtime_error("raw server: bind/listen failed");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] {
        while (!stop_) {
            pollfd p{listenFd_, POLLIN, 0};
            // The 50 ms limit brings the loop back to check stop_; an endless wait would hang the
            // destructor's join when no connection comes.
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, fd] { Serve(fd); });
        }
    });
}

RawHttpServer::~RawHttpServer() {
    // The order matters. Stalled workers are released first, and the acceptor is joined before the
    // list is taken, so no worker can be added afterwards. The joins run without the mutex,
    // because Serve needs it to finish.
    stop_ = true;
    Release();
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
    ::close(listenFd_);
}

void RawHttpServer::Set(const std::string& path, Route route) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(route);
}

void RawHttpServer::Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag is never cleared, so a stalling route requested after Release() closes without
    // waiting.
    releasedFlag_ = true;
    released_.notify_all();
}

std::string RawHttpServer::LastRequest(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = last_.find(path);
    return it == last_.end() ? std::string() : it->second;
}

int RawHttpServer::Requests(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

void RawHttpServer::Serve(int fd) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 300) <= 0) break;  // not HTTP (a TLS hello): answer anyway
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
    }
    // The body, when the request announces one.
    const auto headEnd = request.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
        std::string lower = request.substr(0, headEnd);
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto cl = lower.find("content-length:");
        if (cl != std::string::npos) {
            // 15 is the length of "content-length:", and stoul skips the space after it. The
            // search works on a lower-case copy because header names may come in any case.
            const std::size_t want = std::stoul(lower.substr(cl + 15));
            // The 4 is the blank line's "\r\n\r\n". With headEnd 100 and a body of 20, reading
            // goes on until 124 bytes are there, or until the peer closes or is silent for two
            // seconds.
            while (request.size() < headEnd + 4 + want) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 2000) <= 0) break;
                ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    const auto sp1 = request.find(' ');
    const auto sp2 = request.find(' ', sp1 + 1);
    std::string path = sp1 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
    // Routes and counts go by the path without its query, so /a?x=1 counts as /a; last_ still
    // keeps the full request text.
    const auto q = path.find('?');
    if (q != std::string::npos) path = path.substr(0, q);
    Route route;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted before anything is sent, so a test can wait on Requests() to learn that a
        // stalled download has begun.
        ++counts_[path];
        last_[path] = request;
        auto it = routes_.find(path);
        if (it != routes_.end()) {
            // The route is copied so that the reply is sent without the lock, and a Set()
            // meanwhile does not change it.
            route = it->second;
            found = true;
        }
    }
    if (!found) route = Route{404, "not found", "text/plain"};
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " X\r\nContent-Type: " + route.contentType +
                       "\r\nContent-Length: " + std::to_string(route.body.size()) + "\r\nConnection: close\r\n" +
                       route.extraHeaders + "\r\n";
    // The header above announces the full body even when less is sent, which is how the client can
    // tell a cut reply. A sendBytes beyond the body's size sends all of it.
    const std::size_t bodyBytes =
        route.sendBytes >= 0 ? std::min(route.body.size(), static_cast<std::size_t>(route.sendBytes)) : route.body.size();
    std::string out = head + route.body.substr(0, bodyBytes);
    ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    if (route.sendBytes >= 0 && route.stall) {
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait(lock, [this] { return releasedFlag_; });
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace zq::test
