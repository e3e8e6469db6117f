/*
 * Holds the parts of the client that need no transport: URL parsing, the event queue's delivery
 * and the facade's forwarding. The WebSocket constructor parses the address, checks the headers
 * and picks a plain or TLS Impl; no network work starts until Connect. The connection pushes
 * events while Poll runs, and Dispatch then hands them to the owner's callbacks. Finish records
 * the single final event of a connection.
 */
#include "runtime/net/WebSocket.h"

#include <stdexcept>

#include "runtime/net/WebSocketImpl.h"

namespace zq {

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
        // An application code such as 4001 becomes "Code4001".
        default: return "Code" + std::to_string(code);
    }
}

WebSocketUrl WebSocketUrl::Parse(const std::string& url) {
    WebSocketUrl out;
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
    // An HTTP request target has to start with a slash, even when the address has only a query.
    if (!out.target.empty() && out.target[0] == '?') out.target = "/" + out.target;
    if (authority.find('@') != std::string::npos) throw std::invalid_argument("credentials in a WebSocket address");
    if (!authority.empty() && authority[0] == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string::npos) throw std::invalid_argument("unterminated IPv6 address");
        // The brackets are removed for name lookup and the certificate check, but stay in
        // hostHeader.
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
        // The digit check and the length limit come before stoi, so it can neither see a sign nor
        // throw out_of_range. "99999" passes the length limit and fails the range; "00000" fails
        // as zero.
        if (out.port.size() > 5 || std::stoi(out.port) > 65535 || std::stoi(out.port) == 0) throw std::invalid_argument("bad port");
        out.hostHeader = authority;
    }
    // A space or control character would break the request line of the handshake. The cast matters
    // where char is signed: without it bytes from 0x80 up would be negative and be refused too.
    for (char c : out.target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) throw std::invalid_argument("bad character in path");
    return out;
}

// The first call wins, so a connection ends with either an ERROR or a CLOSE event, never both.
// Handlers that fail later may call this freely. The state is Closed at once, while earlier
// messages may still wait in events_.
void WebSocket::Impl::Finish(Event e) {
    if (finished_) return;
    finished_ = true;
    state_ = State::Closed;
    Push(std::move(e));
}

void WebSocket::Impl::Dispatch(WebSocket& owner) {
    Poll();
    while (!events_.empty()) {
        // Moved out and removed before the callback runs, so a callback that dispatches again does
        // not get the same event twice.
        Event e = std::move(events_.front());
        events_.pop_front();
        switch (e.kind) {
            case Event::OPEN:
                if (owner.OnOpen) owner.OnOpen();
                break;
            case Event::CLOSE:
                if (owner.OnClose) owner.OnClose(e.code);
                break;
            case Event::ERROR:
                if (owner.OnError) owner.OnError(e.text);
                break;
            case Event::MESSAGE:
                if (owner.OnMessage) owner.OnMessage(std::move(e.bytes));
                break;
        }
    }
    // The queue is empty now; a connection that paused on a full queue would otherwise never read
    // again.
    ResumeReading();
}

WebSocket::WebSocket(const std::string& url, Headers headers, Options options) {
    WebSocketUrl parsed = WebSocketUrl::Parse(url);
    for (auto& [name, value] : headers) {
        // A line break would end the header line early and turn the remainder into further lines
        // of the request.
        auto bad = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
        // The header's name only: a value may be a token.
        if (bad(name) || bad(value)) throw std::invalid_argument("line break in the handshake header " + name);
    }
    impl_ = parsed.secure ? MakeTlsWebSocket(std::move(parsed), std::move(headers), std::move(options))
                          : MakePlainWebSocket(std::move(parsed), std::move(headers), std::move(options));
}
WebSocket::WebSocket(const std::string& url, Headers headers) : WebSocket(url, std::move(headers), Options{}) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and WebSocket.h only
// declares that class.
WebSocket::~WebSocket() = default;

void WebSocket::Connect() { impl_->Connect(); }
void WebSocket::Send(std::span<const std::uint8_t> bytes) { impl_->Send(bytes); }
void WebSocket::Close(std::uint16_t code) { impl_->Close(code); }
WebSocket::State WebSocket::GetState() const { return impl_->GetState(); }
void WebSocket::DispatchMessageQueue() { impl_->Dispatch(*this); }

}  // namespace zq
