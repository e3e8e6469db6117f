#pragma once
// A frame clock that moves only when told to: tests, bots and headless rounds choose every
// frame's duration, so runs are reproducible and never wait for the wall clock.
#include <stdexcept>

#include "runtime/FrameClock.h"

namespace zq {

class VirtualFrameClock final : public FrameClock {
public:
    explicit VirtualFrameClock(double frameDeltaSec = 1.0 / 60.0) { SetFrameDelta(frameDeltaSec); }

    // Duration of every later frame started by Tick().
    void SetFrameDelta(double deltaSec) {
        if (!(deltaSec >= 0.0)) throw std::invalid_argument("frame delta must be >= 0");
        frameDeltaSec_ = deltaSec;
    }
    double FrameDelta() const { return frameDeltaSec_; }

    void Tick() override { AdvanceBy(frameDeltaSec_); }
    // Starts the next frame `deltaSec` after the current one.
    void Advance(double deltaSec) {
        if (!(deltaSec >= 0.0)) throw std::invalid_argument("frame delta must be >= 0");
        AdvanceBy(deltaSec);
    }

private:
    double frameDeltaSec_ = 1.0 / 60.0;
};

}  // namespace zq
