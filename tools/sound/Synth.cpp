/*
 * Turns tone descriptions into samples and processes finished takes. AddTone is the centre: for
 * each sample it works out the pitch, sums Wave over the unison copies, runs the optional Svf low
 * pass and multiplies by Adsr::At before mixing into the buffer. The whole-take functions change a
 * buffer in place, and Echo can also lengthen it. Svf and Reverb carry state from one sample to
 * the next, so a signal has to pass through one instance in order.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace zq::tools::synth {

// The release starts from whatever level the note had at `length`, even in mid-attack or
// mid-decay, so a short note does not jump. From a level of 0.47, halfway through the release x is
// 0.5 and the gain about 0.12.
double Adsr::At(double t, double length) const {
    if (t < 0) return 0;
    auto held = [this](double u) {
        if (u < attack) return attack > 0 ? u / attack : 1.0;
        u -= attack;
        if (u < decay) return 1.0 - (1.0 - sustain) * (u / decay);
        return sustain;
    };
    if (t <= length) return held(t);
    const double level = held(length);
    const double r = t - length;
    if (release <= 0 || r >= release) return 0;
    // An exponential-looking tail that still reaches zero.
    const double x = 1.0 - r / release;
    return level * x * x;
}

void Svf::Set(double cutoffHz, double q) {
    // The tangent below grows without bound towards half the rate, so the cutoff stops at 21600
    // Hz.
    cutoffHz = std::clamp(cutoffHz, 20.0, RATE * 0.45);
    // Only coefficients change here; the state stays, so the cutoff can move while a signal runs.
    // Until the first call they are zero and the low output is silent.
    g_ = std::tan(PI * cutoffHz / RATE);
    k_ = 1.0 / std::max(0.05, q);
    a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
    a2_ = g_ * a1_;
    a3_ = g_ * a2_;
}

Svf::Out Svf::Process(double x) {
    const double v3 = x - ic2_;
    const double v1 = a1_ * ic1_ + a2_ * v3;
    const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    // Both states advance only after v1 and v2 have been computed from the old ones.
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    return {v2, v1, x - k_ * v1 - v2};
}

namespace {

// Band-limited step correction for saws and squares.
double PolyBlep(double t, double dt) {
    // Smooths one phase step on each side of a jump. At t = 0 it returns -1, which moves a saw's
    // first value from -1 to 0, the middle of its jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double Wave(Shape shape, double phase, double dt, double pulseWidth, NoiseSource& noise) {
    switch (shape) {
        case Shape::Sine: return std::sin(2 * PI * phase);
        case Shape::Triangle: return 1.0 - 4.0 * std::abs(phase - 0.5);
        case Shape::Saw: return 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        case Shape::Square: {
            // The rise sits at phase 0 and the fall at pulseWidth, so the second correction uses a
            // phase shifted to start there. A width other than 0.5 leaves an offset, -0.5 for
            // 0.25, which Normalize later takes out.
            double v = phase < pulseWidth ? 1.0 : -1.0;
            v += PolyBlep(phase, dt);
            double shifted = phase - pulseWidth;
            if (shifted < 0) shifted += 1.0;
            v -= PolyBlep(shifted, dt);
            return v;
        }
        case Shape::Noise: return noise.Next();
    }
    return 0.0;
}

}  // namespace

void AddTone(Samples& out, double start, const Tone& tone) {
    const double total = tone.length + tone.env.release;
    // A start must not be negative, since it becomes an unsigned index. The buffer only grows, and
    // tones already in it are kept.
    const auto first = static_cast<std::size_t>(std::lround(start * RATE));
    const auto count = static_cast<std::size_t>(std::ceil(total * RATE));
    if (out.size() < first + count) out.resize(first + count, 0.0f);
    const int copies = std::max(1, tone.unison);
    NoiseSource noise(tone.seed);
    std::vector<double> phases(static_cast<std::size_t>(copies));
    // Copies start at phases 0, 0.37, 0.74 and so on; starting together they would add up to one
    // sharp peak. A single copy starts at 0.
    for (int c = 0; c < copies; ++c) phases[static_cast<std::size_t>(c)] = copies > 1 ? (c * 0.37) - std::floor(c * 0.37) : 0.0;
    Svf filter;
    const bool filtered = tone.cutoff > 0;
    const double glideTime = tone.glide > 0 ? tone.glide : tone.length;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        double f = tone.freq;
        if (tone.freqEnd > 0) {
            const double u = std::min(1.0, t / glideTime);
            // Equal times give equal ratios: 220 to 880 Hz passes 440 Hz halfway. Both frequencies
            // must be above zero.
            f = tone.freq * std::pow(tone.freqEnd / tone.freq, u);
        }
        if (tone.vibratoSemitones > 0) {
            // The vibrato fades in so that short notes stay steady.
            const double depth = tone.vibratoSemitones * std::min(1.0, t / 0.15);
            f *= std::pow(2.0, depth * std::sin(2 * PI * tone.vibratoHz * t) / 12.0);
        }
        double v = 0;
        for (int c = 0; c < copies; ++c) {
            // Spreads the copies evenly from -detuneCents to +detuneCents: three copies at 12
            // cents get -12, 0 and 12.
            const double spread = copies > 1 ? (2.0 * c / (copies - 1) - 1.0) * tone.detuneCents : 0.0;
            const double fc = f * std::pow(2.0, spread / 1200.0);
            const double dt = fc / RATE;
            double& phase = phases[static_cast<std::size_t>(c)];
            v += Wave(tone.shape, phase, dt, tone.pulseWidth, noise);
            // Phase is accumulated rather than computed from t, so glides and vibrato bend the
            // pitch without clicks.
            phase += dt;
            phase -= std::floor(phase);
        }
        // Copies out of step add in power, so the square root keeps loudness about equal for any
        // unison count.
        v /= std::sqrt(static_cast<double>(copies));
        if (filtered) {
            double cut = tone.cutoff;
            if (tone.cutoffEnd > 0) cut = tone.cutoff * std::pow(tone.cutoffEnd / tone.cutoff, std::min(1.0, t / total));
            // Recomputed every 16 samples to save the tangent. Sample 0 is included, so the filter
            // is set before its first use.
            if ((i & 15) == 0) filter.Set(cut, tone.resonance);
            v = filter.Process(v).low;
        }
        out[first + i] += static_cast<float>(v * tone.env.At(t, tone.length) * tone.gain);
    }
}

double NoteHz(const char* name) {
    static const int OFFSETS[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (!name || name[0] < 'A' || name[0] > 'G') throw std::invalid_argument(std::string("bad note ") + (name ? name : ""));
    // The accidental may leave 0..11: "Cb4" gives -1 and so MIDI 59, the same as "B3". "C#5" gives
    // 73, about 554.4 Hz.
    int semis = OFFSETS[name[0] - 'A'];
    const char* p = name + 1;
    if (*p == '#') {
        ++semis;
        ++p;
    } else if (*p == 'b') {
        --semis;
        ++p;
    }
    char* end = nullptr;
    const long octave = std::strtol(p, &end, 10);
    // Rejects a missing octave and trailing characters, such as "C" or "C4x".
    if (end == p || *end != '\0' || octave < 0 || octave > 8) throw std::invalid_argument(std::string("bad note ") + name);
    const int midi = static_cast<int>(octave + 1) * 12 + semis;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

double SemitonesUp(double hz, double semitones) { return hz * std::pow(2.0, semitones / 12.0); }

void LowPass(Samples& s, double cutoffHz, double q) {
    Svf f;
    f.Set(cutoffHz, q);
    for (float& x : s) x = static_cast<float>(f.Process(x).low);
}

void HighPass(Samples& s, double cutoffHz, double q) {
    Svf f;
    f.Set(cutoffHz, q);
    for (float& x : s) x = static_cast<float>(f.Process(x).high);
}

void Echo(Samples& s, double delaySec, double feedback, double mix) {
    const auto d = static_cast<std::size_t>(delaySec * RATE);
    // A zero delay would leave an empty line and a modulo by zero below.
    if (d == 0) return;
    // Room for the echoes to die away.
    std::size_t tail = 0;
    // Counts the echoes louder than 0.01, at most 12. With mix and feedback at 0.35 they are 0.35,
    // 0.12, 0.043 and 0.015, so four delays are added.
    for (double g = mix; g > 0.01 && tail < 12; g *= feedback) ++tail;
    s.resize(s.size() + d * tail, 0.0f);
    std::vector<float> line(d, 0.0f);
    std::size_t pos = 0;
    for (float& x : s) {
        const float delayed = line[pos];
        // The line takes the dry input plus feedback before x is overwritten, so the first echo
        // has gain mix and the next mix * feedback.
        line[pos] = static_cast<float>(x + delayed * feedback);
        x = static_cast<float>(x + delayed * mix);
        pos = (pos + 1) % d;
    }
}

void Drive(Samples& s, double amount) {
    // An input of 1 stays 1, while quiet samples rise by amount / tanh(amount), about 1.74 for
    // 1.6. The amount must not be zero.
    for (float& x : s) x = static_cast<float>(std::tanh(x * amount) / std::tanh(amount));
}

double Normalize(Samples& s, double peak) {
    if (s.empty()) return 1.0;
    // DC first: a one-pole high pass at 10 Hz, then the mean of what is left.
    HighPass(s, 10.0, 0.5);
    double mean = 0;
    for (float x : s) mean += x;
    mean /= static_cast<double>(s.size());
    float top = 0;
    for (float& x : s) {
        x = static_cast<float>(x - mean);
        top = std::max(top, std::abs(x));
    }
    // A silent take is left unscaled, which avoids dividing by zero.
    if (top <= 0) return 1.0;
    const double k = peak / top;
    for (float& x : s) x = static_cast<float>(x * k);
    return k;
}

void FadeEdges(Samples& s, double inSec, double outSec) {
    // Fades are capped at the take's length, and on a short take they may overlap and multiply. A
    // fade of zero samples skips its loop.
    const auto in = std::min(s.size(), static_cast<std::size_t>(inSec * RATE));
    const auto out = std::min(s.size(), static_cast<std::size_t>(outSec * RATE));
    for (std::size_t i = 0; i < in; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (std::size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

// The feedback must stay below 1 or the combs would grow without end; a roomSize of 0 to 1 gives
// 0.7 to 0.98.
Reverb::Reverb(double roomSize, double damping)
    : feedback_(static_cast<float>(0.7 + 0.28 * roomSize)), damp_(static_cast<float>(damping)) {
    static const int COMB[4] = {1557, 1617, 1491, 1422};
    static const int ALL_PASS[2] = {556, 441};
    for (int side = 0; side < 2; ++side) {
        const int spread = side * 23;
        // Multiplying before dividing matters, as RATE / 44100 alone is 1 in integers: 1557
        // becomes 1694. The right side's extra 23 makes the two sides differ.
        for (int i = 0; i < 4; ++i) combs_[side][i].buf.assign(static_cast<std::size_t>((COMB[i] + spread) * RATE / 44100), 0.0f);
        for (int i = 0; i < 2; ++i)
            allPasses_[side][i].buf.assign(static_cast<std::size_t>((ALL_PASS[i] + spread) * RATE / 44100), 0.0f);
    }
}

float Reverb::RunComb(Comb& c, float in) const {
    const float out = c.buf[c.pos];
    // A low pass inside the loop: more damping makes high frequencies die sooner.
    c.store = out * (1.0f - damp_) + c.store * damp_;
    c.buf[c.pos] = in + c.store * feedback_;
    c.pos = (c.pos + 1) % c.buf.size();
    return out;
}

float Reverb::RunAllPass(AllPass& a, float in) {
    const float buffered = a.buf[a.pos];
    const float out = buffered - in;
    a.buf[a.pos] = in + buffered * 0.5f;
    a.pos = (a.pos + 1) % a.buf.size();
    return out;
}

void Reverb::Process(float in, float& outLeft, float& outRight) {
    float* outs[2] = {&outLeft, &outRight};
    for (int side = 0; side < 2; ++side) {
        float acc = 0;
        // The quarter offsets the sum of four combs. Feeding zeros after the input ends brings out
        // the remaining tail.
        for (auto& c : combs_[side]) acc += RunComb(c, in * 0.25f);
        for (auto& a : allPasses_[side]) acc = RunAllPass(a, acc);
        *outs[side] = acc;
    }
}

}  // namespace zq::tools::synth
