/*
 * Exercises the WebSocket client against real loopback sockets, mostly along its failure paths:
 * bad addresses, refused connections, failed lookups, declined handshakes and early closes. A test
 * starts the connection, then pumps the event queue until an error or close callback fires. Where
 * a peer has to answer, a thread accepts one connection and replies by hand. Callbacks run from
 * the dispatch call, so a test sees no event before it pumps the queue.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "runtime/net/WebSocket.h"
#include "tests/support/RunUntil.h"

namespace zq {
namespace {

// A loopback listener on an ephemeral port.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) throw std::runtime_error("listen");
        // The port was left at 0, so the system picked a free one at bind; reading the address
        // back tells which.
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { Close(); }
    void Close() {
        if (fd >= 0) ::close(fd);
        // Resetting the descriptor keeps the destructor from closing it a second time after an
        // explicit Close.
        fd = -1;
    }
};

// Dispatches until an error or close arrives; the text of the error, or "" after a close.
std::string RunUntilEnd(WebSocket& ws, bool& opened) {
    std::string error;
    bool ended = false;
    ws.OnOpen = [&] { opened = true; };
    ws.OnError = [&](const std::string& text) {
        error = text;
        ended = true;
    };
    // A close leaves the error text empty, which is how callers tell it from a failure.
    ws.OnClose = [&](std::uint16_t) { ended = true; };
    EXPECT_TRUE(test::StepUntil(
        "an error or close event", [&] { ws.DispatchMessageQueue(); }, [&] { return ended; },
        {.pause = std::chrono::milliseconds(2)}));
    return error;
}

TEST(WebSocket, RejectsUnusableAddresses) {
    // Each address breaks one rule: wrong scheme, no host, no host before a port, port above
    // 65535, non-digit in the port, user info, unclosed bracket, space in the path.
    for (const char* url : {"http://127.0.0.1/", "ws://", "ws://:80/", "ws://host:99999/", "ws://host:8x/", "ws://u:p@host/",
                            "ws://[::1/", "wss://host/a b"}) {
        EXPECT_THROW(WebSocket(url, {}), std::invalid_argument) << url;
    }
    EXPECT_NO_THROW(WebSocket("wss://[::1]:8443/game?x=1", {}));
    // A line break inside a header value would end that header and start another one in the
    // request.
    EXPECT_THROW(WebSocket("ws://host/", {{"X", "a\r\nEvil: 1"}}), std::invalid_argument);
}

TEST(WebSocket, RefusedConnectionIsAnErrorEvent) {
    int port;
    {
        Listener l;
        port = l.port;
    }  // closed again: nobody listens there now
    WebSocket ws("ws://127.0.0.1:" + std::to_string(port) + "/", {});
    bool opened = false;
    ws.Connect();
    // Connect returns before the outcome is known; the refusal arrives later as an event.
    EXPECT_EQ(ws.GetState(), WebSocket::State::Connecting);
    std::string error = RunUntilEnd(ws, opened);
    EXPECT_FALSE(opened);
    EXPECT_NE(error.find("failed"), std::string::npos) << error;
    EXPECT_EQ(ws.GetState(), WebSocket::State::Closed);
}

TEST(WebSocket, UnknownHostIsAnErrorEvent) {
    // The .invalid top-level domain is reserved and never resolves, so the lookup fails on any
    // network.
    WebSocket ws("ws://no-such-host.invalid/", {});
    bool opened = false;
    ws.Connect();
    std::string error = RunUntilEnd(ws, opened);
    EXPECT_NE(error.find("DNS lookup of no-such-host.invalid failed"), std::string::npos) << error;
}

TEST(WebSocket, DeclinedHandshakeCarriesTheStatusAndSentOurHeaders) {
    Listener l;
    std::string request;
    std::thread peer([&] {
        int c = ::accept(l.fd, nullptr, nullptr);
        char buffer[4096];
        // TCP may deliver the request in pieces, so the peer reads until the blank line that ends
        // the headers.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // The array includes a terminating zero, which the send leaves out by using one byte less
        // than its size.
        const char reply[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        ::send(c, reply, sizeof reply - 1, 0);
        ::close(c);
    });
    WebSocket ws("ws://127.0.0.1:" + std::to_string(l.port) + "/arena",
                 {{"User-Agent", "ZelquinIO/1.2 (unity/android rev 7)"}, {"ZQ-Platform", "abc123"}});
    bool opened = false;
    ws.Connect();
    std::string error = RunUntilEnd(ws, opened);
    // The peer thread writes request, so it is joined before this thread reads the text.
    peer.join();
    EXPECT_FALSE(opened);
    EXPECT_NE(error.find("HTTP 403"), std::string::npos) << error;
    EXPECT_NE(request.find("GET /arena HTTP/1.1"), std::string::npos) << request;
    EXPECT_NE(request.find("User-Agent: ZelquinIO/1.2 (unity/android rev 7)\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("ZQ-Platform: abc123\r\n"), std::string::npos) << request;
}

TEST(WebSocket, TlsFailureIsAnErrorEvent) {
    // A plain-text peer where TLS is expected: the handshake must fail, not hang or pass.
    Listener l;
    std::thread peer([&] {
        int c = ::accept(l.fd, nullptr, nullptr);
        char buffer[512];
        ::recv(c, buffer, sizeof buffer, 0);
        const char reply[] = "HTTP/1.1 400 Bad Request\r\n\r\n";
        ::send(c, reply, sizeof reply - 1, 0);
        ::close(c);
    });
    WebSocket ws("wss://127.0.0.1:" + std::to_string(l.port) + "/", {});
    bool opened = false;
    ws.Connect();
    std::string error = RunUntilEnd(ws, opened);
    peer.join();
    EXPECT_NE(error.find("TLS handshake with 127.0.0.1 failed"), std::string::npos) << error;
}

TEST(WebSocket, CloseBeforeConnectedEndsWithCloseEvent) {
    Listener l;  // accepts into the backlog but never answers
    WebSocket ws("ws://127.0.0.1:" + std::to_string(l.port) + "/", {});
    bool closed = false;
    // Only a close with the Normal code sets the flag, so the check below covers the code as well
    // as the event.
    ws.OnClose = [&](std::uint16_t code) { closed = code == WebSocket::Normal; };
    ws.Connect();
    ws.Close();
    EXPECT_FALSE(closed);  // events wait for dispatch
    ws.DispatchMessageQueue();
    EXPECT_TRUE(closed);
    EXPECT_EQ(ws.GetState(), WebSocket::State::Closed);
    std::uint8_t b = 1;
    ws.Send({&b, 1});  // ignored once closed
}

}  // namespace
}  // namespace zq
