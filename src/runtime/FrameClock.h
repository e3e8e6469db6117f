#pragma once
// The frame clock: time since start, last frame duration, fixed-rate tick length.
// Real runs use the wall clock; tests and headless rounds step a virtual one.
#include <cstdint>

namespace zq {

class FrameClock {
public:
    static constexpr float FIXED_DELTA_TIME_SEC = 0.02f;

    virtual ~FrameClock() = default;
    // Seconds since start at the beginning of the current frame.
    float TimeSec() const { return static_cast<float>(timeSec_); }
    double TimeSecPrecise() const { return timeSec_; }
    // Duration of the last frame in seconds.
    float DeltaTimeSec() const { return deltaTimeSec_; }
    float FixedDeltaTimeSec() const { return FIXED_DELTA_TIME_SEC; }
    std::uint64_t FrameCount() const { return frameCount_; }

    // Starts the next frame. The real clock reads the wall clock, the virtual one moves by the
    // duration a test chose; this base never moves.
    virtual void Tick() {}

protected:
    // Moves the clock to the start of the next frame, `deltaSec` later.
    void AdvanceBy(double deltaSec) {
        timeSec_ += deltaSec;
        deltaTimeSec_ = static_cast<float>(deltaSec);
        ++frameCount_;
    }
    // Starts a next frame at exactly `timeSec` with exactly `deltaSec`, as a recorded run had it.
    void MoveTo(double timeSec, float deltaSec) {
        timeSec_ = timeSec;
        deltaTimeSec_ = deltaSec;
        ++frameCount_;
    }

private:
    double timeSec_ = 0.0;
    float deltaTimeSec_ = 0.0f;
    std::uint64_t frameCount_ = 0;
};

}  // namespace zq
