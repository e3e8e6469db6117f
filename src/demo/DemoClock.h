#pragma once
// The clock of a replayed round: each frame starts exactly when and as long as the recorded one
// did, so the engine steps through the same times as the live client.
#include "runtime/FrameClock.h"

namespace zq {

class DemoClock final : public FrameClock {
public:
    // What the next Tick moves to.
    void SetNext(double timeSec, float deltaSec) {
        nextTimeSec_ = timeSec;
        nextDeltaSec_ = deltaSec;
    }
    void Tick() override { MoveTo(nextTimeSec_, nextDeltaSec_); }

private:
    double nextTimeSec_ = 0.0;
    float nextDeltaSec_ = 0.0f;
};

}  // namespace zq
