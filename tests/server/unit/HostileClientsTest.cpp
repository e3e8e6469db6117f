// The practice server left open to the internet: what many or hostile clients do to the process
// (descriptors, floods, files), over loopback sockets.
#include "server/AccountStore.h"
#include "server/PracticeServer.h"
#include "server/ServerLog.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace zq::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A blocking keep-alive HTTP/1.1 connection from a chosen loopback address.
class RawHttp {
public:
    explicit RawHttp(int port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        timeval t{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    }
    ~RawHttp() { ::close(fd_); }
    RawHttp(const RawHttp&) = delete;
    RawHttp& operator=(const RawHttp&) = delete;

    struct Reply {
        int status = 0;
        std::string head, body;
    };
    // Nothing when the connection fails or times out.
    std::optional<Reply> Get(const std::string& target) {
        if (!connected_) return std::nullopt;
        const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(fd_, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) return std::nullopt;
        std::size_t end = std::string::npos, length = 0;
        while (true) {
            if (end == std::string::npos && (end = buffer_.find("\r\n\r\n")) != std::string::npos) {
                const auto at = buffer_.find("Content-Length: ");
                length = at < end ? std::stoul(buffer_.substr(at + 16)) : 0;
            }
            if (end != std::string::npos && buffer_.size() >= end + 4 + length) break;
            char chunk[16384];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
        Reply r;
        r.head = buffer_.substr(0, end);
        r.body = buffer_.substr(end + 4, length);
        r.status = std::stoi(r.head.substr(9, 3));
        buffer_.erase(0, end + 4 + length);
        return r;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string buffer_;
};

// Seconds of CPU the process has used.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    double utime = 0, stime = 0;
    fields >> utime >> stime;
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST(HostileClients, RunningOutOfDescriptorsKeepsServingOpenConnections) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks open a pipe to probe memory; with no descriptor left they
    // report the server's error categories as bad objects and stop it. The release pass runs it.
    GTEST_SKIP() << "needs free descriptors for the sanitizers' memory probes";
#endif
    TempDir dir;
    const std::string log = (dir / "server.log").string();
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A hard limit the server cannot raise.
        rlimit few{40, 40};
        setrlimit(RLIMIT_NOFILE, &few);
        ::dup2(out[1], 1);
        std::freopen(log.c_str(), "w", stderr);
        ::close(out[0]);
        ::execl(ZQ_SERVER_BINARY, ZQ_SERVER_BINARY, "--bots", "0", "--log-level", "info", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string printed;
    char c;
    while (printed.find("\nresources:") == std::string::npos && ::read(out[0], &c, 1) == 1) printed.push_back(c);
    const auto at = printed.find("http://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << printed;
    const int port = std::stoi(printed.substr(at + 17));

    RawHttp open(port);
    ASSERT_TRUE(open.Get("/pub/healthCheck/ping"));
    std::vector<std::unique_ptr<RawHttp>> flood;
    for (int i = 0; i < 80; ++i) flood.push_back(std::make_unique<RawHttp>(port));
    std::this_thread::sleep_for(500ms);
    const double cpuBefore = CpuSeconds(child);
    const auto logBefore = std::filesystem::file_size(log);
    std::this_thread::sleep_for(1500ms);
    const double cpu = CpuSeconds(child) - cpuBefore;
    const auto logged = std::filesystem::file_size(log) - logBefore;
    auto still = open.Get("/pub/healthCheck/ping");
    // Descriptors back, a new connection gets in again.
    flood.clear();
    std::this_thread::sleep_for(700ms);
    RawHttp later(port);
    auto again = later.Get("/pub/healthCheck/ping");
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(out[0]);

    EXPECT_LT(cpu, 0.5) << "the accept loop spins";
    EXPECT_LT(logged, 4096u) << "the accept failure floods the log";
    ASSERT_TRUE(still) << "an open connection went unanswered";
    EXPECT_EQ(still->status, 200);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
}

TEST(HostileClients, LeadersFloodIsLimitedPerAddressAndOthersStayServed) {
    TempDir dir;
    // Many accounts make the tables costly to build.
    { server::AccountStore schema(dir.path()); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "accounts.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                           "INSERT INTO accounts (id, provider, subject, username, nickname, coins, experience, high_score, "
                           "kills, reg_year, reg_month, reg_day) SELECT 'a' || i, 'google', 's' || i, 'P' || i, 'P' || i, 0, "
                           "(i * 7919) % 100000, (i * 104729) % 100000, i % 97, 2026, 1, 1 FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    server::PracticeServerOptions o;
    o.bots = 0;
    o.dataDir = dir.path().string();
    o.logLevel = "warn";
    server::PracticeServer srv(o);
    srv.Start();
    const int port = srv.GatewayPort();

    std::atomic<bool> stop{false};
    std::atomic<int> ok{0}, limited{0}, retryAfter{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < 6; ++t) {
        flood.emplace_back([&] {
            RawHttp c(port);
            while (!stop) {
                auto r = c.Get("/pub/leaders");
                if (!r) return;
                if (r->status == 200) ++ok;
                if (r->status == 429) {
                    ++limited;
                    if (r->head.find("Retry-After: ") != std::string::npos) ++retryAfter;
                }
            }
        });
    }
    std::this_thread::sleep_for(300ms);
    RawHttp other(port, "127.0.0.2");
    double worstMs = 0;
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        auto r = other.Get("/pub/leaders");
        worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        answered += r && r->status == 200 && r->body.find("\"byLevel\"") != std::string::npos;
        std::this_thread::sleep_for(50ms);
    }
    stop = true;
    for (auto& t : flood) t.join();
    std::printf("leaders flood: %d answered, %d limited; the other client's worst wait %.1f ms\n", ok.load(), limited.load(),
                worstMs);

    EXPECT_EQ(answered, 20);
    EXPECT_GT(limited.load(), 0);
    EXPECT_EQ(retryAfter.load(), limited.load());
    EXPECT_GT(ok.load(), 0);
    // Unlimited, every flood request sorted the whole table and the other client queued behind.
    EXPECT_LT(worstMs, 1000.0);
}

TEST(HostileClients, DataFolderAndItsFilesAreTheServersAlone) {
    TempDir dir;
    const auto data = dir / "state" / "zelquin";
    const mode_t saved = ::umask(022);
    {
        server::PracticeServerOptions o;
        o.bots = 0;
        o.dataDir = data.string();
        o.logLevel = "warn";
        server::PracticeServer srv(o);
        srv.Start();
        RawHttp c(srv.GatewayPort());
        ASSERT_TRUE(c.Get("/pub/leaders"));
        auto mode = [](const std::filesystem::path& p) {
            struct stat st {};
            return ::stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
        };
        EXPECT_EQ(mode(data), 0700);
        for (const char* file : {"accounts.sqlite", "accounts.sqlite-wal", "accounts.sqlite-shm", "gateway.key"})
            EXPECT_EQ(mode(data / file), 0600) << file;
    }
    ::umask(saved);
}

TEST(HostileClients, TickStatisticsAreLogged) {
    auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    auto& logger = server::ServerLog::Get("GameSocketServer");
    logger.sinks().push_back(lines);
    {
        server::PracticeServerOptions o;
        o.bots = 2;
        o.frameIntervalMs = 20;
        o.tickStatsLogSec = 1;
        server::PracticeServer srv(o);
        srv.Start();
        std::this_thread::sleep_for(1300ms);
    }
    logger.sinks().pop_back();
    bool found = false;
    for (const auto& line : lines->last_formatted())
        found = found || (line.find("Tick statistics: ") != std::string::npos && line.find(" late ") != std::string::npos);
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace zq::test
