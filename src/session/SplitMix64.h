#pragma once
// A small, fast 64-bit generator (SplitMix64) for draws made thousands of times a frame, such
// as the phases of new portions. Every output bit is close to uniform; not for secrets.
#include <cstdint>

namespace zq {

class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

}  // namespace zq
