#pragma once
// A one-shot HTTP listener on 127.0.0.1 for the redirect of a browser sign-in (RFC 8252): bound
// to loopback only on an ephemeral port, polled from the main thread (never blocks), answers
// one GET with a small page and then stops listening. Anything else gets a 404 and is dropped.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zq {

class LoopbackListener {
public:
    // Binds 127.0.0.1:0 at once; throws std::runtime_error when it cannot.
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int Port() const { return port_; }
    bool IsOpen() const { return listenFd_ >= 0; }

    // Accepts and reads what has arrived. Returns the request target ("/path?query") of the
    // first GET whose path is `path`, after answering it with `page` (HTML) and closing the
    // listener; nothing otherwise. When `accept` is given and refuses the target, that request
    // gets a 400 and the listener keeps waiting for the right one.
    std::optional<std::string> Poll(const std::string& path, const std::string& page,
                                    const std::function<bool(const std::string& target)>& accept = {});
    void Close();

    // Requests larger than this are dropped.
    static constexpr std::size_t MAX_REQUEST_BYTES = 8192;

private:
    struct Connection {
        int fd = -1;
        std::string received;
        std::chrono::steady_clock::time_point since;
    };
    static void Reply(int fd, int status, const std::string& contentType, const std::string& body);

    int listenFd_ = -1;
    int port_ = 0;
    std::vector<Connection> connections_;
};

}  // namespace zq
