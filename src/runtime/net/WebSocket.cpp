#include "runtime/net/WebSocket.h"

#include <openssl/x509_vfy.h>
#include <chrono>
#include <deque>
#include <optional>
#include <stdexcept>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace zq {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

std::string WebSocket::CloseCodeName(std::uint16_t code) {
    switch (code) {
        case Normal: return "Normal";
        case Away: return "Away";
        case ProtocolError: return "ProtocolError";
        case UnsupportedData: return "UnsupportedData";
        case NoStatus: return "NoStatus";
        case Abnormal: return "Abnormal";
        case InvalidData: return "InvalidData";
        case PolicyViolation: return "PolicyViolation";
        case TooBig: return "TooBig";
        case MandatoryExtension: return "MandatoryExtension";
        case ServerError: return "ServerError";
        case TlsHandshakeFailure: return "TlsHandshakeFailure";
        default: return "Code" + std::to_string(code);
    }
}

namespace {
struct ParsedUrl {
    bool secure = false;
    std::string host;
    std::string port;
    std::string target;
    std::string hostHeader;
};

ParsedUrl ParseUrl(const std::string& url) {
    ParsedUrl out;
    std::string rest;
    if (url.rfind("ws://", 0) == 0) {
        rest = url.substr(5);
    } else if (url.rfind("wss://", 0) == 0) {
        out.secure = true;
        rest = url.substr(6);
    } else {
        throw std::invalid_argument("not a ws:// or wss:// address");
    }
    std::size_t slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    out.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (!out.target.empty() && out.target[0] == '?') out.target = "/" + out.target;
    if (authority.find('@') != std::string::npos) throw std::invalid_argument("credentials in a WebSocket address");
    if (!authority.empty() && authority[0] == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string::npos) throw std::invalid_argument("unterminated IPv6 address");
        out.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') throw std::invalid_argument("bad port");
            out.port = authority.substr(close + 2);
        }
    } else {
        std::size_t colon = authority.rfind(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) out.port = authority.substr(colon + 1);
    }
    if (out.host.empty()) throw std::invalid_argument("no host in WebSocket address");
    if (out.port.empty()) {
        out.port = out.secure ? "443" : "80";
        out.hostHeader = authority;
    } else {
        for (char c : out.port)
            if (c < '0' || c > '9') throw std::invalid_argument("bad port");
        if (out.port.size() > 5 || std::stoi(out.port) > 65535 || std::stoi(out.port) == 0) throw std::invalid_argument("bad port");
        out.hostHeader = authority;
    }
    for (char c : out.target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) throw std::invalid_argument("bad character in path");
    return out;
}
}  // namespace

class WebSocket::Impl {
public:
    struct Event {
        enum Kind { OPEN, CLOSE, ERROR, MESSAGE } kind;
        std::uint16_t code = 0;
        std::string text;
        std::vector<std::uint8_t> bytes;

        static Event Open() { return {OPEN, 0, {}, {}}; }
        static Event Closed(std::uint16_t c) { return {CLOSE, c, {}, {}}; }
        static Event Error(std::string t) { return {ERROR, 0, std::move(t), {}}; }
        static Event Message(std::vector<std::uint8_t> b) { return {MESSAGE, 0, {}, std::move(b)}; }
    };

    Impl(const std::string& url, Headers headers, Options options)
        : url_(ParseUrl(url)), headers_(std::move(headers)), options_(std::move(options)) {
        for (auto& [name, value] : headers_) {
            auto bad = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
            // The header's name only: a value may be a token.
            if (bad(name) || bad(value)) throw std::invalid_argument("line break in the handshake header " + name);
        }
        if (url_.secure) {
            sslContext_.emplace(ssl::context::tls_client);
            sslContext_->set_default_verify_paths();
            if (!options_.caFile.empty()) {
                beast::error_code ec;
                sslContext_->load_verify_file(options_.caFile, ec);
                if (ec) throw std::runtime_error("cannot use the CA file " + options_.caFile + ": " + ec.message());
            }
            sslContext_->set_verify_mode(ssl::verify_peer);
            secure_.emplace(io_, *sslContext_);
        } else {
            plain_.emplace(io_);
        }
    }

