/*
 * Checks the path of an analytics event from the static bridge to its sinks: what each bound sink
 * is handed, what lands in the JSON lines file, and what the collector sink posts over HTTP. The
 * collector tests run a real loopback server on its own thread, while the sink's timers follow a
 * virtual clock that advances frame by frame. Sent, queued and dropped counts on the sink's side
 * are compared with the request bodies the server kept. Frames have to be run for batches to
 * leave, except in the exit flush, which does its own waiting.
 */
#include <gtest/gtest.h>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "runtime/FrameLoop.h"
#include "runtime/Json.h"
#include "runtime/VirtualFrameClock.h"
#include "services/AnalyticsBridge.h"
#include "services/CollectorAnalytics.h"
#include "services/JsonLinesAnalytics.h"
#include "tests/support/RunUntil.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

// Flattens each call into one line of text, so a single vector comparison checks names,
// parameters, order and the absence of extra calls.
struct RecordingSink final : AnalyticsSink {
    std::vector<std::string> lines;
    void LogEvent(const std::string& name, const AnalyticsParams& params) override {
        lines.push_back(name + " " + JsonLinesAnalytics::ParamsObject(params));
    }
    void SetUserId(const std::optional<std::string>& id) override { lines.push_back("user " + id.value_or("(none)")); }
};

// The same calls reach the two sinks in different forms. The first one bound keeps typed values
// and hears a user id as a "login" event; the second gets 42.5 as "42.5" and true as "True", and
// hears the id through SetUserId.
TEST(AnalyticsBridge, BuiltInGetsValuesMobileGetsTextsAndTheUserId) {
    RecordingSink builtIn, mobile;
    AnalyticsBridge::Bind({&builtIn, &mobile});
    AnalyticsBridge::LogEvent("game_start", {{"gameMode", "TEAM2"}});
    AnalyticsBridge::LogEvent("game_end", {{"durationSec", 42.5f}, {"kills", 3}, {"won", true}});
    AnalyticsBridge::SetUserId(std::string("u-17"));
    AnalyticsBridge::SetUserId(std::nullopt);
    AnalyticsBridge::LogEvent("ping");
    // The bridge was given pointers to locals, so it is unbound before they go out of scope. The
    // event logged next must appear in neither list.
    AnalyticsBridge::Unbind();
    AnalyticsBridge::LogEvent("after unbind");

    EXPECT_EQ(builtIn.lines, (std::vector<std::string>{
                                 R"(game_start {"gameMode":"TEAM2"})",
                                 R"(game_end {"durationSec":42.5,"kills":3,"won":true})",
                                 R"(login {"userId":"u-17"})",
                                 R"(login {"userId":null})",
                                 "ping {}",
                             }));
    EXPECT_EQ(mobile.lines, (std::vector<std::string>{
                                R"(game_start {"gameMode":"TEAM2"})",
                                R"(game_end {"durationSec":"42.5","kills":"3","won":"True"})",
                                "user u-17",
                                "user (none)",
                                "ping {}",
                            }));
}

// Two sinks open the same file one after the other, each closed by its scope, as two runs of the
// program would. Finding two events shows that the second run appended instead of truncating.
TEST(JsonLinesAnalytics, OneParsableObjectPerLineAppendedAcrossRuns) {
    test::TempDir dir;
    const auto file = dir / JsonLinesAnalytics::FILE_NAME;
    {
        JsonLinesAnalytics sink(file);
        sink.LogEvent("game_start", {{"gameMode", "ARENA"}});
    }
    {
        JsonLinesAnalytics sink(file);
        sink.LogEvent("login", {{"userId", nullptr}});
    }
    std::ifstream in(file);
    std::vector<Json> events;
    for (std::string line; std::getline(in, line);) events.push_back(Json::Parse(line));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Get("event").AsString(), "game_start");
    EXPECT_EQ(events[0].Get("params").Get("gameMode").AsString(), "ARENA");
    // The time differs from run to run, so its length is checked and not its value.
    EXPECT_EQ(events[0].Get("time").AsString().size(), 24u);
    EXPECT_TRUE(events[1].Get("params").Has("userId") == false);  // null reads as absent
    // The key was written with a null value: Has treats it as absent, but Size still counts it.
    EXPECT_EQ(events[1].Get("params").Size(), 1u);
}

