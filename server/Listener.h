#pragma once
// The listening socket of a server on asio: binds at once, then hands every accepted
// connection to its owner until stopped. Shared by the HTTP and game servers.

#include <boost/asio/ip/tcp.hpp>

#include <functional>
#include <memory>
#include <string>

namespace zq::server {

class Listener {
public:
    using OnAccept = std::function<void(boost::asio::ip::tcp::socket)>;

    // Throws std::runtime_error naming `label` when the address, the port or the bind is bad.
    // With `strandPerConnection` each connection's socket runs on a strand of its own.
    Listener(boost::asio::io_context& io, const std::string& bindAddress, int port, std::string label, bool strandPerConnection);
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int Port() const { return port_; }
    // Accepts until Stop(); both from any thread (they take effect on the listener's strand).
    void Start(OnAccept onAccept);
    void Stop();

private:
    struct State;
    std::shared_ptr<State> state_;  // shared with the pending accept
    int port_ = 0;
};

}  // namespace zq::server
