// The wss:// connection: the Beast websocket stream over TLS, instantiated here only.
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "runtime/net/WebSocketConnection.h"

namespace zq {

std::unique_ptr<WebSocket::Impl> MakeTlsWebSocket(WebSocketUrl url, WebSocket::Headers headers, WebSocket::Options options) {
    using Stream = boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;
    return std::make_unique<WebSocketConnection<Stream>>(std::move(url), std::move(headers), std::move(options));
}

}  // namespace zq
