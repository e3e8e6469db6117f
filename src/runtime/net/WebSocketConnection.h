/*
 * Runs a connection as a chain of asynchronous steps: lookup, TCP connect, TLS handshake where the
 * stream has one, WebSocket handshake, then a read loop beside a write queue. Handlers run only
 * inside Poll, on the caller's thread, so the flags and queues need no lock. They capture this and
 * report through Push, Fail and Finish into the base class's event queue. The state gates each
 * step: Send and StartClose act only while Open, and Finish makes the first ending the final one.
 */
#pragma once
// One WebSocket connection over a Beast stream: plain TCP or TLS over TCP. Included only by
// WebSocketPlain.cpp and WebSocketTls.cpp, each of which instantiates it for one stream; it
// needs zq_asio's settings, which no user of the runtime has.
#include <openssl/x509_vfy.h>
#include <chrono>
#include <deque>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "runtime/net/WebSocketImpl.h"

namespace zq {

template <class Stream>
class WebSocketConnection final : public WebSocket::Impl {
public:
    // Any stream type other than the plain TCP one counts as TLS; the branches on it are resolved
    // at compile time, so the plain instantiation never touches the TLS layer.
    static constexpr bool IS_TLS = !std::is_same_v<Stream, boost::beast::websocket::stream<boost::beast::tcp_stream>>;

    WebSocketConnection(WebSocketUrl url, WebSocket::Headers headers, WebSocket::Options options)
        : url_(std::move(url)), headers_(std::move(headers)), options_(std::move(options)) {
        if constexpr (IS_TLS) {
            namespace ssl = boost::asio::ssl;
            // Has to be set up before ws_ is built, since the stream takes its TLS settings from
            // this context.
            sslContext_.emplace(ssl::context::tls_client);
            sslContext_->set_default_verify_paths();
            if (!options_.caFile.empty()) {
                boost::beast::error_code ec;
                sslContext_->load_verify_file(options_.caFile, ec);
                if (ec) throw std::runtime_error("cannot use the CA file " + options_.caFile + ": " + ec.message());
            }
            // Checks the certificate chain only; OnConnect adds the host name check.
            sslContext_->set_verify_mode(ssl::verify_peer);
            ws_.emplace(io_, *sslContext_);
        } else {
            ws_.emplace(io_);
        }
    }

    ~WebSocketConnection() override {
        namespace websocket = boost::beast::websocket;
        // Best effort, never blocking: let a close frame leave before the socket goes.
        if (state_ == State::Open && !writing_) {
            // The handler captures nothing, as it may outlast the useful life of this object. With
            // a write in flight no close frame is started.
            ws_->async_close(websocket::close_reason(websocket::close_code::normal), [](boost::beast::error_code) {});
        }
        // One pass sends what the socket accepts now; whatever remains is abandoned when the
        // socket closes.
        if (state_ == State::Open || state_ == State::Closing) Poll();
        boost::beast::error_code ignored;
        boost::beast::get_lowest_layer(*ws_).socket().close(ignored);
    }

    // Works once per object: after the connection ends, started_ stays true and a further call
    // does nothing.
    void Connect() override {
        if (started_) return;
        started_ = true;
        state_ = State::Connecting;
        resolver_.async_resolve(
            url_.host, url_.port, [this](boost::beast::error_code ec, boost::asio::ip::tcp::resolver::results_type results) {
                if (ec) return Fail("DNS lookup of " + url_.host + " failed: " + ec.message());
                auto& tcpStream = boost::beast::get_lowest_layer(*ws_);
                // The clock starts after the lookup, so DNS time does not count. The deadline
                // covers the TCP connect and the TLS handshake, until Handshake lifts it; 15.0
                // seconds becomes 15000 ms.
                tcpStream.expires_after(std::chrono::milliseconds(static_cast<long>(options_.connectTimeoutSec * 1000)));
                tcpStream.async_connect(
                    results, [this](boost::beast::error_code ec2, const boost::asio::ip::tcp::endpoint&) { OnConnect(ec2); });
            });
    }

