#pragma once
// The practice server of one test, started on free loopback ports: without bots, with a fixed
// seed and quiet logs unless the test says otherwise. It can go down and come back on the same
// ports, as a gateway does between a client's retries.
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "server/PracticeServer.h"

namespace zq::test {

class PracticeServerFixture {
public:
    using Edit = std::function<void(server::PracticeServerOptions&)>;

    static server::PracticeServerOptions QuietOptions() {
        server::PracticeServerOptions o;
        o.bots = 0;
        o.seed = 1;
        o.logLevel = "warn";
        return o;
    }

    // QuietOptions() changed by `edit`.
    explicit PracticeServerFixture(const Edit& edit = {}) : options_(QuietOptions()) {
        if (edit) edit(options_);
        Start();
    }
    explicit PracticeServerFixture(server::PracticeServerOptions options) : options_(std::move(options)) { Start(); }

    server::PracticeServer& operator*() { return *server_; }
    server::PracticeServer* operator->() { return server_.get(); }
    const server::PracticeServer* operator->() const { return server_.get(); }

    // Known after Stop() too, for a client that keeps trying them.
    const std::string& GatewayUrl() const { return gatewayUrl_; }
    const std::string& ResourceUrl() const { return resourceUrl_; }
    const std::string& GameUrl(const std::string& gameMode = "ARENA") const {
        return gameMode == "TEAM2" ? team2Url_ : arenaUrl_;
    }

    // Closes every connection; nothing listens on its ports until Restart().
    void Stop() { server_->Stop(); }
    // Starts a new server on the ports of the first one, with its options changed by `edit`.
    void Restart(const Edit& edit = {}) {
        server_.reset();
        if (edit) edit(options_);
        // While the ports were free, a socket of another test running beside this one may have
        // been given one of them as its own local port. Such sockets are short-lived: wait for
        // the port rather than fail.
        for (int attempt = 1;; ++attempt) {
            try {
                Start();
                return;
            } catch (const std::exception& e) {
                if (attempt >= 100 || std::string_view(e.what()).find("in use") == std::string_view::npos) throw;
                server_.reset();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }

private:
    void Start() {
        server_ = std::make_unique<server::PracticeServer>(options_);
        server_->Start();
        options_.gatewayPort = server_->GatewayPort();
        options_.resourcePort = server_->ResourcePort();
        options_.gamePort = server_->GamePort();
        gatewayUrl_ = server_->GatewayUrl();
        resourceUrl_ = server_->ResourceUrl();
        arenaUrl_ = server_->GameUrl("ARENA");
        team2Url_ = server_->GameUrl("TEAM2");
    }

    server::PracticeServerOptions options_;
    std::unique_ptr<server::PracticeServer> server_;
    std::string gatewayUrl_, resourceUrl_, arenaUrl_, team2Url_;
};

}  // namespace zq::test
