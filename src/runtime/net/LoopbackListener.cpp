/*
 * Waits on a loopback socket for one expected GET, without blocking for input. The constructor
 * binds and listens, and each Poll() accepts new connections, adds the bytes that have arrived to
 * each connection's buffer and examines a request once its header is complete, so one request may
 * span several calls. A match is answered, then Close() drops the listener and all connections,
 * and later polls return nothing. The state has no lock, so calls must not overlap.
 */
#include "runtime/net/LoopbackListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zq {

namespace {
// Counted from the moment of accepting, not from the last byte, so a slow sender cannot extend it.
// It is checked only during Poll().
constexpr auto CONNECTION_TIMEOUT = std::chrono::seconds(10);
constexpr std::size_t MAX_CONNECTIONS = 16;

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }
}  // namespace

LoopbackListener::LoopbackListener() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(listenFd_, 8) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // errno is saved before Close(), whose system calls may change it. Close() is called here
        // because the destructor does not run when the constructor throws.
        const std::string why = std::strerror(errno);
        Close();
        throw std::runtime_error("cannot listen on 127.0.0.1: " + why);
    }
    SetNonBlocking(listenFd_);
    // Port 0 made the kernel pick a free port; getsockname() wrote it into addr in network byte
    // order.
    port_ = ntohs(addr.sin_port);
}

LoopbackListener::~LoopbackListener() { Close(); }

// Can be called repeatedly: the list is emptied and the descriptor becomes -1, which is also what
// IsOpen() and Poll() test. port_ keeps its value.
void LoopbackListener::Close() {
    for (auto& c : connections_) ::close(c.fd);
    connections_.clear();
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

void LoopbackListener::Reply(int fd, int status, const std::string& contentType, const std::string& body) {
    const std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                             "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    const std::string all = head + body;
    // A small reply into a fresh socket buffer; what does not fit at once is not worth waiting for.
    std::size_t sent = 0;
    // Partial sends continue from the offset reached: if 200 of 300 bytes go out, the next try
    // offers the last 100. The limit of 100 tries keeps a full socket buffer from holding up the
    // caller. MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE.
    for (int tries = 0; sent < all.size() && tries < 100; ++tries) {
        const ssize_t n = ::send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    }
}

std::optional<std::string> LoopbackListener::Poll(const std::string& path, const std::string& page,
                                                  const std::function<bool(const std::string& target)>& accept) {
    if (listenFd_ < 0) return std::nullopt;
    while (connections_.size() < MAX_CONNECTIONS) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        connections_.push_back({fd, {}, std::chrono::steady_clock::now()});
    }
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < connections_.size();) {
        Connection& c = connections_[i];
        char buffer[2048];
        bool drop = false;
        for (;;) {
            const ssize_t n = ::recv(c.fd, buffer, sizeof(buffer), 0);
            if (n > 0) {
                c.received.append(buffer, static_cast<std::size_t>(n));
                // Tested after appending, so the buffer can briefly hold up to 8192 + 2048 = 10240
                // bytes before the connection is dropped.
                if (c.received.size() > MAX_REQUEST_BYTES) drop = true;
                if (drop) break;
                continue;
            }
            // Zero means the peer closed its side. EAGAIN and EINTR keep the connection, and the
            // next Poll() reads on.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) drop = true;
            break;
        }
        const auto headerEnd = c.received.find("\r\n\r\n");
        if (!drop && headerEnd != std::string::npos) {
            // "GET /path?query HTTP/1.1"
            const auto lineEnd = c.received.find("\r\n");
            const std::string line = c.received.substr(0, lineEnd);
            const auto sp1 = line.find(' ');
            // For "GET /cb?code=7 HTTP/1.1" the spaces are at 3 and 14, giving the target
            // "/cb?code=7" and the path "/cb". Without two spaces the target stays empty.
            const auto sp2 = line.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
            std::string target;
            if (sp1 != std::string::npos && sp2 != std::string::npos) target = line.substr(sp1 + 1, sp2 - sp1 - 1);
            const std::string targetPath = target.substr(0, target.find('?'));
            if (line.rfind("GET ", 0) == 0 && targetPath == path && accept && !accept(target)) {
                Reply(c.fd, 400, "text/plain; charset=utf-8", "not this sign-in\n");
                drop = true;
            } else if (line.rfind("GET ", 0) == 0 && targetPath == path) {
                // The reply must precede Close(), which closes this descriptor and destroys the
                // connection c refers to. target is a separate string, so it can still be
                // returned.
                Reply(c.fd, 200, "text/html; charset=utf-8", page);
                Close();
                return target;
            }
            Reply(c.fd, 404, "text/plain; charset=utf-8", "not found\n");
            drop = true;
        }
        if (drop || now - c.since > CONNECTION_TIMEOUT) {
            ::close(c.fd);
            // Erasing moves the next connection into slot i, so the index advances only when the
            // current one is kept.
            connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

}  // namespace zq
