/*
 * Turns queued commands into blocks of float stereo. Play, Stop and SetBusGain clamp their values
 * and push a command; Mix drains the queue through Apply, which starts, fades or steals voices,
 * then sums the active voices into a cleared buffer and limits the result. Voices, buses, the
 * clock and the limiter gain belong to the thread that calls Mix, while the queue, the sound table
 * with its published count and the atomic counters cross between threads. A sound has to be added
 * before Play accepts its id.
 */
#include "runtime/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {
constexpr float HALF_PI = 1.57079632679f;
constexpr float STEAL_FADE_SEC = 0.004f;  // a stolen voice's replacement starts this softly

std::size_t BusIndex(AudioBus b) { return static_cast<std::size_t>(b); }
}  // namespace

// A rate of zero or less becomes 48000 in both initialisers. At 48000 the release is 1 -
// exp(-1/7200), about 0.00014 of the remaining gap per frame.
Mixer::Mixer(int sampleRate)
    : sampleRate_(sampleRate > 0 ? sampleRate : 48000),
      // The limiter lets go with a time constant of about 150 ms.
      limiterRelease_(1.0f - std::exp(-1.0f / (0.15f * static_cast<float>(sampleRate > 0 ? sampleRate : 48000)))) {}

int Mixer::AddSound(const float* frames, std::size_t frameCount) {
    if (!frames || frameCount == 0 || producerSounds_ >= MAX_SOUNDS) return -1;
    const int id = producerSounds_++;
    sounds_[static_cast<std::size_t>(id)] = {frames, frameCount};
    // The release store publishes the table entry written just above: once Apply reads the new
    // count with acquire, it also sees the data pointer and length.
    soundCount_.store(producerSounds_, std::memory_order_release);
    return id;
}

bool Mixer::Play(int sound, const AudioPlay& how) {
    if (sound < 0 || sound >= producerSounds_) return false;
    Command c;
    c.kind = Command::Kind::Play;
    c.sound = static_cast<std::int16_t>(sound);
    c.tag = how.loopTag;
    // A voice sits on Music or Sfx; a request for Master lands on Sfx, since Mix multiplies the
    // master gain into both.
    c.bus = how.bus == AudioBus::Music ? AudioBus::Music : AudioBus::Sfx;
    c.gain = std::clamp(how.gain, 0.0f, 1.0f);
    c.pan = std::clamp(how.pan, -1.0f, 1.0f);
    c.pitch = std::clamp(how.pitch, 0.25f, 4.0f);
    c.fadeSec = std::max(0.0f, how.fadeSec);
    return queue_.Push(c);
}

bool Mixer::Stop(std::uint16_t loopTag, float fadeSec) {
    Command c;
    c.kind = Command::Kind::Stop;
    c.tag = loopTag;
    c.fadeSec = std::max(0.0f, fadeSec);
    return queue_.Push(c);
}

bool Mixer::SetBusGain(AudioBus bus, float gain, float fadeSec) {
    Command c;
    c.kind = Command::Kind::Bus;
    c.bus = bus;
    c.gain = std::clamp(gain, 0.0f, 1.0f);
    c.fadeSec = std::max(0.0f, fadeSec);
    return queue_.Push(c);
}

// Sets a linear ramp that MixVoice applies per frame. From 0 to 0.5 over 4800 frames the step is
// about 0.0001; a fade of one frame or less covers the whole difference in one step.
void Mixer::FadeTo(Voice& v, float target, float frames) {
    v.target = target;
    v.ramp = frames <= 1.0f ? target - v.gain : (target - v.gain) / frames;
}

void Mixer::StartVoice(Voice& v, const Sound& s, const Command& c) {
    v.active = true;
    v.music = c.bus == AudioBus::Music;
    v.loop = v.music || c.tag != 0;
    v.stopping = false;
    v.tag = c.tag;
    v.data = s.data;
    v.frames = s.frames;
    v.pos = 0;
    v.step = c.pitch;
    // Balance law: the centre keeps both sides at full level.
    const float angle = (c.pan + 1.0f) * HALF_PI * 0.5f;
    // Pan 0 gives 45 degrees and 1 on both sides. Pan 0.5 gives 67.5 degrees: left about 0.54,
    // right capped at 1.
    v.panLeft = std::min(1.0f, 1.41421356f * std::cos(angle));
    v.panRight = std::min(1.0f, 1.41421356f * std::sin(angle));
    v.started = clock_;
    v.gain = 0;
    // Even with no fade asked for, the voice rises from silence over 4 ms (192 frames at 48000),
    // which avoids a click at the start.
    FadeTo(v, c.gain, std::max(c.fadeSec, STEAL_FADE_SEC) * static_cast<float>(sampleRate_));
}

