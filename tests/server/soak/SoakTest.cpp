// Loopback soak: 50 concurrent players steer, eat, die and rejoin for ZQ_SOAK_SECONDS (default
// 60). Every message is decoded; nothing may be dropped, fail to decode or leak.
#include "server/PracticeServer.h"
#include "tests/server/support/TestClient.h"
#include "tests/server/support/WireDecoder.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace zq::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Peak resident memory of this process in kB, or -1 if the status file or the line cannot be
// found. The server and the clients run in the same process, so the figure covers both. The prefix
// is six characters long, and stol skips the blanks after it and stops at the unit: "VmHWM:  5120
// kB" gives 5120.
long VmHwmKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Shared by the player threads. The counters are atomic and need no lock; the two vectors must be
// changed under mutex.
struct Totals {
    std::atomic<std::uint64_t> sessions{0}, frames{0}, messages{0}, gameOvers{0}, errors{0}, drops{0};
    std::mutex mutex;
    std::vector<double> intervalsMs;
    std::vector<std::string> errorTexts;

    // The counter takes in every error, but only the first ten texts are kept, so a run that fails
    // over and over does not flood the report.
    void Error(const std::string& text) {
        ++errors;
        std::lock_guard lock(mutex);
        if (errorTexts.size() < 10) errorTexts.push_back(text);
    }
};

// Body of one player thread: connects, plays until game over or a drop, and connects again until
// end. Failures go into totals rather than out of the thread, where an exception would terminate
// the process.
void PlayUntil(int gamePort, int index, Clock::time_point end, Totals& totals) {
    // Seeding with the index gives each player its own sequence of choices, the same in each run.
    std::mt19937 rng(static_cast<unsigned>(index));
    // Collected locally and merged once at the end, so the threads do not compete for the lock on
    // each frame.
    std::vector<double> intervals;
    while (Clock::now() < end) {
        TestClient::Options o;
        o.port = gamePort;
        // Indexes 0, 5, 10 and so on join the team path: 10 of the 50 players.
        o.path = index % 5 == 0 ? "/team2" : "/arena";
        std::unique_ptr<TestClient> c;
        try {
            c = std::make_unique<TestClient>(o);
        } catch (const std::exception& e) {
            totals.Error(std::string("connect: ") + e.what());
            // The pause keeps a refused player from retrying in a tight loop. The failed attempt
            // is not counted as a session.
            std::this_thread::sleep_for(100ms);
            continue;
        }
        ++totals.sessions;
        c->Send(GuestHello(u"Soak" + std::u16string(1, static_cast<char16_t>(u'A' + index % 26)), static_cast<std::int16_t>(index % 30)));
        // Declared inside the outer loop, so each connection starts afresh: params are expected
        // again and the next frame counts as a first one.
        bool team = false, gotParams = false, over = false;
        std::uint64_t frames = 0;
        Clock::time_point lastFrame{}, lastSteer = Clock::now();
        std::uint8_t steer = static_cast<std::uint8_t>(rng() & 0x7F);
        while (Clock::now() < end && !over) {
            // The short time-out lets steering go on when no message arrives.
            auto m = c->Receive(20ms);
            if (Clock::now() - lastSteer >= 100ms) {
                // Shifts the value by -20 to +19. The arithmetic is unsigned and the mask wraps it
                // into 0 to 127: 5 with a shift of -20 becomes 113.
                if (rng() % 8 == 0) steer = static_cast<std::uint8_t>((steer + rng() % 40 - 20) & 0x7F);
                std::uint8_t b = static_cast<std::uint8_t>(steer | (rng() % 10 == 0 ? 0x80 : 0));
                c->Send({b});
                lastSteer = Clock::now();
            }
            if (!m) {
                // Receive hands out queued messages before it reports the end, so whatever arrived
                // ahead of the close has been handled by now.
                if (c->IsClosed()) {
                    ++totals.drops;
                    totals.Error("connection dropped by the server, close code " + std::to_string(c->CloseCode()));
                    break;
                }
                continue;
            }
            ++totals.messages;
            try {
                switch ((*m)[0]) {
                    case 0:
                        // The mode decides whether later frames and score boards carry team
                        // fields, hence the check that params come before the first frame.
                        team = DecodeParams(*m).mode == 16;
                        gotParams = true;
                        break;
                    case 1: {
                        if (!gotParams) throw std::runtime_error("frame before params");
                        // The first frame of a connection is decoded without the section for the
                        // player's own worm; later ones must have it. A frame that fails to decode
                        // leaves the count unchanged.
                        DecodeFrame(*m, team, frames > 0);
                        auto now = Clock::now();
                        if (frames > 0) intervals.push_back(std::chrono::duration<double, std::milli>(now - lastFrame).count());
                        lastFrame = now;
                        ++frames;
                        ++totals.frames;
                        break;
                    }
                    case 2: DecodeMiniMap(*m); break;
                    case 3: DecodeScoreBoard(*m, team); break;
                    case 5:
                        ++totals.gameOvers;
                        over = true;  // a new round on a new connection, as the client does
                        break;
                    default: throw std::runtime_error("unknown message type " + std::to_string((*m)[0]));
                }
            } catch (const std::exception& e) {
                totals.Error(std::string("decode: ") + e.what());
            }
        }
        c->Close();
    }
    std::lock_guard lock(totals.mutex);
    totals.intervalsMs.insert(totals.intervalsMs.end(), intervals.begin(), intervals.end());
}

