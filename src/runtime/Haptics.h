#pragma once
// Haptics: the device's vibration, as preset patterns, a short emphasis pulse and a constant
// vibration. Amplitudes and frequencies are 0..1; a "frequency" picks how much of the
// strength goes to the sharp (high-frequency) motor rather than the deep one. Calls on a
// device without vibration do nothing.
namespace zq {

class Haptics {
public:
    enum class Preset { Selection, Success, Failure };

    virtual ~Haptics() = default;
    // True only while a device that can vibrate is present.
    virtual bool IsSupported() const = 0;
    virtual void PlayPreset(Preset preset) = 0;
    virtual void PlayEmphasis(float amplitude, float frequency) = 0;
    virtual void PlayConstant(float amplitude, float frequency, float durationSec) = 0;
};

}  // namespace zq
