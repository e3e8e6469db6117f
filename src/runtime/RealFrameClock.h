#pragma once
// The frame clock of real runs: each frame starts when the steady wall clock says so.
#include <chrono>

#include "runtime/FrameClock.h"

namespace zq {

class RealFrameClock final : public FrameClock {
public:
    RealFrameClock() : last_(std::chrono::steady_clock::now()) {}

    // Starts the next frame: the delta is the steady time elapsed since the previous frame.
    void Tick() override {
        const auto now = std::chrono::steady_clock::now();
        const double delta = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        AdvanceBy(delta);
    }

private:
    std::chrono::steady_clock::time_point last_;
};

}  // namespace zq