    void Send(std::span<const std::uint8_t> bytes) override {
        if (state_ != State::Open) return;
        // The bytes are copied, so the caller's span may go away. Adding at the back of a deque
        // leaves the front element in place, which a running async_write may be reading.
        outbox_.emplace_back(bytes.begin(), bytes.end());
        if (!writing_) Write();
    }

    void Close(std::uint16_t code) override {
        // The state is also Closed before Connect, so closing an unstarted socket has no effect
        // and raises no event.
        if (finished_ || state_ == State::Closing || state_ == State::Closed) return;
        closeCode_ = code;
        if (state_ != State::Open) {
            // Not connected yet: abandon the attempt.
            resolver_.cancel();
            boost::beast::error_code ignored;
            boost::beast::get_lowest_layer(*ws_).socket().close(ignored);
            // Cancelled handlers still run later with an error; their Fail changes nothing because
            // finished_ is already set.
            return Finish(Event::Closed(code));
        }
        closeRequested_ = true;
        // With a write in flight, its completion handler sees closeRequested_ and starts the
        // close. Messages behind it in outbox_ are not sent: with three queued and the first in
        // flight, only the first goes out.
        if (!writing_) StartClose();
    }

private:
    void Poll() override {
        // A context that ran out of work is stopped, and poll() would then return without running
        // anything.
        io_.restart();
        io_.poll();
    }

    void ResumeReading() override {
        if (state_ == State::Open && !reading_) Read();
    }

    void OnConnect(boost::beast::error_code ec) {
        if (ec) return Fail("Connection to " + url_.host + ":" + url_.port + " failed: " + ec.message());
        if constexpr (IS_TLS) {
            auto& stream = ws_->next_layer();
            // Sends the host name in the TLS greeting, so a server with several certificates can
            // choose; it must precede the handshake.
            if (!SSL_set_tlsext_host_name(stream.native_handle(), url_.host.c_str()))
                return Fail("TLS setup for " + url_.host + " failed");
            // OpenSSL's own name check, so a mismatch is reported as such in the verify result.
            boost::system::error_code ipError;
            boost::asio::ip::make_address(url_.host, ipError);
            X509_VERIFY_PARAM* param = SSL_get0_param(stream.native_handle());
            // make_address fails for a DNS name, which selects the name check; a numeric host is
            // compared with the certificate's IP entries instead. Without this step a valid
            // certificate for some other host would pass.
            if (!(ipError ? X509_VERIFY_PARAM_set1_host(param, url_.host.c_str(), url_.host.size())
                          : X509_VERIFY_PARAM_set1_ip_asc(param, url_.host.c_str())))
                return Fail("TLS setup for " + url_.host + " failed");
            stream.async_handshake(boost::asio::ssl::stream_base::client, [this](boost::beast::error_code ec2) {
                if (!ec2) return Handshake();
                std::string why = ec2.message();
                // Which certificate check failed (expired, unknown issuer, name mismatch, ...).
                const long verify = SSL_get_verify_result(ws_->next_layer().native_handle());
                if (verify != X509_V_OK) why += " (certificate: " + std::string(X509_verify_cert_error_string(verify)) + ")";
                Fail("TLS handshake with " + url_.host + " failed: " + why);
            });
        } else {
            Handshake();
        }
    }

    void Handshake() {
        namespace websocket = boost::beast::websocket;
        // The TCP deadline must go, or it would cut off a healthy connection later; the websocket
        // stream's own timeouts take over.
        boost::beast::get_lowest_layer(*ws_).expires_never();
        ws_->set_option(websocket::stream_base::timeout::suggested(boost::beast::role_type::client));
        ws_->set_option(websocket::stream_base::decorator([this](websocket::request_type& req) {
            // set replaces a field of the same name, so of two entries with one name the last is
            // sent.
            for (auto& [name, value] : headers_) req.set(name, value);
        }));
        ws_->read_message_max(options_.maxMessageBytes);
        ws_->binary(true);
        ws_->async_handshake(response_, url_.hostHeader, url_.target, [this](boost::beast::error_code ec) {
            if (ec == websocket::error::upgrade_declined) {
                return Fail("Handshake rejected by " + url_.host + ": HTTP " + std::to_string(response_.result_int()) + " " +
                            std::string(response_.reason()));
            }
            if (ec) return Fail("WebSocket handshake with " + url_.host + " failed: " + ec.message());
            state_ = State::Open;
            Push(Event::Open());
            Read();
        });
    }