void Mixer::Apply(const Command& c) {
    const float rate = static_cast<float>(sampleRate_);
    switch (c.kind) {
        case Command::Kind::Play: {
            if (c.sound < 0 || c.sound >= soundCount_.load(std::memory_order_acquire)) return;
            const Sound& s = sounds_[static_cast<std::size_t>(c.sound)];
            if (c.bus == AudioBus::Music) {
                // Cross-fade: the music playing fades out while the new one fades in.
                Voice* slot = nullptr;
                for (int i = MAX_VOICES; i < MAX_VOICES + MUSIC_VOICES; ++i) {
                    Voice& v = voices_[static_cast<std::size_t>(i)];
                    // Asking again for the track already playing under the same tag must not
                    // restart it. One that is fading out does not count and is started afresh.
                    if (v.active && !v.stopping && v.data == s.data && v.tag == c.tag) {
                        FadeTo(v, c.gain, c.fadeSec * rate);  // already playing: just its level
                        return;
                    }
                }
                for (int i = MAX_VOICES; i < MAX_VOICES + MUSIC_VOICES; ++i) {
                    Voice& v = voices_[static_cast<std::size_t>(i)];
                    if (v.active) {
                        v.stopping = true;
                        FadeTo(v, 0.0f, c.fadeSec * rate);
                    }
                    // Takes a free slot if there is one, otherwise the quieter voice. The current
                    // gain decides, because the targets of both were just set to 0.
                    if (!slot || !v.active || (slot->active && v.gain < slot->gain)) slot = &v;
                }
                StartVoice(*slot, s, c);
                return;
            }
            // The search compares target levels, not current ones, so a voice fading out (target
            // 0) is taken before any with a level above zero.
            Voice* slot = nullptr;
            for (int i = 0; i < MAX_VOICES; ++i) {
                Voice& v = voices_[static_cast<std::size_t>(i)];
                if (!v.active) {
                    slot = &v;
                    break;
                }
                // The quietest voice goes first; among equals, the oldest.
                if (!slot || v.target < slot->target || (v.target == slot->target && v.started < slot->started)) slot = &v;
            }
            if (slot->active) stolenVoices_.fetch_add(1, std::memory_order_relaxed);
            StartVoice(*slot, s, c);
            return;
        }
        case Command::Kind::Stop:
            for (Voice& v : voices_) {
                if (!v.active || v.tag != c.tag) continue;
                // The flag is what lets MixVoice free the voice at silence. A looping voice merely
                // set to gain 0 stays active and keeps its place in the sound.
                v.stopping = true;
                FadeTo(v, 0.0f, c.fadeSec * rate);
            }
            return;
        case Command::Kind::Bus: {
            Bus& b = buses_[BusIndex(c.bus)];
            b.target = c.gain;
            const float frames = c.fadeSec * rate;
            b.ramp = frames <= 1.0f ? c.gain - b.gain : (c.gain - b.gain) / frames;
            return;
        }
    }
}

// Moves a bus by a whole block and stops at the target. Fading 1 to 0 over 1000 frames in blocks
// of 512 gives 0.488, then -0.024, which becomes 0. An immediate change overshoots the same way,
// so MixVoice spreads it across one block.
float Mixer::AdvanceBus(Bus& b, int frames) {
    if (b.gain != b.target) {
        b.gain += b.ramp * static_cast<float>(frames);
        if ((b.ramp > 0 && b.gain > b.target) || (b.ramp < 0 && b.gain < b.target) || b.ramp == 0) b.gain = b.target;
    }
    return b.gain;
}

