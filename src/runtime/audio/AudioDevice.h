#pragma once
// The sound output: sounds loaded once (before the first round) and voices started, stopped and
// faded by the frame loop. Calls never block on the audio thread: they become commands for the
// mixer. A device that cannot play (no sound card, headless runs) takes every call and plays
// nothing.
#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

enum class AudioBus : std::uint8_t { Master, Music, Sfx };

struct AudioPlay {
    float gain = 1.0f;   // 0..1 before the bus gains
    float pan = 0.0f;    // -1 left .. +1 right
    float pitch = 1.0f;  // playback rate, 0.25..4
    AudioBus bus = AudioBus::Sfx;
    // Non-zero: the voice repeats until stopped by this tag. Music always repeats, and a new
    // music voice cross-fades over `fadeSec` with the one playing.
    std::uint16_t loopTag = 0;
    float fadeSec = 0.0f;  // fade in
};

class AudioDevice {
public:
    using SoundId = int;
    static constexpr SoundId NO_SOUND = -1;

    virtual ~AudioDevice() = default;
    // What plays the sound ("disk", "pulseaudio", ... or "none").
    virtual std::string_view DriverName() const = 0;
    virtual bool IsPlaying() const = 0;  // false for the null device
    // A WAV or OGG file; NO_SOUND (logged) when it cannot be read. Call before playing starts
    // in earnest: a load decodes the whole file.
    virtual SoundId Load(const std::string& path) = 0;
    virtual void Play(SoundId sound, const AudioPlay& how) = 0;
    // Fades out every voice started with `loopTag` over `fadeSec` (0: at once).
    virtual void Stop(std::uint16_t loopTag, float fadeSec) = 0;
    virtual void SetBusGain(AudioBus bus, float gain, float fadeSec) = 0;
    // Sample frames the mixer has produced since the device opened.
    virtual std::uint64_t FramesMixed() const = 0;
    virtual int SampleRate() const = 0;
};

}  // namespace zq
