/*
 * Binds a TCP port in the constructor, then runs a loop of accepts, one pending at a time, passing
 * sockets to a callback. The loop lives in State, which its handlers keep alive through
 * shared_from_this, so they may finish after the Listener is gone. Accept, OnFailure and the retry
 * timer start one another; Start and Stop hand their work to the same strand, so the fields need
 * no lock.
 */
#include "server/Listener.h"

#include "server/ServerLog.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace zq::server {

namespace asio = boost::asio;

struct Listener::State : std::enable_shared_from_this<Listener::State> {
    // The acceptor and its retry timer live on a strand: accepts complete on any thread of the
    // pool while Stop() may come from another.
    State(asio::io_context& ctx, std::string name, bool strandEach)
        : io(ctx),
          strand(asio::make_strand(ctx)),
          acceptor(strand),
          retry(strand),
          label(std::move(name)),
          strandPerConnection(strandEach) {}

    // Out of descriptors (or memory) the next accept fails the same way at once: wait, so that
    // the connections already open keep their thread, and say so at most once a second.
    static bool IsExhaustion(const boost::system::error_code& ec) {
        return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
               ec.value() == ENFILE;
    }

    // A failure other than exhaustion, such as a client that left before it was accepted, goes
    // straight back to Accept. Failures within the reporting second are only counted and appear in
    // the next report's total.
    void OnFailure(const boost::system::error_code& ec) {
        ++failuresUnreported;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport >= std::chrono::seconds(1)) {
            ServerLog::Get("Listener")
                .warn("{}: accept failed: {} ({} times since the last report)", label, ec.message(), failuresUnreported);
            failuresUnreported = 0;
            lastReport = now;
        }
        if (!IsExhaustion(ec)) return Accept();
        // Starts at 25 ms, so the first failure waits 50, then 100, 200, 400 and at last 500,
        // where 800 is clamped. A successful accept sets it back to 25.
        backoff = std::clamp(backoff * 2, MIN_BACKOFF, MAX_BACKOFF);
        retry.expires_after(backoff);
        retry.async_wait([self = shared_from_this()](boost::system::error_code e) {
            // The timer may already have fired when Stop() cancels it; e is then clear and only
            // stopped keeps the loop from starting again.
            if (!e && !self->stopped) self->Accept();
        });
    }

    void Accept() {
        auto onAccepted = [self = shared_from_this()](boost::system::error_code ec, asio::ip::tcp::socket socket) {
            // Stop() empties onAccept, and calling an empty std::function throws, so stopped is
            // tested before the callback is reached.
            if (self->stopped || ec == asio::error::operation_aborted) return;
            if (ec) return self->OnFailure(ec);
            self->backoff = MIN_BACKOFF / 2;
            self->onAccept(std::move(socket));
            // The next accept starts only after the callback returns, so callbacks never overlap
            // and a slow one holds up new connections.
            self->Accept();
        };
        // The executor passed here is the new socket's; the handler itself still runs on the
        // acceptor's strand.
        if (strandPerConnection) {
            acceptor.async_accept(asio::make_strand(io), std::move(onAccepted));
        } else {
            acceptor.async_accept(io, std::move(onAccepted));
        }
    }

    asio::io_context& io;
    asio::strand<asio::io_context::executor_type> strand;
    asio::ip::tcp::acceptor acceptor;
    asio::steady_timer retry;
    static constexpr std::chrono::milliseconds MIN_BACKOFF{50};
    static constexpr std::chrono::milliseconds MAX_BACKOFF{500};
    std::chrono::milliseconds backoff = MIN_BACKOFF / 2;
    std::chrono::steady_clock::time_point lastReport{};
    std::uint64_t failuresUnreported = 0;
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
    // Port 0 lets the system choose, so the number is read back from the bound socket.
    port_ = acceptor.local_endpoint().port();
}

void Listener::Start(OnAccept onAccept) {
    asio::dispatch(state_->strand, [state = state_, onAccept = std::move(onAccept)]() mutable {
        state->onAccept = std::move(onAccept);
        state->Accept();
    });
}

void Listener::Stop() {
    asio::dispatch(state_->strand, [state = state_] {
        state->stopped = true;
        state->retry.cancel();
        boost::system::error_code ec;
        state->acceptor.close(ec);
        // The owner's callback may hold the owner; let it go with the last pending accept.
        state->onAccept = nullptr;
    });
}

}  // namespace zq::server
