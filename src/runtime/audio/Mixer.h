#pragma once
// The mixer behind an audio device: voices of preloaded stereo sounds, three buses (master,
// music, effects) with fades, a voice cap that steals the quietest (then the oldest) voice, and
// a peak limiter on the master bus. The frame loop talks to it through a lock-free queue; Mix
// runs on the audio thread and never allocates, locks or waits.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/audio/AudioDevice.h"
#include "runtime/audio/SpscQueue.h"

namespace zq {

class Mixer {
public:
    static constexpr int MAX_VOICES = 32;  // effects; music has two voices of its own
    static constexpr int MUSIC_VOICES = 2;
    static constexpr int MAX_SOUNDS = 64;
    static constexpr float LIMIT = 0.89f;  // about -1 dBFS

    explicit Mixer(int sampleRate);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Frame-loop side. `frames` are interleaved stereo and must outlive the mixer; -1 when the
    // table is full or the sound is empty.
    int AddSound(const float* frames, std::size_t frameCount);
    // False when the queue is full (the command is dropped).
    bool Play(int sound, const AudioPlay& how);
    bool Stop(std::uint16_t loopTag, float fadeSec);
    bool SetBusGain(AudioBus bus, float gain, float fadeSec);

    // Audio-thread side: writes `frames` interleaved stereo frames.
    void Mix(float* out, int frames);

    // Readable from any thread.
    std::uint64_t FramesMixed() const { return framesMixed_.load(std::memory_order_relaxed); }
    int ActiveVoices() const { return activeVoices_.load(std::memory_order_relaxed); }
    std::uint64_t StolenVoices() const { return stolenVoices_.load(std::memory_order_relaxed); }
    int SampleRate() const { return sampleRate_; }

private:
    struct Command {
        enum class Kind : std::uint8_t { Play, Stop, Bus } kind = Kind::Play;
        std::int16_t sound = -1;
        std::uint16_t tag = 0;
        AudioBus bus = AudioBus::Sfx;
        float gain = 0, pan = 0, pitch = 1, fadeSec = 0;
    };
    struct Sound {
        const float* data = nullptr;
        std::size_t frames = 0;
    };
    struct Voice {
        bool active = false;
        bool loop = false;
        bool stopping = false;  // freed once its fade reaches silence
        bool music = false;
        std::uint16_t tag = 0;
        const float* data = nullptr;
        std::size_t frames = 0;
        double pos = 0;
        double step = 1;
        float panLeft = 1, panRight = 1;
        float gain = 0, target = 0, ramp = 0;  // ramp: gain change per frame
        std::uint64_t started = 0;
    };
    struct Bus {
        float gain = 1, target = 1, ramp = 0;
    };

    void Apply(const Command& c);
    void StartVoice(Voice& v, const Sound& s, const Command& c);
    static void FadeTo(Voice& v, float target, float frames);
    // Mixes one voice into `out`, with the bus gain moving from g0 to g1 across the block.
    void MixVoice(Voice& v, float* out, int frames, float g0, float g1);
    float AdvanceBus(Bus& b, int frames);

    const int sampleRate_;
    std::array<Sound, MAX_SOUNDS> sounds_{};
    std::atomic<int> soundCount_{0};
    int producerSounds_ = 0;  // frame-loop copy of the count
    SpscQueue<Command, 512> queue_;
    std::array<Voice, MAX_VOICES + MUSIC_VOICES> voices_{};
    std::array<Bus, 3> buses_{};
    float limiterGain_ = 1.0f;
    float limiterRelease_;
    std::uint64_t clock_ = 0;
    std::atomic<std::uint64_t> framesMixed_{0};
    std::atomic<int> activeVoices_{0};
    std::atomic<std::uint64_t> stolenVoices_{0};
};

}  // namespace zq
