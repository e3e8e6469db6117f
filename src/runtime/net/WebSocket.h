#pragma once
// WebSocket client (ws:// and wss://) for binary messages. Nothing runs behind the caller's
// back: network progress and every event (open, close, error, message) happen inside
// DispatchMessageQueue(), called on the main thread once per frame. wss:// verifies the
// server certificate against the system store (plus an optional CA file) and its host name.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zq {

class WebSocket {
public:
    enum class State { Connecting, Open, Closing, Closed };

    // The RFC 6455 close codes worth naming; any other number travels as it is.
    enum CloseCode : std::uint16_t {
        Normal = 1000,
        Away = 1001,
        ProtocolError = 1002,
        UnsupportedData = 1003,
        NoStatus = 1005,
        Abnormal = 1006,
        InvalidData = 1007,
        PolicyViolation = 1008,
        TooBig = 1009,
        MandatoryExtension = 1010,
        ServerError = 1011,
        TlsHandshakeFailure = 1015,
    };
    static std::string CloseCodeName(std::uint16_t code);

    struct Options {
        // Messages larger than this end the connection with TooBig.
        std::size_t maxMessageBytes = 1 << 20;
        // Reading pauses while this many events wait for dispatch.
        std::size_t maxQueuedEvents = 1024;
        // PEM bundle trusted in addition to the system store; empty for none.
        std::string caFile;
        double connectTimeoutSec = 15.0;
    };
    using Headers = std::vector<std::pair<std::string, std::string>>;

    // Throws std::invalid_argument for a URL that is not ws:// or wss://host[:port][/path].
    WebSocket(const std::string& url, Headers headers, Options options);
    WebSocket(const std::string& url, Headers headers);
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Starts resolving, connecting and the opening handshake.
    void Connect();
    // Queues one binary message; ignored unless the socket is open.
    void Send(std::span<const std::uint8_t> bytes);
    // Starts the closing handshake; the close event follows.
    void Close(std::uint16_t code = Normal);
    State GetState() const;
    // Runs ready network work, then raises the queued events in order.
    void DispatchMessageQueue();

    std::function<void()> OnOpen;
    std::function<void(std::uint16_t code)> OnClose;
    std::function<void(const std::string& text)> OnError;
    std::function<void(std::vector<std::uint8_t> bytes)> OnMessage;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zq
