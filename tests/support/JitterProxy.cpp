/*
 * Accepts clients on a loopback port, opens one upstream connection for each and relays between
 * the two with three threads. One passes the client's bytes on at once; one cuts the server's
 * bytes into the handshake answer and whole frames and queues each with a release time; the third
 * sends the queue when those times come. The accepting thread also joins and frees connections
 * whose three threads have ended. One mutex guards what all connections share, another each
 * connection's queue, and the two are never held together.
 */
#include "tests/support/JitterProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace zq::test {
namespace {

using Clock = std::chrono::steady_clock;

// A frame this long is no game message: from there on the bytes pass in the chunks they come in.
constexpr std::uint64_t LARGEST_FRAME = 16u << 20;

// `send` may take only part of the bytes, so the rest is sent in further rounds. MSG_NOSIGNAL
// makes a closed peer an error return; without it SIGPIPE would by default end the whole test
// process.
bool SendAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Length of the whole frame at the start of `b` (header and payload), 0 while incomplete, or
// nothing when the frame cannot be one of a game's messages.
std::optional<std::size_t> FrameLength(std::string_view b) {
    if (b.size() < 2) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(b[i]); };
    std::size_t header = 2;
    std::uint64_t payload = byte(1) & 0x7F;
    if (payload == 126) {
        header = 4;
        if (b.size() < header) return 0;
        // The length is in network byte order: bytes 0x01 0x2C give 300, so an unmasked frame is 4
        // + 300 = 304 bytes long.
        payload = (std::uint64_t{byte(2)} << 8) | byte(3);
    } else if (payload == 127) {
        header = 10;
        if (b.size() < header) return 0;
        payload = 0;
        for (std::size_t i = 2; i < 10; ++i) payload = (payload << 8) | byte(i);
    }
    if (byte(1) & 0x80) header += 4;  // a mask key (servers send none, but it costs nothing to read)
    // Checked before the sum below, which a 64-bit length near its maximum would overflow.
    if (payload > LARGEST_FRAME) return std::nullopt;
    const std::size_t total = header + static_cast<std::size_t>(payload);
    return b.size() < total ? 0 : total;
}

}  // namespace

// Shared by its three threads, which hold a reference to it, so it must stay at one address and
// outlive them. The descriptors are closed only in the destructor, after the joins, so no thread
// can use a number the system has given to another socket.
struct JitterProxy::Connection {
    int clientFd = -1;
    int upstreamFd = -1;
    std::thread reader, upPump, writer;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<Clock::time_point, std::string>> queue;
    // The latest release time given out so far; no later frame may get an earlier one.
    Clock::time_point lastRelease{};
    bool readerDone = false;
    std::atomic<int> threadsDone{0};  // of 3: then the connection may go

    ~Connection() {
        for (int fd : {clientFd, upstreamFd})
            if (fd >= 0) ::close(fd);
    }
};

