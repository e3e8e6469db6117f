#pragma once
// Sound through SDL2_mixer: it opens the device (48 kHz float stereo) and decodes WAV and OGG
// files into that format at load time; the mixing itself is our Mixer, run inside SDL_mixer's
// music hook. SDL_mixer's own channels would have the frame loop take the audio device lock the
// callback holds on every play; the hook needs no lock at all: the frame loop only pushes
// commands onto the mixer's lock-free queue.
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/AudioDevice.h"
#include "runtime/audio/Mixer.h"

struct Mix_Chunk;

namespace zq {

class SdlAudioDevice final : public AudioDevice {
public:
    // Throws std::runtime_error with SDL's reason when no device opens.
    SdlAudioDevice();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // The SDL device when one opens, else the null device (one info line).
    static std::unique_ptr<AudioDevice> OpenOrNull();

    std::string_view DriverName() const override { return driver_; }
    bool IsPlaying() const override { return true; }
    SoundId Load(const std::string& path) override;
    void Play(SoundId sound, const AudioPlay& how) override { mixer_->Play(sound, how); }
    void Stop(std::uint16_t loopTag, float fadeSec) override { mixer_->Stop(loopTag, fadeSec); }
    void SetBusGain(AudioBus bus, float gain, float fadeSec) override { mixer_->SetBusGain(bus, gain, fadeSec); }
    std::uint64_t FramesMixed() const override { return mixer_->FramesMixed(); }
    int SampleRate() const override { return rate_; }

private:
    static void Hook(void* self, unsigned char* stream, int bytes);
    struct ChunkFree {
        void operator()(Mix_Chunk* c) const;
    };

    std::string driver_;
    int rate_ = 0;
    std::unique_ptr<Mixer> mixer_;
    // Decoded sounds; the mixer reads them until the device closes.
    std::vector<std::unique_ptr<Mix_Chunk, ChunkFree>> chunks_;
    bool audioInit_ = false;
    bool opened_ = false;
};

}  // namespace zq
