/*
 * Opens, binds and listens in the constructor, so a bad address or a failed bind ends there in an
 * exception, and then keeps one asynchronous accept pending at a time. The acceptor and the
 * callback sit in a shared state that the pending accept also holds, so they outlive the Listener
 * until that handler has run. Start sets the callback before the first accept.
 */
#include "server/Listener.h"

#include "server/ServerLog.h"

#include <boost/asio/strand.hpp>

#include <stdexcept>

namespace zq::server {

namespace asio = boost::asio;

struct Listener::State : std::enable_shared_from_this<Listener::State> {
    State(asio::io_context& ctx, std::string name, bool strand)
        : io(ctx), acceptor(ctx), label(std::move(name)), strandPerConnection(strand) {}

    void Accept() {
        auto onAccepted = [self = shared_from_this()](boost::system::error_code ec, asio::ip::tcp::socket socket) {
            // Tested before the error code: once Stop has cleared the callback, even an accept
            // that had already succeeded must not reach it.
            if (self->stopped) return;
            if (ec) {
                if (ec != asio::error::operation_aborted)
                    ServerLog::Get("Listener").warn("{}: accept failed: {}", self->label, ec.message());
            } else {
                self->onAccept(std::move(socket));
            }
            self->Accept();
        };
        if (strandPerConnection) {
            // The accepted socket takes the strand as its executor, so its handlers run one at a
            // time even when several threads run io.
            acceptor.async_accept(asio::make_strand(io), std::move(onAccepted));
        } else {
            acceptor.async_accept(io, std::move(onAccepted));
        }
    }

    asio::io_context& io;
    asio::ip::tcp::acceptor acceptor;
    std::string label;
    bool strandPerConnection;
    bool stopped = false;
    OnAccept onAccept;
};

Listener::Listener(asio::io_context& io, const std::string& bindAddress, int port, std::string label, bool strandPerConnection)
    : state_(std::make_shared<State>(io, std::move(label), strandPerConnection)) {
    boost::system::error_code ec;
    auto address = asio::ip::make_address(bindAddress, ec);
    if (ec) throw std::runtime_error("bad bind address '" + bindAddress + "': " + ec.message());
    if (port < 0 || port > 65535) throw std::runtime_error("bad port " + std::to_string(port));
    asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    asio::ip::tcp::acceptor& acceptor = state_->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error(state_->label + ": cannot listen on " + bindAddress + ":" + std::to_string(port) + ": " +
                                 ec.message());
    // Port 0 lets the system choose one, so the real number is read back from the socket.
    port_ = acceptor.local_endpoint().port();
}

void Listener::Start(OnAccept onAccept) {
    state_->onAccept = std::move(onAccept);
    state_->Accept();
}

void Listener::Stop() {
    state_->stopped = true;
    boost::system::error_code ec;
    state_->acceptor.close(ec);
    // The owner's callback may hold the owner; let it go with the last pending accept.
    state_->onAccept = nullptr;
}

}  // namespace zq::server