    ~Impl() {
        // Best effort, never blocking: let a close frame leave before the socket goes.
        if (state_ == State::Open && !writing_) {
            WithStream([](auto& ws) {
                ws.async_close(websocket::close_reason(websocket::close_code::normal), [](beast::error_code) {});
            });
        }
        if (state_ == State::Open || state_ == State::Closing) Poll();
        beast::error_code ignored;
        WithStream([&](auto& ws) { beast::get_lowest_layer(ws).socket().close(ignored); });
    }

    template <class F>
    void WithStream(F&& f) {
        if (secure_) f(*secure_); else f(*plain_);
    }

    void Connect() {
        if (started_) return;
        started_ = true;
        state_ = State::Connecting;
        resolver_.async_resolve(url_.host, url_.port, [this](beast::error_code ec, tcp::resolver::results_type results) {
            if (ec) return Fail("DNS lookup of " + url_.host + " failed: " + ec.message());
            WithStream([&](auto& ws) {
                auto& tcpStream = beast::get_lowest_layer(ws);
                tcpStream.expires_after(std::chrono::milliseconds(static_cast<long>(options_.connectTimeoutSec * 1000)));
                tcpStream.async_connect(results, [this](beast::error_code ec2, const tcp::endpoint&) { OnConnect(ec2); });
            });
        });
    }

    void OnConnect(beast::error_code ec) {
        if (ec) return Fail("Connection to " + url_.host + ":" + url_.port + " failed: " + ec.message());
        if (!secure_) return Handshake();
        auto& stream = secure_->next_layer();
        if (!SSL_set_tlsext_host_name(stream.native_handle(), url_.host.c_str()))
            return Fail("TLS setup for " + url_.host + " failed");
        // OpenSSL's own name check, so a mismatch is reported as such in the verify result.
        boost::system::error_code ipError;
        boost::asio::ip::make_address(url_.host, ipError);
        X509_VERIFY_PARAM* param = SSL_get0_param(stream.native_handle());
        if (!(ipError ? X509_VERIFY_PARAM_set1_host(param, url_.host.c_str(), url_.host.size())
                      : X509_VERIFY_PARAM_set1_ip_asc(param, url_.host.c_str())))
            return Fail("TLS setup for " + url_.host + " failed");
        stream.async_handshake(ssl::stream_base::client, [this](beast::error_code ec2) {
            if (!ec2) return Handshake();
            std::string why = ec2.message();
            // Which certificate check failed (expired, unknown issuer, name mismatch, ...).
            const long verify = SSL_get_verify_result(secure_->next_layer().native_handle());
            if (verify != X509_V_OK) why += " (certificate: " + std::string(X509_verify_cert_error_string(verify)) + ")";
            Fail("TLS handshake with " + url_.host + " failed: " + why);
        });
    }

    void Handshake() {
        WithStream([this](auto& ws) {
            beast::get_lowest_layer(ws).expires_never();
            ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
            ws.set_option(websocket::stream_base::decorator([this](websocket::request_type& req) {
                for (auto& [name, value] : headers_) req.set(name, value);
            }));
            ws.read_message_max(options_.maxMessageBytes);
            ws.binary(true);
            ws.async_handshake(response_, url_.hostHeader, url_.target, [this](beast::error_code ec) {
                if (ec == websocket::error::upgrade_declined) {
                    return Fail("Handshake rejected by " + url_.host + ": HTTP " + std::to_string(response_.result_int()) +
                                " " + std::string(response_.reason()));
                }
                if (ec) return Fail("WebSocket handshake with " + url_.host + " failed: " + ec.message());
                state_ = State::Open;
                Push(Event::Open());
                Read();
            });
        });
    }