// Takes a copy because it sorts. The index is p times the size, cut to a whole number and held to
// the last element: with four values, 0.5 picks index 2 and 1.0 picks index 3, the maximum.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

TEST(ServerSoak, FiftyPlayersForAMinute) {
    const char* env = std::getenv("ZQ_SOAK_SECONDS");
    // Text that is not a number reads as 0 and is raised to 1; 900 is lowered to 600.
    const int seconds = std::clamp(env ? std::atoi(env) : 60, 1, 600);
    const int clients = 50;
    spdlog::set_level(spdlog::level::warn);

    server::PracticeServerOptions o;
    o.seed = 2024;
    server::PracticeServer srv(o);
    srv.Start();
    Totals totals;
    auto start = Clock::now();
    auto end = start + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    // Totals holds atomics and a mutex and cannot be copied, so it is passed with std::ref. It
    // must therefore outlive the threads, which the joins ensure; after them it can be read
    // without the lock.
    for (int i = 0; i < clients; ++i) threads.emplace_back(PlayUntil, srv.GamePort(), i, end, std::ref(totals));
    for (auto& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    // Every connection is gone from the server shortly after the clients hung up.
    auto deadline = Clock::now() + 3s;
    while (srv.Stats().connectionsActive > 0 && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    // Taken before Stop, so the active count shows what the server released by itself within the
    // three seconds.
    server::PracticeServerStats stats = srv.Stats();
    srv.Stop();

    std::vector<double> jitter;
    // Jitter is the distance from a 100 ms interval in either direction: 93 and 107 both give 7.
    for (double v : totals.intervalsMs) jitter.push_back(std::abs(v - 100.0));
    // Ten frames per second for each client: 50 clients over 60 s give 30000, so at least 25500
    // must arrive to pass the check at the end.
    double expectedFrames = clients * seconds * 10.0;
    std::printf(
        "soak: %d s, %d concurrent clients, %llu connections, %llu frames (%.1f%% of %.0f), %llu messages, %llu game overs, "
        "%llu errors, %llu drops, peak RSS %ld kB\n"
        "soak: frame interval at the client p50 %.1f ms, p99 %.1f ms, max %.1f ms; jitter p50 %.1f ms, p99 %.1f ms, "
        "max %.1f ms\n"
        "soak: server ticks %llu (%.2f/s), late ticks %llu, max tick lateness %.2f ms, rejected %llu, active at end %llu\n",
        seconds, clients, static_cast<unsigned long long>(totals.sessions.load()),
        static_cast<unsigned long long>(totals.frames.load()), 100.0 * totals.frames / expectedFrames, expectedFrames,
        static_cast<unsigned long long>(totals.messages.load()), static_cast<unsigned long long>(totals.gameOvers.load()),
        static_cast<unsigned long long>(totals.errors.load()), static_cast<unsigned long long>(totals.drops.load()),
        VmHwmKb(), Percentile(totals.intervalsMs, 0.5), Percentile(totals.intervalsMs, 0.99),
        Percentile(totals.intervalsMs, 1.0), Percentile(jitter, 0.5), Percentile(jitter, 0.99), Percentile(jitter, 1.0),
        static_cast<unsigned long long>(stats.ticks), stats.ticks / elapsed, static_cast<unsigned long long>(stats.lateTicks),
        stats.maxTickLateUs / 1000.0, static_cast<unsigned long long>(stats.connectionsRejected),
        static_cast<unsigned long long>(stats.connectionsActive));
    for (const auto& e : totals.errorTexts) std::printf("soak error: %s\n", e.c_str());

    EXPECT_EQ(totals.errors.load(), 0u);
    EXPECT_EQ(totals.drops.load(), 0u);
    EXPECT_EQ(stats.connectionsRejected, 0u);
    EXPECT_EQ(stats.connectionsActive, 0u);
    // Rejoining after a death costs a few frames; everything else must arrive.
    EXPECT_GT(static_cast<double>(totals.frames.load()), 0.85 * expectedFrames);
}

}  // namespace
}  // namespace zq::test
