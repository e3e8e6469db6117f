#pragma once
// The mobile analytics service: events (text parameters) and the current user id are batched
// and sent as one HTTPS POST of application/json to a collector address,
//   {"events":[{"time":"...","event":"game_start","params":{"gameMode":"ARENA"},"userId":"42"}]}
// A batch leaves when BATCH_SIZE events are waiting or FLUSH_AFTER_SEC after the first one
// waited; one request is in flight at a time. A refused or failed POST is retried after
// RETRY_DELAYS_SEC and then dropped. At most MAX_QUEUED events wait; the oldest go first.
// Nothing here ever blocks a frame: the transfer is polled from a repeating scheduler task.
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runtime/net/HttpClient.h"
#include "services/AnalyticsSink.h"
#include "shell/Scheduler.h"

namespace zq {

class CollectorAnalytics final : public AnalyticsSink {
public:
    static constexpr std::size_t BATCH_SIZE = 20;
    static constexpr float FLUSH_AFTER_SEC = 10.0f;
    static constexpr std::array<float, 3> RETRY_DELAYS_SEC = {2.0f, 8.0f, 30.0f};
    static constexpr std::size_t MAX_QUEUED = 1000;
    static constexpr float POLL_INTERVAL_SEC = 0.1f;

    CollectorAnalytics(Scheduler& scheduler, std::string url, HttpClient http = HttpClient());
    ~CollectorAnalytics() override;
    CollectorAnalytics(const CollectorAnalytics&) = delete;
    CollectorAnalytics& operator=(const CollectorAnalytics&) = delete;

    void LogEvent(const std::string& name, const AnalyticsParams& params) override;
    void SetUserId(const std::optional<std::string>& userId) override { userId_ = userId; }

    // Sends what is waiting at the next poll, without waiting for a full batch.
    void FlushSoon() { flushRequested_ = true; }
    // At a normal exit: sends everything still waiting (the last seconds' events included) and
    // waits for the answers, for at most `limit`; what has not gone by then is dropped.
    void FlushAtExit(std::chrono::milliseconds limit = std::chrono::seconds(1));

    std::size_t QueuedCount() const { return queue_.size(); }
    std::size_t SentCount() const { return sent_; }
    std::size_t DroppedCount() const { return dropped_; }
    bool IsSending() const { return request_ != nullptr; }

private:
    void Tick();
    void StartBatch();
    void OnBatchDone();

    Scheduler& scheduler_;
    std::string url_;
    HttpClient http_;
    TaskHandle poller_;
    std::optional<std::string> userId_;
    std::deque<std::string> queue_;   // events as JSON objects
    std::vector<std::string> batch_;  // the events of the request in flight or waiting for a retry
    std::shared_ptr<HttpClient::Request> request_;
    double firstQueuedSec_ = 0.0;
    double retryAtSec_ = 0.0;
    std::size_t attempt_ = 0;
    bool flushRequested_ = false;
    std::size_t sent_ = 0;
    std::size_t dropped_ = 0;
};

}  // namespace zq
