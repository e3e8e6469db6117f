#pragma once
// The device of a machine that plays no sound: it takes every call and plays nothing.
#include "runtime/audio/AudioDevice.h"

namespace zq {

class NullAudioDevice final : public AudioDevice {
public:
    std::string_view DriverName() const override { return "none"; }
    bool IsPlaying() const override { return false; }
    SoundId Load(const std::string&) override { return NO_SOUND; }
    void Play(SoundId, const AudioPlay&) override {}
    void Stop(std::uint16_t, float) override {}
    void SetBusGain(AudioBus, float, float) override {}
    std::uint64_t FramesMixed() const override { return 0; }
    int SampleRate() const override { return 0; }
};

}  // namespace zq
