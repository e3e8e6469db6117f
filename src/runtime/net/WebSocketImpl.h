#pragma once
// What the WebSocket facade holds: the event queue and the parts that do not depend on the
// transport. The Beast streams live in WebSocketConnection, instantiated once for plain TCP
// (WebSocketPlain.cpp) and once for TLS (WebSocketTls.cpp), so that the two heavy
// instantiations compile in parallel and this header stays free of Beast.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/net/WebSocket.h"

namespace zq {

struct WebSocketUrl {
    bool secure = false;
    std::string host;
    std::string port;
    std::string target;
    std::string hostHeader;

    // Throws std::invalid_argument for anything but ws:// or wss://host[:port][/path].
    static WebSocketUrl Parse(const std::string& url);
};

class WebSocket::Impl {
public:
    using State = WebSocket::State;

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

    virtual ~Impl() = default;
    virtual void Connect() = 0;
    virtual void Send(std::span<const std::uint8_t> bytes) = 0;
    virtual void Close(std::uint16_t code) = 0;

    // Runs ready network work, raises the queued events in order, then resumes reading.
    void Dispatch(WebSocket& owner);
    State GetState() const { return state_; }

protected:
    virtual void Poll() = 0;
    virtual void ResumeReading() = 0;

    void Fail(std::string text) { Finish(Event::Error(std::move(text))); }
    void Finish(Event e);
    void Push(Event e) { events_.push_back(std::move(e)); }

    State state_ = State::Closed;
    bool finished_ = false;
    std::deque<Event> events_;
};

// Both throw std::runtime_error for an unusable CA file (TLS only).
std::unique_ptr<WebSocket::Impl> MakePlainWebSocket(WebSocketUrl url, WebSocket::Headers headers, WebSocket::Options options);
std::unique_ptr<WebSocket::Impl> MakeTlsWebSocket(WebSocketUrl url, WebSocket::Headers headers, WebSocket::Options options);

}  // namespace zq
