// The ws:// connection: the Beast websocket stream over plain TCP, instantiated here only.
#include "runtime/net/WebSocketConnection.h"

namespace zq {

std::unique_ptr<WebSocket::Impl> MakePlainWebSocket(WebSocketUrl url, WebSocket::Headers headers, WebSocket::Options options) {
    using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;
    return std::make_unique<WebSocketConnection<Stream>>(std::move(url), std::move(headers), std::move(options));
}

}  // namespace zq
