#include "runtime/audio/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zq {
namespace {

constexpr int RATE = 48000;

// A stereo sound of `frames` frames holding `value` on both sides.
std::vector<float> Constant(float value, std::size_t frames) { return std::vector<float>(2 * frames, value); }

struct Block {
    std::vector<float> samples;
    float PeakLeft() const { return Peak(0); }
    float PeakRight() const { return Peak(1); }
    float Peak(int side) const {
        float p = 0;
        for (std::size_t i = static_cast<std::size_t>(side); i < samples.size(); i += 2) p = std::max(p, std::abs(samples[i]));
        return p;
    }
    float Last(int side) const { return samples[samples.size() - 2 + static_cast<std::size_t>(side)]; }
};

Block MixFor(Mixer& m, int frames) {
    Block b{std::vector<float>(2 * static_cast<std::size_t>(frames))};
    m.Mix(b.samples.data(), frames);
    return b;
}

TEST(MixerTest, ManyLoudVoicesStayUnderTheLimitAndTheCapStealsTheQuietest) {
    Mixer m(RATE);
    const auto loud = Constant(1.0f, RATE);
    const int id = m.AddSound(loud.data(), RATE);
    ASSERT_GE(id, 0);
    for (int i = 0; i < Mixer::MAX_VOICES + 8; ++i) m.Play(id, AudioPlay{.gain = 1.0f});
    const Block b = MixFor(m, 4800);
    EXPECT_EQ(m.ActiveVoices(), Mixer::MAX_VOICES);
    EXPECT_EQ(m.StolenVoices(), 8u);
    // 40 full-scale voices: limited, never clipped, still loud.
    EXPECT_LE(b.PeakLeft(), Mixer::LIMIT + 1e-6f);
    EXPECT_GT(b.Last(0), 0.8f * Mixer::LIMIT);

    // With the cap full of voices at 0.01 and one at 0.002, a new voice replaces the quiet one.
    Mixer q(RATE);
    const int unit = q.AddSound(loud.data(), RATE);
    for (int i = 0; i < Mixer::MAX_VOICES - 1; ++i) q.Play(unit, AudioPlay{.gain = 0.01f});
    q.Play(unit, AudioPlay{.gain = 0.002f});
    MixFor(q, 480);
    q.Play(unit, AudioPlay{.gain = 0.01f});
    const Block after = MixFor(q, 4800);
    EXPECT_NEAR(after.Last(0), 0.01f * Mixer::MAX_VOICES, 1e-4f);
}

TEST(MixerTest, PanPutsAVoiceOnItsSide) {
    const auto one = Constant(0.5f, RATE);
    const struct {
        float pan;
        float left, right;
    } rows[] = {{-1.0f, 0.5f, 0.0f},
                {0.0f, 0.5f, 0.5f},
                {1.0f, 0.0f, 0.5f},
                {0.5f, 0.5f * 1.41421356f * std::cos(3.0f * 0.785398f / 2.0f), 0.5f}};
    for (const auto& r : rows) {
        Mixer m(RATE);
        m.Play(m.AddSound(one.data(), RATE), AudioPlay{.pan = r.pan});
        const Block b = MixFor(m, 2400);
        EXPECT_NEAR(b.Last(0), r.left, 1e-3f) << r.pan;
        EXPECT_NEAR(b.Last(1), r.right, 1e-3f) << r.pan;
    }
}

TEST(MixerTest, BusesFadeAndSilence) {
    Mixer m(RATE);
    const auto one = Constant(0.5f, 10 * RATE);
    const int id = m.AddSound(one.data(), 10 * RATE);
    m.Play(id, AudioPlay{});
    // At once means within one block, without a click; then silence.
    m.SetBusGain(AudioBus::Sfx, 0.0f, 0.0f);
    EXPECT_LT(MixFor(m, 2400).Last(0), 0.001f);
    EXPECT_EQ(MixFor(m, 2400).PeakLeft(), 0.0f);
    // Back in over half a second: part way after a quarter, full after the half.
    m.SetBusGain(AudioBus::Sfx, 1.0f, 0.5f);
    const Block quarter = MixFor(m, RATE / 4);
    EXPECT_NEAR(quarter.Last(0), 0.25f, 0.02f);
    EXPECT_NEAR(MixFor(m, RATE / 4).Last(0), 0.5f, 1e-3f);
    m.SetBusGain(AudioBus::Master, 0.0f, 0.1f);
    MixFor(m, RATE / 10);
    EXPECT_EQ(MixFor(m, 480).PeakLeft(), 0.0f);
    EXPECT_EQ(m.FramesMixed(), static_cast<std::uint64_t>(2 * 2400 + RATE / 2 + RATE / 10 + 480));
}

TEST(MixerTest, MusicCrossFadesAndLoopsStopByTag) {
    Mixer m(RATE);
    const auto a = Constant(0.2f, RATE), b = Constant(0.4f, RATE / 3), fx = Constant(0.1f, RATE / 7);
    const int ia = m.AddSound(a.data(), RATE), ib = m.AddSound(b.data(), RATE / 3), ifx = m.AddSound(fx.data(), RATE / 7);
    m.Play(ia, AudioPlay{.bus = AudioBus::Music, .loopTag = 9});
    EXPECT_NEAR(MixFor(m, 3 * RATE).Last(0), 0.2f, 1e-3f);  // repeats past its length
    m.Play(ib, AudioPlay{.bus = AudioBus::Music, .loopTag = 9, .fadeSec = 1.0f});
    EXPECT_NEAR(MixFor(m, RATE / 2).Last(0), 0.1f + 0.2f, 0.02f);  // halfway: half of each
    EXPECT_NEAR(MixFor(m, RATE).Last(0), 0.4f, 1e-3f);
    EXPECT_EQ(m.ActiveVoices(), 1);

    // An effect loop repeats until its tag is stopped, then fades away.
    m.Play(ifx, AudioPlay{.loopTag = 3});
    EXPECT_NEAR(MixFor(m, RATE).Last(0), 0.5f, 1e-3f);
    m.Stop(3, 0.05f);
    m.Stop(9, 0.0f);
    MixFor(m, RATE / 10);
    EXPECT_EQ(MixFor(m, 480).PeakLeft(), 0.0f);
    EXPECT_EQ(m.ActiveVoices(), 0);
}

TEST(MixerTest, PitchPlaysFasterAndUnknownSoundsOrAFullQueueAreRefused) {
    Mixer m(RATE);
    std::vector<float> ramp(2 * 1000);
    for (int i = 0; i < 1000; ++i) ramp[2 * i] = ramp[2 * i + 1] = 0.5f;
    const int id = m.AddSound(ramp.data(), 1000);
    m.Play(id, AudioPlay{.pitch = 2.0f});
    MixFor(m, 499);
    EXPECT_EQ(m.ActiveVoices(), 1);
    MixFor(m, 2);
    EXPECT_EQ(m.ActiveVoices(), 0);  // 1000 frames at double rate: gone after 500

    EXPECT_FALSE(m.Play(id + 1, AudioPlay{}));
    EXPECT_EQ(m.AddSound(nullptr, 10), -1);
    int accepted = 0;
    while (m.SetBusGain(AudioBus::Music, 0.5f, 0.0f) && accepted < 10000) ++accepted;
    EXPECT_EQ(accepted, 512);
    MixFor(m, 16);  // the mixer drains the queue; pushing works again
    EXPECT_TRUE(m.Stop(1, 0));
}

}  // namespace
}  // namespace zq
