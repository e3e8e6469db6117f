/*
 * Admit refills a key's bucket for the time since its last call, then takes a token or returns a
 * wait. Prune runs inside Admit with the mutex already held, so it must not lock again.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace zq::server {

RateLimiter::RateLimiter(double ratePerSec, double burst) : rate_(ratePerSec), burst_(std::max(1.0, burst)) {}

int RateLimiter::Admit(const std::string& key, Clock::time_point now) {
    if (rate_ <= 0) return 0;
    std::lock_guard lock(mutex_);
    if (buckets_.size() > 2 * sizeAtLastPrune_ + 4096) Prune(now);
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(burst_, b.tokens + std::chrono::duration<double>(now - b.refilled).count() * rate_);
        b.refilled = now;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return 0;
    }
    // With 0.25 tokens left and a rate of 0.5 a second, the wait is ceil(0.75 / 0.5) = 2 seconds.
    return std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / rate_)));
}

void RateLimiter::Prune(Clock::time_point now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        const double tokens = it->second.tokens + std::chrono::duration<double>(now - it->second.refilled).count() * rate_;
        it = tokens >= burst_ ? buckets_.erase(it) : std::next(it);
    }
    sizeAtLastPrune_ = buckets_.size();
}

}  // namespace zq::server