    void Read() {
        if (finished_ || reading_) return;
        if (events_.size() >= options_.maxQueuedEvents) return;  // resumed after dispatch
        reading_ = true;
        WithStream([this](auto& ws) {
            ws.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
                reading_ = false;
                if (ec) return OnReadError(ec);
                auto data = buffer_.cdata();
                const auto* begin = static_cast<const std::uint8_t*>(data.data());
                Push(Event::Message(std::vector<std::uint8_t>(begin, begin + data.size())));
                buffer_.consume(buffer_.size());
                Read();
            });
        });
    }

    void OnReadError(beast::error_code ec) {
        if (ec == websocket::error::closed || state_ == State::Closing) {
            std::uint16_t code = Abnormal;
            WithStream([&](auto& ws) { code = static_cast<std::uint16_t>(ws.reason().code); });
            if (code == 0) code = ec == websocket::error::closed ? NoStatus : Abnormal;
            return Finish(Event::Closed(code));
        }
        if (ec == websocket::error::message_too_big) return Fail("message larger than " + std::to_string(options_.maxMessageBytes) + " bytes");
        Fail("Connection lost: " + ec.message());
    }

    void Send(std::span<const std::uint8_t> bytes) {
        if (state_ != State::Open) return;
        outbox_.emplace_back(bytes.begin(), bytes.end());
        if (!writing_) Write();
    }

    void Write() {
        if (outbox_.empty() || state_ != State::Open) return;
        writing_ = true;
        WithStream([this](auto& ws) {
            ws.async_write(net::buffer(outbox_.front()), [this](beast::error_code ec, std::size_t) {
                writing_ = false;
                if (!outbox_.empty()) outbox_.pop_front();
                if (ec) {
                    if (state_ == State::Open) Fail("Send failed: " + ec.message());
                    return;
                }
                if (closeRequested_) return StartClose();
                Write();
            });
        });
    }

    void Close(std::uint16_t code) {
        if (finished_ || state_ == State::Closing || state_ == State::Closed) return;
        closeCode_ = code;
        if (state_ != State::Open) {
            // Not connected yet: abandon the attempt.
            resolver_.cancel();
            beast::error_code ignored;
            WithStream([&](auto& ws) { beast::get_lowest_layer(ws).socket().close(ignored); });
            return Finish(Event::Closed(code));
        }
        closeRequested_ = true;
        if (!writing_) StartClose();
    }

    void StartClose() {
        if (state_ != State::Open) return;
        state_ = State::Closing;
        WithStream([this](auto& ws) {
            ws.async_close(websocket::close_reason(closeCode_), [this](beast::error_code ec) {
                if (ec && ec != websocket::error::closed) return Finish(Event::Closed(Abnormal));
                Finish(Event::Closed(closeCode_));
            });
        });
    }

    void Fail(std::string text) { Finish(Event::Error(std::move(text))); }

    void Finish(Event e) {
        if (finished_) return;
        finished_ = true;
        state_ = State::Closed;
        Push(std::move(e));
    }

    void Push(Event e) { events_.push_back(std::move(e)); }

    void Poll() {
        io_.restart();
        io_.poll();
    }

    void Dispatch(WebSocket& owner) {
        Poll();
        while (!events_.empty()) {
            Event e = std::move(events_.front());
            events_.pop_front();
            switch (e.kind) {
                case Event::OPEN: if (owner.OnOpen) owner.OnOpen(); break;
                case Event::CLOSE: if (owner.OnClose) owner.OnClose(e.code); break;
                case Event::ERROR: if (owner.OnError) owner.OnError(e.text); break;
                case Event::MESSAGE: if (owner.OnMessage) owner.OnMessage(std::move(e.bytes)); break;
            }
        }
        if (state_ == State::Open && !reading_) Read();
    }

    State state_ = State::Closed;

private:
    net::io_context io_;
    ParsedUrl url_;
    Headers headers_;
    Options options_;
    std::optional<ssl::context> sslContext_;
    tcp::resolver resolver_{io_};
    std::optional<websocket::stream<beast::tcp_stream>> plain_;
    std::optional<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> secure_;
    http::response<http::string_body> response_;
    beast::flat_buffer buffer_;
    std::deque<Event> events_;
    std::deque<std::vector<std::uint8_t>> outbox_;
    bool started_ = false;
    bool reading_ = false;
    bool writing_ = false;
    bool finished_ = false;
    bool closeRequested_ = false;
    std::uint16_t closeCode_ = Normal;
};

WebSocket::WebSocket(const std::string& url, Headers headers, Options options)
    : impl_(std::make_unique<Impl>(url, std::move(headers), std::move(options))) {}
WebSocket::WebSocket(const std::string& url, Headers headers) : WebSocket(url, std::move(headers), Options{}) {}
WebSocket::~WebSocket() = default;

void WebSocket::Connect() { impl_->Connect(); }
void WebSocket::Send(std::span<const std::uint8_t> bytes) { impl_->Send(bytes); }
void WebSocket::Close(std::uint16_t code) { impl_->Close(code); }
WebSocket::State WebSocket::GetState() const { return impl_->state_; }
void WebSocket::DispatchMessageQueue() { impl_->Dispatch(*this); }

}  // namespace zq