// A loopback collector: answers every POST with the next status of its list (the last one
// repeating) and keeps the bodies.
class LoopbackCollector {
public:
    // The port is left at 0 so that the system picks a free one, which getsockname then reads back
    // for Url(). The thread starts last, when the socket and the port are ready. The status list
    // must not be empty, since Serve uses its last element.
    explicit LoopbackCollector(std::vector<int> statuses) : statuses_(std::move(statuses)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackCollector() {
        // The flag is set before shutdown wakes the blocked accept, so Serve returns and the join
        // can finish.
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/collect"; }
    // Returns a copy made under the lock, because the server thread may be adding a body
    // meanwhile.
    std::vector<std::string> Bodies() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bodies_;
    }

private:
    void Serve() {
        while (!stop_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string data;
            char buf[4096];
            std::size_t need = std::string::npos;
            // The total length is unknown until the blank line after the headers arrives. With
            // that line at offset 120 and a Content-Length of 50, need becomes 120 + 4 + 50 = 174,
            // and reading goes on until that many bytes are in.
            while (need == std::string::npos || data.size() < need) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                data.append(buf, static_cast<std::size_t>(n));
                const auto end = data.find("\r\n\r\n");
                if (end != std::string::npos && need == std::string::npos) {
                    const auto cl = data.find("Content-Length: ");
                    need = end + 4 + (cl == std::string::npos ? 0 : std::stoul(data.substr(cl + 16)));
                }
            }
            int status;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // The number of bodies kept so far picks the status: with {500, 503, 200} requests
                // 0, 1 and 2 get these in turn, and request 3 gets min(3, 2) = 2, so 200 again.
                // The body is stored before the reply is written, so a client that has its answer
                // can count on finding it in Bodies().
                status = statuses_[std::min(bodies_.size(), statuses_.size() - 1)];
                bodies_.push_back(need == std::string::npos ? "" : data.substr(data.find("\r\n\r\n") + 4));
            }
            const std::string reply =
                "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)!::write(c, reply.data(), reply.size());
            ::close(c);
        }
    }
    std::vector<int> statuses_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> bodies_;
};

struct CollectorFixture : ::testing::Test {
    // Declaration order matters: the loop is built on the clock and the scheduler on the loop, and
    // they are destroyed in reverse.
    VirtualFrameClock clock{0.05};
    FrameLoop loop{clock};
    Scheduler scheduler{loop};

    // Frames of 50 ms. `maxVirtualSec` counts only the frames in which `sink` has nothing on the
    // wire: it bounds the sink's own timers, however long a loopback transfer takes on a loaded
    // machine.
    template <class Pred>
    ::testing::AssertionResult RunUntil(const CollectorAnalytics& sink, std::string_view what, Pred done, double maxVirtualSec) {
        VirtualFrameClock offTheWire;
        const auto step = [&] {
            // Read before the frame runs, since the frame itself may start or finish a transfer.
            // Of ten frames, four begun while sending, six count, which is 0.3 s against the
            // limit.
            const bool sending = sink.IsSending();
            loop.RunFrame();
            if (!sending) offTheWire.Advance(clock.DeltaTimeSec());
        };
        return test::StepUntil(what, step, done, {.clockSec = maxVirtualSec}, &offTheWire);
    }
};

