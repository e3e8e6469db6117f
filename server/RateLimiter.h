#pragma once
// A token bucket per client address: `ratePerSec` requests a second after a burst of `burst`.
// Thread-safe; memory stays bounded by forgetting addresses whose bucket is full again.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zq::server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // `ratePerSec` 0 lets everything through.
    RateLimiter(double ratePerSec, double burst);

    // 0 when the request may go ahead; otherwise the whole seconds to wait before the next one.
    int Admit(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point refilled;
    };
    void Prune(Clock::time_point now);

    double rate_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::size_t sizeAtLastPrune_ = 0;
};

}  // namespace zq::server