void Mixer::MixVoice(Voice& v, float* out, int frames, float g0, float g1) {
    // Mix returns early unless frames is positive, so this division is by at least 1.
    const float dg = (g1 - g0) / static_cast<float>(frames);
    const float* data = v.data;
    const std::size_t length = v.frames;
    float gain = v.gain;
    const float ramp = v.ramp, target = v.target;
    bool ramping = gain != target;
    const float pl = v.panLeft, pr = v.panRight;
    // At normal pitch and a whole position, samples are copied without interpolation, and the
    // position stays whole for the next block.
    if (v.step == 1.0 && v.pos == std::floor(v.pos)) {
        auto pos = static_cast<std::size_t>(v.pos);
        for (int i = 0; i < frames; ++i) {
            if (ramping) {
                gain += ramp;
                if ((ramp >= 0 && gain >= target) || (ramp < 0 && gain <= target)) {
                    gain = target;
                    ramping = false;
                }
            }
            const float g = gain * (g0 + dg * static_cast<float>(i));
            out[2 * i] += data[2 * pos] * g * pl;
            out[2 * i + 1] += data[2 * pos + 1] * g * pr;
            if (++pos >= length) {
                if (!v.loop) {
                    v.active = false;
                    break;
                }
                pos = 0;
            }
        }
        v.pos = static_cast<double>(pos);
    } else {
        double pos = v.pos;
        const double step = v.step;
        const auto len = static_cast<double>(length);
        for (int i = 0; i < frames; ++i) {
            if (ramping) {
                gain += ramp;
                if ((ramp >= 0 && gain >= target) || (ramp < 0 && gain <= target)) {
                    gain = target;
                    ramping = false;
                }
            }
            const auto k = static_cast<std::size_t>(pos);
            // The last frame of a loop blends into frame 0, so the seam is smooth; a one-shot
            // holds its last frame instead of reading past the end.
            const std::size_t next = k + 1 < length ? k + 1 : (v.loop ? 0 : k);
            const auto frac = static_cast<float>(pos - static_cast<double>(k));
            const float g = gain * (g0 + dg * static_cast<float>(i));
            // Linear interpolation: position 2.25 takes three quarters of frame 2 and a quarter of
            // frame 3.
            const float l = data[2 * k] + (data[2 * next] - data[2 * k]) * frac;
            const float r = data[2 * k + 1] + (data[2 * next + 1] - data[2 * k + 1]) * frac;
            out[2 * i] += l * g * pl;
            out[2 * i + 1] += r * g * pr;
            pos += step;
            if (pos >= len) {
                if (!v.loop) {
                    v.active = false;
                    break;
                }
                // Subtracting keeps the fraction, so the loop does not drift: with length 100,
                // position 100.5 goes on at 0.5.
                pos -= len;
            }
        }
        v.pos = pos;
    }
    v.gain = gain;
    if (v.stopping && gain <= 0.0f) v.active = false;
}

void Mixer::Mix(float* out, int frames) {
    if (frames <= 0) return;
    for (Command c; queue_.Pop(c);) Apply(c);
    std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);

    // Gains are read before AdvanceBus moves them, as MixVoice needs the levels at both ends of
    // the block.
    const float m0 = buses_[BusIndex(AudioBus::Master)].gain;
    const float music0 = buses_[BusIndex(AudioBus::Music)].gain;
    const float sfx0 = buses_[BusIndex(AudioBus::Sfx)].gain;
    const float m1 = AdvanceBus(buses_[BusIndex(AudioBus::Master)], frames);
    const float music1 = AdvanceBus(buses_[BusIndex(AudioBus::Music)], frames);
    const float sfx1 = AdvanceBus(buses_[BusIndex(AudioBus::Sfx)], frames);

    int active = 0;
    for (Voice& v : voices_) {
        if (!v.active) continue;
        if (v.music) MixVoice(v, out, frames, m0 * music0, m1 * music1);
        else MixVoice(v, out, frames, m0 * sfx0, m1 * sfx1);
        if (v.active) ++active;
    }

    // Peak limiter: instant attack, smooth release; nothing leaves above the limit.
    float g = limiterGain_;
    const float release = limiterRelease_;
    for (int i = 0; i < frames; ++i) {
        float& l = out[2 * i];
        float& r = out[2 * i + 1];
        const float peak = std::max(std::abs(l), std::abs(r));
        // One gain serves both sides, which keeps the stereo balance. A peak of 1.78 pulls g from
        // 1 to 0.5, so that frame leaves at 0.89.
        if (peak * g > LIMIT) g = LIMIT / peak;
        l *= g;
        r *= g;
        g += (1.0f - g) * release;
    }
    limiterGain_ = g;
    // Advanced after the voices are mixed, so voices started in the same block share a start time;
    // when stealing between them, the lower slot goes first.
    clock_ += static_cast<std::uint64_t>(frames);
    framesMixed_.store(clock_, std::memory_order_relaxed);
    activeVoices_.store(active, std::memory_order_relaxed);
}

}  // namespace zq