JitterProxy::JitterProxy(Options options) : options_(std::move(options)), random_(options_.seed) {
    // Keeps the smallest draw, delay - spread, from going below zero.
    if (options_.spread > options_.delay) throw std::invalid_argument("the spread of the delay must not exceed the delay");
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error(std::string("proxy socket: ") + std::strerror(errno));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which `getsockname` then reads back.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // Copied before `close`, which may overwrite errno. The descriptor is closed by hand
        // because the destructor does not run when a constructor throws.
        const std::string why = std::strerror(errno);
        ::close(listenFd_);
        throw std::runtime_error("proxy cannot listen on loopback: " + why);
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

JitterProxy::~JitterProxy() { Stop(); }

void JitterProxy::SetUpstream(const std::string& host, int port) {
    std::lock_guard lock(mutex_);
    options_.upstreamHost = host;
    options_.upstreamPort = port;
}

JitterProxy::Stats JitterProxy::GetStats() const {
    std::lock_guard lock(mutex_);
    Stats s = stats_;
    // Taken from the list, so a finished connection still counts until the acceptor next reaps it.
    s.connectionsOpen = connections_.size();
    return s;
}

void JitterProxy::Stop() {
    if (stopping_.exchange(true)) return;
    // Joined first, so that nobody polls the listener when it is closed and no connection is added
    // after the list is taken.
    if (acceptor_.joinable()) acceptor_.join();
    ::close(listenFd_);
    std::list<std::unique_ptr<Connection>> all;
    {
        std::lock_guard lock(mutex_);
        // Moved out so that the joins run without the lock: the threads take it for their stats,
        // and holding it here would deadlock.
        all.swap(connections_);
    }
    for (auto& c : all) {
        ::shutdown(c->clientFd, SHUT_RDWR);
        ::shutdown(c->upstreamFd, SHUT_RDWR);
        {
            // Besides dropping what is still held back, taking the lock ensures that the writer is
            // either already waiting or yet to check `stopping_`, so it cannot miss the wake-up.
            std::lock_guard lock(c->mutex);
            c->queue.clear();
        }
        c->wake.notify_all();
        for (std::thread* t : {&c->reader, &c->upPump, &c->writer})
            if (t->joinable()) t->join();
    }
}

// The caller must hold `mutex_`, since each draw advances `random_`. With a delay of 150 and a
// spread of 50, u = 0.25 gives 150 - 0.5 * 50 = 125 ms.
Clock::duration JitterProxy::DrawDelay() {
    // splitmix64: the same seed draws the same delays on every machine.
    random_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = random_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const double u = static_cast<double>(z >> 11) / 9007199254740992.0;  // [0, 1)
    const double ms =
        static_cast<double>(options_.delay.count()) + (2.0 * u - 1.0) * static_cast<double>(options_.spread.count());
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

void JitterProxy::AcceptLoop() {
    while (!stopping_) {
        ReapFinished();
        pollfd p{listenFd_, POLLIN, 0};
        // The timeout lets the loop notice `stopping_` and reap finished connections even when no
        // client comes.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        auto c = std::make_unique<Connection>();
        c->clientFd = client;
        sockaddr_in up{};
        up.sin_family = AF_INET;
        {
            std::lock_guard lock(mutex_);
            up.sin_port = htons(static_cast<std::uint16_t>(options_.upstreamPort));
            // Only a numeric IPv4 address is understood; a host name leaves port 0, which refuses
            // the client below.
            if (::inet_pton(AF_INET, options_.upstreamHost.c_str(), &up.sin_addr) != 1) up.sin_port = 0;
        }
        c->upstreamFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (up.sin_port == 0 || c->upstreamFd < 0 || ::connect(c->upstreamFd, reinterpret_cast<sockaddr*>(&up), sizeof up) != 0)
            continue;  // the client sees its connection closed, as with a server that is down
        // Small frames go out when released, not when the kernel has gathered enough of them.
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(c->upstreamFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Connection& conn = *c;
        {
            // Listed before its threads start. Reaping happens on this same thread and `Stop`
            // joins it first, so neither can meet a connection with only some of its threads
            // started.
            std::lock_guard lock(mutex_);
            ++stats_.connections;
            connections_.push_back(std::move(c));
        }
        conn.reader = std::thread([this, &conn] {
            ReadDown(conn);
            ++conn.threadsDone;
        });
        conn.upPump = std::thread([this, &conn] {
            PumpUp(conn);
            ++conn.threadsDone;
        });
        conn.writer = std::thread([this, &conn] {
            WriteDown(conn);
            ++conn.threadsDone;
        });
    }
}

void JitterProxy::ReapFinished() {
    // A connection both sides have closed keeps neither its descriptors nor its threads.
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            // Taken before the splice, after which `it` belongs to the other list.
            auto next = std::next(it);
            if ((*it)->threadsDone == 3) finished.splice(finished.end(), connections_, it);
            it = next;
        }
    }
    for (auto& c : finished)
        for (std::thread* t : {&c->reader, &c->upPump, &c->writer}) t->join();
}

// When the client stops sending, only the upstream's write side is shut, so the server's remaining
// answers still come through.
void JitterProxy::PumpUp(Connection& c) {
    char buf[16384];
    for (;;) {
        const ssize_t n = ::recv(c.clientFd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !SendAll(c.upstreamFd, buf, static_cast<std::size_t>(n))) break;
        std::lock_guard lock(mutex_);
        stats_.bytesForwarded += static_cast<std::uint64_t>(n);
    }
    ::shutdown(c.upstreamFd, SHUT_WR);
}

// `pending` carries an incomplete handshake or frame over from one read to the next, as TCP keeps
// no message boundaries.
void JitterProxy::ReadDown(Connection& c) {
    std::string pending;
    bool upgraded = false, raw = false;
    const auto hold = [&](std::string bytes) {
        const Clock::time_point now = Clock::now();
        Clock::time_point release;
        {
            std::lock_guard lock(mutex_);
            release = now + DrawDelay();
        }
        {
            std::lock_guard lock(c.mutex);
            // Keeps the order: a frame arriving at 0 ms with a delay of 180 leaves at 180; one
            // arriving at 20 with a delay of 110 would leave at 130 and is moved to 180, a hold of
            // 160 ms.
            release = std::max(release, c.lastRelease);
            c.lastRelease = release;
            c.queue.emplace_back(release, std::move(bytes));
        }
        c.wake.notify_all();
        const double heldMs = std::chrono::duration<double, std::milli>(release - now).count();
        std::lock_guard lock(mutex_);
        ++stats_.messagesDelayed;
        stats_.largestHoldMs = std::max(stats_.largestHoldMs, heldMs);
        stats_.totalHoldMs += heldMs;
    };
    char buf[16384];
    for (;;) {
        const ssize_t n = ::recv(c.upstreamFd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        {
            std::lock_guard lock(mutex_);
            stats_.bytesDelayed += static_cast<std::uint64_t>(n);
        }
        pending.append(buf, static_cast<std::size_t>(n));
        if (raw) {
            hold(std::move(pending));
            pending.clear();
            continue;
        }
        if (!upgraded) {
            // The handshake answer is the first message; frames follow it.
            const std::size_t end = pending.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            // Includes the blank line. Frames that came in the same read stay in `pending` and are
            // cut by the loop below.
            hold(pending.substr(0, end + 4));
            pending.erase(0, end + 4);
            upgraded = true;
        }
        for (;;) {
            const std::optional<std::size_t> len = FrameLength(pending);
            if (!len) {
                raw = true;
                if (!pending.empty()) hold(std::move(pending));
                pending.clear();
                break;
            }
            if (*len == 0) break;
            hold(pending.substr(0, *len));
            pending.erase(0, *len);
        }
    }
    // The server closed in the middle of a message; the client still gets the part that came.
    if (!pending.empty()) hold(std::move(pending));
    {
        std::lock_guard lock(c.mutex);
        c.readerDone = true;
    }
    c.wake.notify_all();
}

void JitterProxy::WriteDown(Connection& c) {
    std::unique_lock lock(c.mutex);
    for (;;) {
        c.wake.wait(lock, [&] { return !c.queue.empty() || c.readerDone || stopping_; });
        // Checked before `readerDone` matters, so what is queued when the server closes is still
        // sent, each piece at its time.
        if (c.queue.empty()) break;
        const Clock::time_point release = c.queue.front().first;
        // Woken early only by the end of everything; a frame queued meanwhile leaves after this one.
        if (c.wake.wait_until(lock, release, [&] { return stopping_.load(); })) break;
        std::string bytes = std::move(c.queue.front().second);
        c.queue.pop_front();
        // Sending may block on a slow client; without the lock held, the reader can go on queueing
        // and stamping arrivals.
        lock.unlock();
        const bool sent = SendAll(c.clientFd, bytes.data(), bytes.size());
        lock.lock();
        if (!sent) break;
    }
    lock.unlock();
    ::shutdown(c.clientFd, SHUT_WR);
}

}  // namespace zq::test