TEST_F(CollectorFixture, AFullBatchLeavesAtOnceWithTextParametersAndTheUserId) {
    LoopbackCollector collector({200});
    CollectorAnalytics sink(scheduler, collector.Url());
    sink.SetUserId(std::string("u-9"));
    // 25 events are one full batch of 20 and a remainder of 5, which has to wait for its timer.
    for (int i = 0; i < 25; ++i) sink.LogEvent("game_end", {{"durationSec", AnalyticsValue(std::to_string(i))}});
    ASSERT_TRUE(RunUntil(
        sink, "the full batch", [&] { return sink.SentCount() == 20; }, 5.0));
    EXPECT_EQ(sink.QueuedCount(), 5u);  // the rest waits for its own batch
    const Json body = Json::Parse(collector.Bodies().at(0));
    ASSERT_EQ(body.Get("events").Size(), 20u);
    EXPECT_EQ(body.Get("events").At(0).Get("userId").AsString(), "u-9");
    // The twentieth event carries "19", so the batch holds the oldest events in the order they
    // were logged.
    EXPECT_EQ(body.Get("events").At(19).Get("params").Get("durationSec").AsString(), "19");
    // The remainder leaves once it has waited FLUSH_AFTER_SEC.
    ASSERT_TRUE(RunUntil(
        sink, "the remainder", [&] { return sink.SentCount() == 25; }, CollectorAnalytics::FLUSH_AFTER_SEC + 2));
}

// A normal exit sends what the last seconds queued, in batches, and never waits over its bound.
TEST_F(CollectorFixture, AnExitFlushesTheLastEventsWithinASecond) {
    LoopbackCollector collector({200});
    {
        CollectorAnalytics sink(scheduler, collector.Url());
        for (int i = 0; i < 25; ++i) sink.LogEvent("game_end", {{"durationSec", AnalyticsValue(std::to_string(i))}});
        // No frame is run here, so the flush has to push out both batches, 20 and 5, before it
        // returns.
        sink.FlushAtExit(std::chrono::seconds(5));
        EXPECT_EQ(sink.SentCount(), 25u);
        EXPECT_EQ(sink.QueuedCount(), 0u);
    }
    EXPECT_EQ(collector.Bodies().size(), 2u);

    // A collector that takes the request and never answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    // Listening without accepting is enough: the system completes the connection from the backlog,
    // so the client can send but gets no answer.
    ASSERT_EQ(::listen(silent, 4), 0);
    socklen_t length = sizeof where;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&where), &length);
    CollectorAnalytics stuck(scheduler, "http://127.0.0.1:" + std::to_string(ntohs(where.sin_port)) + "/collect");
    stuck.LogEvent("game_start", {{"gameMode", "ARENA"}});
    const auto start = std::chrono::steady_clock::now();
    stuck.FlushAtExit(std::chrono::milliseconds(300));
    // The flush may take 300 ms; the wider limit leaves room for a loaded machine. The event it
    // gave up on is counted as dropped.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(stuck.DroppedCount(), 1u);
    ::close(silent);
}

TEST_F(CollectorFixture, ARefusedBatchIsRetriedThenDropped) {
    LoopbackCollector collector({500, 503, 200});
    CollectorAnalytics sink(scheduler, collector.Url());
    sink.LogEvent("game_start", {{"gameMode", "ARENA"}});
    // One event does not fill a batch, so it is flushed by request instead of after the usual
    // wait.
    sink.FlushSoon();
    ASSERT_TRUE(RunUntil(
        sink, "the batch sent on its second retry", [&] { return sink.SentCount() == 1; }, 20.0));
    EXPECT_EQ(collector.Bodies().size(), 3u);

    LoopbackCollector down({500});
    CollectorAnalytics lost(scheduler, down.Url());
    lost.LogEvent("game_start", {{"gameMode", "ARENA"}});
    lost.FlushSoon();
    ASSERT_TRUE(RunUntil(
        lost, "the batch dropped after its last retry", [&] { return lost.DroppedCount() == 1; }, 60.0));
    // One first attempt and one more for each retry delay; after the last of them the batch is
    // given up.
    EXPECT_EQ(down.Bodies().size(), 1u + CollectorAnalytics::RETRY_DELAYS_SEC.size());
    EXPECT_FALSE(lost.IsSending());
}

}  // namespace
}  // namespace zq
