/*
 * Runs a WebSocket client on the caller's thread, with no thread of its own. A read is kept
 * pending, but its handler runs only while Receive or Close drives the io_context; finished
 * messages wait in an inbox until Receive takes them out. Sending blocks and bypasses the inbox.
 * The HTTP helpers are separate: they open their own short-lived connection and share no state
 * with a client.
 */
#include "TestClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <stdexcept>

namespace zq::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct TestClient::Impl {
    asio::io_context io;
    websocket::stream<tcp::socket> ws{io};
    beast::flat_buffer buffer;
    std::deque<std::vector<std::uint8_t>> inbox;
    bool reading = false;
    bool closed = false;
    int closeCode = 0;

    void StartRead() {
        // The stream allows one outstanding read at a time, and a closed connection must not be
        // read again.
        if (reading || closed) return;
        reading = true;
        ws.async_read(buffer, [this](beast::error_code ec, std::size_t n) {
            reading = false;
            if (ec) {
                closed = true;
                // The code comes from the peer's close frame, so it stays 0 when the connection
                // broke without one.
                closeCode = ws.reason().code;
                return;
            }
            auto p = static_cast<const std::uint8_t*>(buffer.cdata().data());
            inbox.emplace_back(p, p + n);
            // Empties the buffer so that the next message starts at its front; otherwise the copy
            // above would pick up old bytes.
            buffer.consume(buffer.size());
            StartRead();
        });
    }
};

TestClient::TestClient(const Options& o) : impl(std::make_unique<Impl>()) {
    tcp::resolver resolver(impl->io);
    asio::connect(impl->ws.next_layer(), resolver.resolve(o.host, std::to_string(o.port)));
    // The decorator edits the upgrade request, so it has to be set before the handshake. It
    // captures the options by copy.
    impl->ws.set_option(websocket::stream_base::decorator([o](websocket::request_type& req) {
        req.set(http::field::user_agent, o.userAgent);
        if (!o.platform.empty()) req.set("ZQ-Platform", o.platform);
    }));
    // Accepts messages up to 1 MiB; a larger one ends the read with an error and marks the client
    // closed.
    impl->ws.read_message_max(1 << 20);
    beast::error_code ec;
    impl->ws.handshake(o.host + ":" + std::to_string(o.port), o.path, ec);
    if (ec) throw std::runtime_error("handshake failed: " + ec.message());
    impl->ws.binary(true);
    impl->StartRead();
}

TestClient::~TestClient() {
    try {
        // An exception leaving a destructor would terminate the test program.
        Close();
    } catch (...) {
    }
}

void TestClient::Send(const std::vector<std::uint8_t>& bytes) {
    impl->ws.binary(true);
    beast::error_code ec;
    // A write error is not reported to the caller; a lost connection shows up through the pending
    // read during a later Receive.
    impl->ws.write(asio::buffer(bytes), ec);
}

void TestClient::SendText(const std::string& text) {
    impl->ws.text(true);
    beast::error_code ec;
    impl->ws.write(asio::buffer(text), ec);
    // Text mode stays set on the stream, so it is switched back.
    impl->ws.binary(true);
}

std::optional<std::vector<std::uint8_t>> TestClient::Receive(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (impl->inbox.empty() && !impl->closed) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        // An io_context that has stopped returns at once from a run call until it is restarted.
        impl->io.restart();
        // One handler may be just a step of a longer read, so the loop checks the inbox again and
        // waits for the time left: 5 ms into a 20 ms wait, 15 remain.
        impl->io.run_one_for(deadline - now);
    }
    if (impl->inbox.empty()) return std::nullopt;
    auto m = std::move(impl->inbox.front());
    impl->inbox.pop_front();
    return m;
}

bool TestClient::IsClosed() const { return impl->closed; }
int TestClient::CloseCode() const { return impl->closeCode; }

void TestClient::Close() {
    if (impl->closed) return;
    beast::error_code ec;
    // Ends the TCP connection directly, without sending a WebSocket close frame.
    impl->ws.next_layer().shutdown(tcp::socket::shutdown_both, ec);
    impl->ws.next_layer().close(ec);
    impl->closed = true;
    impl->io.restart();
    // Runs the handler of the aborted read now, while the Impl it points to still exists.
    impl->io.poll();
}

TestClient::HttpResult TestClient::HttpGet(const std::string& host, int port, const std::string& target) {
    asio::io_context io;
    tcp::resolver resolver(io);
    tcp::socket socket(io);
    asio::connect(socket, resolver.resolve(host, std::to_string(port)));
    http::request<http::empty_body> req{http::verb::get, target, 11};
    req.set(http::field::host, host);
    http::write(socket, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    HttpResult out;
    out.status = static_cast<int>(res.result_int());
    out.contentType = std::string(res[http::field::content_type]);
    // Read from the header rather than measured, so it can be compared with the body. A response
    // without that header makes stoul throw.
    out.contentLength = std::stoul(std::string(res[http::field::content_length]));
    out.body = res.body();
    beast::error_code ec;
    socket.shutdown(tcp::socket::shutdown_both, ec);
    return out;
}

int TestClient::PlainGetStatus(const std::string& host, int port, const std::string& target) {
    HttpResult r = HttpGet(host, port, target);
    return r.status;
}

}  // namespace zq::test