    void Read() {
        if (finished_ || reading_) return;
        // The Open event counts too: with a limit of 1024, reading pauses at Open plus 1023
        // undelivered messages.
        if (events_.size() >= options_.maxQueuedEvents) return;  // resumed after dispatch
        // Keeps ResumeReading from starting a second async_read while one is pending.
        reading_ = true;
        ws_->async_read(buffer_, [this](boost::beast::error_code ec, std::size_t) {
            reading_ = false;
            if (ec) return OnReadError(ec);
            auto data = buffer_.cdata();
            const auto* begin = static_cast<const std::uint8_t*>(data.data());
            Push(Event::Message(std::vector<std::uint8_t>(begin, begin + data.size())));
            // The message was copied out above; leftover bytes would become the start of the next
            // one.
            buffer_.consume(buffer_.size());
            Read();
        });
    }

    void OnReadError(boost::beast::error_code ec) {
        namespace websocket = boost::beast::websocket;
        if (ec == websocket::error::closed || state_ == State::Closing) {
            std::uint16_t code = static_cast<std::uint16_t>(ws_->reason().code);
            // A code of 0 means no close code was received. A proper close then becomes 1005; a
            // read that broke during our own closing becomes 1006.
            if (code == 0) code = ec == websocket::error::closed ? WebSocket::NoStatus : WebSocket::Abnormal;
            return Finish(Event::Closed(code));
        }
        if (ec == websocket::error::message_too_big)
            return Fail("message larger than " + std::to_string(options_.maxMessageBytes) + " bytes");
        Fail("Connection lost: " + ec.message());
    }

    // Sends one message at a time, each completion starting the next. The front element stays in
    // outbox_ until then, because async_write reads from its memory.
    void Write() {
        if (outbox_.empty() || state_ != State::Open) return;
        writing_ = true;
        ws_->async_write(boost::asio::buffer(outbox_.front()), [this](boost::beast::error_code ec, std::size_t) {
            writing_ = false;
            if (!outbox_.empty()) outbox_.pop_front();
            if (ec) {
                // In another state the ending is already reported or under way.
                if (state_ == State::Open) Fail("Send failed: " + ec.message());
                return;
            }
            if (closeRequested_) return StartClose();
            Write();
        });
    }

    void StartClose() {
        namespace websocket = boost::beast::websocket;
        if (state_ != State::Open) return;
        // Set before async_close, so that Send stops accepting and OnReadError treats a failing
        // read as part of the close. Whichever of the two handlers finishes first supplies the
        // event.
        state_ = State::Closing;
        ws_->async_close(websocket::close_reason(closeCode_), [this](boost::beast::error_code ec) {
            if (ec && ec != websocket::error::closed) return Finish(Event::Closed(WebSocket::Abnormal));
            Finish(Event::Closed(closeCode_));
        });
    }

    // Members are destroyed in reverse order: the stream goes before the TLS context, and io_ goes
    // last because the resolver and the stream use it.
    boost::asio::io_context io_;
    WebSocketUrl url_;
    WebSocket::Headers headers_;
    WebSocket::Options options_;
    std::optional<boost::asio::ssl::context> sslContext_;
    boost::asio::ip::tcp::resolver resolver_{io_};
    std::optional<Stream> ws_;
    // A member because it must outlive the asynchronous handshake; it also supplies the HTTP
    // status when the upgrade is declined.
    boost::beast::http::response<boost::beast::http::string_body> response_;
    boost::beast::flat_buffer buffer_;
    std::deque<std::vector<std::uint8_t>> outbox_;
    bool started_ = false;
    bool reading_ = false;
    bool writing_ = false;
    bool closeRequested_ = false;
    std::uint16_t closeCode_ = WebSocket::Normal;
};

}  // namespace zq
