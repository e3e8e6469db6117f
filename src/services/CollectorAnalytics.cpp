/*
 * Turns each event into JSON text as it is logged, holds it in queue_, and moves it to batch_,
 * where it stays until its POST succeeds or the retries run out. Tick takes one step per poll: a
 * request in flight is waited for, then a kept batch is resent, and only with batch_ empty is the
 * queue looked at. FlushAtExit runs the same steps in a blocking loop. The members are shared
 * without a lock, so all calls belong on the scheduler's thread.
 */
#include "services/CollectorAnalytics.h"

#include <thread>

#include "runtime/Json.h"
#include "services/JsonLinesAnalytics.h"
#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("CollectorAnalytics");
}

CollectorAnalytics::CollectorAnalytics(Scheduler& scheduler, std::string url, HttpClient http)
    : scheduler_(scheduler), url_(std::move(url)), http_(std::move(http)) {
    poller_ = scheduler_.Post([this] { Tick(); }, POLL_INTERVAL_SEC, POLL_INTERVAL_SEC);
}

// The task holds a plain this pointer, so it must be stopped before the members go.
CollectorAnalytics::~CollectorAnalytics() { scheduler_.Stop(poller_); }

void CollectorAnalytics::LogEvent(const std::string& name, const AnalyticsParams& params) {
    if (queue_.empty()) firstQueuedSec_ = scheduler_.Clock().TimeSecPrecise();
    std::string event = "{\"time\":" + Json::Quote(JsonLinesAnalytics::UtcTimestamp()) + ",\"event\":" + Json::Quote(name) +
                        ",\"params\":" + JsonLinesAnalytics::ParamsObject(params) +
                        ",\"userId\":" + (userId_ ? Json::Quote(*userId_) : std::string("null")) + "}";
    queue_.push_back(std::move(event));
    // Only the queue is bounded: the 1001st waiting event pushes out the oldest, while the events
    // in batch_ are not counted.
    if (queue_.size() > MAX_QUEUED) {
        queue_.pop_front();
        ++dropped_;
    }
}

void CollectorAnalytics::Tick() {
    http_.Poll();
    const double now = scheduler_.Clock().TimeSecPrecise();
    if (request_) {
        if (request_->IsDone()) OnBatchDone();
        return;
    }
    if (!batch_.empty()) {
        if (now >= retryAtSec_) StartBatch();
        return;
    }
    if (queue_.empty()) {
        flushRequested_ = false;
        return;
    }
    // Three waiting events leave once the wait reaches 10 seconds, twenty leave at the next poll.
    if (!flushRequested_ && queue_.size() < BATCH_SIZE && now - firstQueuedSec_ < FLUSH_AFTER_SEC) return;
    flushRequested_ = false;
    while (!queue_.empty() && batch_.size() < BATCH_SIZE) {
        batch_.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    // The time of the new front event is not kept, so the wait of the rest starts again: of 25
    // events 20 go now, and the other 5 get up to 10 more seconds.
    if (!queue_.empty()) firstQueuedSec_ = now;
    attempt_ = 0;
    StartBatch();
}

void CollectorAnalytics::FlushAtExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        http_.Poll();
        if (request_) {
            if (request_->IsDone()) OnBatchDone();
            else std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (batch_.empty()) {
            while (!queue_.empty() && batch_.size() < BATCH_SIZE) {
                batch_.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            if (batch_.empty()) return;  // all sent
            attempt_ = 0;
        }
        StartBatch();  // a retry goes at once: there is no later
    }
    if (const std::size_t left = queue_.size() + batch_.size(); left > 0) {
        LOG.Info("Exit: " + std::to_string(left) + " analytics events not sent within " + std::to_string(limit.count()) + " ms");
        dropped_ += left;
    }
}

void CollectorAnalytics::StartBatch() {
    std::string body = "{\"events\":[";
    for (std::size_t i = 0; i < batch_.size(); ++i) {
        if (i) body += ',';
        body += batch_[i];
    }
    body += "]}";
    HttpClient::RequestOptions options;
    options.method = "POST";
    options.url = url_;
    options.headers = {{"Content-Type", "application/json"}};
    options.body = std::move(body);
    request_ = http_.Send(std::move(options));
}

void CollectorAnalytics::OnBatchDone() {
    const bool ok = request_->IsSuccess() && request_->StatusCode() >= 200 && request_->StatusCode() < 300;
    // Read before the reset below lets go of the request.
    const std::string why = request_->IsSuccess() ? "HTTP " + std::to_string(request_->StatusCode()) : request_->Error();
    request_.reset();
    if (ok) {
        sent_ += batch_.size();
        batch_.clear();
        return;
    }
    // The attempts 0, 1 and 2 pick delays of 2, 8 and 30 seconds; the fourth failure finds
    // attempt_ at 3 and gives the batch up.
    if (attempt_ < RETRY_DELAYS_SEC.size()) {
        retryAtSec_ = scheduler_.Clock().TimeSecPrecise() + RETRY_DELAYS_SEC[attempt_];
        ++attempt_;
        return;
    }
    LOG.Warn("Dropped " + std::to_string(batch_.size()) + " analytics events after " + std::to_string(attempt_ + 1) +
             " attempts: " + why);
    dropped_ += batch_.size();
    batch_.clear();
}

}  // namespace zq
