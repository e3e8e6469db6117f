#pragma once
// Building blocks of the sound generator: oscillators, envelopes, noise, filters, an echo and a
// small reverb. Every sample is a pure function of its arguments and of seeded generators, so
// every run writes the same files.
#include <cstdint>
#include <vector>

namespace zq::tools::synth {

constexpr int RATE = 48000;
constexpr double PI = 3.14159265358979323846;

using Samples = std::vector<float>;

enum class Shape { Sine, Triangle, Saw, Square, Noise };

// A deterministic white-noise source (xorshift), -1..1.
class NoiseSource {
public:
    explicit NoiseSource(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(static_cast<double>(state_) / 2147483647.5 - 1.0);
    }

private:
    std::uint32_t state_;
};

// Attack, decay to the sustain level, hold until the note's length, release. Times in seconds.
struct Adsr {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 0.0;
    double release = 0.05;
    // Gain at `t` seconds after the note began, for a note held `length` seconds.
    double At(double t, double length) const;
};

// Zavalishin's state-variable filter: low, band and high pass of one input.
class Svf {
public:
    void Set(double cutoffHz, double q);
    struct Out {
        double low, band, high;
    };
    Out Process(double x);

private:
    double g_ = 0, k_ = 1.4, a1_ = 0, a2_ = 0, a3_ = 0;
    double ic1_ = 0, ic2_ = 0;
};

// One tone: a waveform whose pitch glides exponentially from `freq` to `freqEnd` over `glide`
// seconds, shaped by an envelope and an optional low-pass sweep.
struct Tone {
    Shape shape = Shape::Sine;
    double freq = 440;
    double freqEnd = 0;   // 0: no glide
    double glide = 0;     // seconds; 0 with freqEnd: over the whole length
    double length = 0.2;  // held time; the release comes after it
    Adsr env;
    double gain = 1;
    double pulseWidth = 0.5;  // squares
    double vibratoHz = 0, vibratoSemitones = 0;
    int unison = 1;  // detuned copies (saws, pads)
    double detuneCents = 0;
    double cutoff = 0;     // 0: no filter
    double cutoffEnd = 0;  // 0: constant
    double resonance = 0.7;
    std::uint32_t seed = 1;  // noise
};

// Adds `tone` into `out` starting at `start` seconds, growing `out` as needed.
void AddTone(Samples& out, double start, const Tone& tone);

// Note name ("C4", "F#3", "Bb5") to Hz; throws std::invalid_argument on a bad name.
double NoteHz(const char* name);
double SemitonesUp(double hz, double semitones);

// Effects that work on whole takes.
void LowPass(Samples& s, double cutoffHz, double q = 0.7);
void HighPass(Samples& s, double cutoffHz, double q = 0.7);
void Echo(Samples& s, double delaySec, double feedback, double mix);
// Soft saturation that keeps small signals as they are.
void Drive(Samples& s, double amount);
// Scales to `peak` (0..1) and removes any DC; returns the scale applied.
double Normalize(Samples& s, double peak);
// Short fades at both ends so that a take starts and ends at silence.
void FadeEdges(Samples& s, double inSec, double outSec);

// A small stereo room (parallel combs into all-passes per side).
class Reverb {
public:
    Reverb(double roomSize, double damping);
    void Process(float in, float& outLeft, float& outRight);

private:
    struct Comb {
        std::vector<float> buf;
        std::size_t pos = 0;
        float store = 0;
    };
    struct AllPass {
        std::vector<float> buf;
        std::size_t pos = 0;
    };
    float RunComb(Comb& c, float in) const;
    static float RunAllPass(AllPass& a, float in);
    Comb combs_[2][4];
    AllPass allPasses_[2][2];
    float feedback_, damp_;
};

}  // namespace zq::tools::synth
