// Mixing cost: what one displayed frame (1/60 s, 800 frames at 48 kHz) of sound costs with every
// effect voice busy, and what the frame loop pays to start sounds (queue pushes only).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "runtime/audio/Mixer.h"

namespace {

constexpr int RATE = 48000;
constexpr int FRAMES_PER_DISPLAY_FRAME = RATE / 60;

// A second of stereo noise-like tone, so that nothing is constant.
std::vector<float> Tone(float hz) {
    std::vector<float> s(2 * RATE);
    for (int i = 0; i < RATE; ++i) s[2 * i] = s[2 * i + 1] = 0.5f * std::sin(6.2831853f * hz * static_cast<float>(i) / RATE);
    return s;
}

// 32 looping effect voices (half of them pitched) and the music playing, limiter on.
void BM_Mix32Voices(benchmark::State& state) {
    zq::Mixer mixer(RATE);
    const std::vector<float> a = Tone(440), b = Tone(660), music = Tone(110);
    const int ia = mixer.AddSound(a.data(), RATE), ib = mixer.AddSound(b.data(), RATE), im = mixer.AddSound(music.data(), RATE);
    for (int i = 0; i < zq::Mixer::MAX_VOICES; ++i) {
        zq::AudioPlay how;
        how.gain = 0.8f;
        how.pan = static_cast<float>(i % 5) / 2.0f - 1.0f;
        how.pitch = i % 2 ? 1.0f : 1.0f + 0.02f * static_cast<float>(i);
        how.loopTag = static_cast<std::uint16_t>(100 + i);
        mixer.Play(i % 2 ? ia : ib, how);
    }
    mixer.Play(im, zq::AudioPlay{.bus = zq::AudioBus::Music, .loopTag = 1});
    std::vector<float> out(2 * FRAMES_PER_DISPLAY_FRAME);
    mixer.Mix(out.data(), FRAMES_PER_DISPLAY_FRAME);
    for (auto _ : state) {
        mixer.Mix(out.data(), FRAMES_PER_DISPLAY_FRAME);
        benchmark::DoNotOptimize(out.data());
    }
    if (mixer.ActiveVoices() != zq::Mixer::MAX_VOICES + 1) state.SkipWithError("not every voice played");
}
BENCHMARK(BM_Mix32Voices)->Unit(benchmark::kMicrosecond);

// The frame loop's side of a busy frame: eight sounds started and a bus changed.
void BM_FrameLoopStartsEightSounds(benchmark::State& state) {
    zq::Mixer mixer(RATE);
    const std::vector<float> a = Tone(440);
    const int ia = mixer.AddSound(a.data(), RATE);
    std::vector<float> out(2 * 64);
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i) mixer.Play(ia, zq::AudioPlay{.gain = 0.5f, .pan = 0.3f});
        mixer.SetBusGain(zq::AudioBus::Sfx, 0.7f, 0.1f);
        state.PauseTiming();
        mixer.Mix(out.data(), 64);  // the audio thread drains the queue
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FrameLoopStartsEightSounds)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
