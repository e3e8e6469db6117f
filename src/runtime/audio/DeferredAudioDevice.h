#pragma once
// An audio device opened on a worker thread, so that probing the sound system (which can take
// a tenth of a second when no card answers) and decoding the sounds keep off the first frames.
// Sounds loaded meanwhile are decoded by the worker once the device is open. Until the frame
// loop adopts the opened device (Poll), cues are not heard; bus levels and repeating voices
// (music, loops) carry over to the device when it is adopted. Use from one thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/audio/AudioDevice.h"

namespace zq {

class DeferredAudioDevice final : public AudioDevice {
public:
    using Opener = std::function<std::unique_ptr<AudioDevice>()>;
    // `open` runs on the worker; it returns a device that plays or one that does not.
    explicit DeferredAudioDevice(Opener open);
    ~DeferredAudioDevice() override;
    DeferredAudioDevice(const DeferredAudioDevice&) = delete;
    DeferredAudioDevice& operator=(const DeferredAudioDevice&) = delete;

    // Takes the opened device over once the worker is done; true from then on.
    bool Poll();
    // Waits for the worker and takes the device over (tests, and a run that ends early).
    void Wait();

    std::string_view DriverName() const override { return device_ ? device_->DriverName() : "opening"; }
    // True while it is still opening: sounds loaded now are decoded if a device opens.
    bool IsPlaying() const override { return device_ ? device_->IsPlaying() : true; }
    SoundId Load(const std::string& path) override;
    void Play(SoundId sound, const AudioPlay& how) override;
    void Stop(std::uint16_t loopTag, float fadeSec) override;
    void SetBusGain(AudioBus bus, float gain, float fadeSec) override;
    std::uint64_t FramesMixed() const override { return device_ ? device_->FramesMixed() : 0; }
    int SampleRate() const override { return device_ ? device_->SampleRate() : 0; }

private:
    void Run(const Opener& open);
    void Adopt();
    SoundId Real(SoundId sound) const;

    // Shared with the worker, under `mutex_`.
    std::mutex mutex_;
    std::vector<std::string> paths_;   // every sound asked for, by our id
    std::vector<SoundId> decodedIds_;  // the opened device's ids of paths_[0..n)
    std::unique_ptr<AudioDevice> opened_;
    bool finished_ = false;

    // Frame-loop side only.
    std::unique_ptr<AudioDevice> device_;  // set by Adopt
    std::vector<SoundId> realIds_;
    struct Loop {
        SoundId sound;
        AudioPlay how;
    };
    std::vector<Loop> loops_;  // repeating voices started before the device was adopted
    struct Gain {
        bool set = false;
        float value = 1.0f;
    };
    Gain gains_[3];
    std::thread worker_;
};

}  // namespace zq
