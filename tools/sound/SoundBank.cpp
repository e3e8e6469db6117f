/*
 * Builds the bank's sound effects as mono takes from hand-set tone recipes. Each recipe starts
 * with an empty buffer, mixes tones into it at offsets in seconds, runs whole-take effects and
 * scales the result to its own peak. Tones add up, so gains matter relative to each other. The
 * closing order counts: Drive and Echo change the level, so Normalize follows them, and FadeEdges,
 * where used, is last because removing DC can lift the ends off zero. Bell, KillBody and Stab add
 * to a buffer their caller owns, and Build collects the finished takes.
 */
#include "SoundBank.h"

#include <algorithm>
#include <cmath>

namespace zq::tools {

using synth::Adsr;
using synth::NoteHz;
using synth::Samples;
using synth::Shape;
using synth::Tone;

namespace {

// There is no sustain, so a note held for less than its decay hands the level it still has to the
// release. With Pluck(0.09, 0.04) and a 0.05 s note that level is 1 - 0.048 / 0.09, about 0.47.
Adsr Pluck(double decay, double release = 0.03) { return Adsr{0.002, decay, 0.0, release}; }

// A struck metal bar: inharmonic partials dying at different rates.
void Bell(Samples& s, double start, double hz, double length, double gain) {
    // The top ratio limits how high a bell can go: C7, about 2093 Hz, already puts it near 18.7
    // kHz, below the 24 kHz that a 48 kHz rate can carry.
    const double ratios[] = {1.0, 2.76, 5.40, 8.93};
    const double gains[] = {1.0, 0.45, 0.22, 0.1};
    for (int i = 0; i < 4; ++i) {
        Tone t;
        t.freq = hz * ratios[i];
        // A length of 0.4 gives partials of 0.4, 0.2, 0.13 and 0.1 s. The decay equals the held
        // time, so each partial has all but faded when its release starts.
        t.length = length / (1 + i);
        t.env = Adsr{0.001, t.length, 0.0, 0.05};
        t.gain = gain * gains[i];
        synth::AddTone(s, start, t);
    }
}

Samples Eat() {
    Samples s;
    Tone body;
    body.freq = 620;
    body.freqEnd = 1040;
    // The pitch arrives at 35 ms, before the 60 ms hold ends, and stays on 1040 Hz from there.
    body.glide = 0.035;
    body.length = 0.06;
    body.env = Adsr{0.002, 0.06, 0.0, 0.03};
    synth::AddTone(s, 0, body);
    // Copied once body is complete, so the overtone shares its glide and envelope and stays an
    // octave above it, from 1240 to 2080 Hz.
    Tone over = body;
    over.shape = Shape::Triangle;
    over.freq *= 2;
    over.freqEnd *= 2;
    over.gain = 0.25;
    synth::AddTone(s, 0, over);
    Tone tick;
    tick.shape = Shape::Noise;
    tick.length = 0.004;
    tick.env = Pluck(0.004, 0.002);
    tick.cutoff = 6000;
    tick.gain = 0.25;
    tick.seed = 11;
    synth::AddTone(s, 0, tick);
    synth::Normalize(s, 0.6);
    return s;
}

Samples PowerUp() {
    Samples s;
    const char* notes[] = {"C5", "E5", "G5", "C6", "E6", "G6"};
    for (int i = 0; i < 6; ++i) {
        Tone t;
        t.shape = Shape::Square;
        t.pulseWidth = 0.25;
        t.freq = NoteHz(notes[i]);
        t.length = 0.05;
        t.env = Pluck(0.09, 0.04);
        t.cutoff = 7000;
        t.gain = 0.5;
        // Starts are 45 ms apart while a note sounds for 90 ms with its release, so neighbours
        // overlap and the run has no gaps.
        synth::AddTone(s, i * 0.045, t);
        Tone sub = t;
        sub.shape = Shape::Sine;
        // Zero switches off the low pass copied from t, which a plain sine has no need of.
        sub.cutoff = 0;
        sub.gain = 0.4;
        synth::AddTone(s, i * 0.045, sub);
    }
    // Starts at 0.27 s, where a seventh note of the run would fall.
    Bell(s, 6 * 0.045, NoteHz("C7"), 0.4, 0.3);
    synth::Echo(s, 0.09, 0.35, 0.35);
    synth::Normalize(s, 0.85);
    synth::FadeEdges(s, 0.0005, 0.02);
    return s;
}

Samples HasteStart() {
    Samples s;
    Tone air;
    air.shape = Shape::Noise;
    air.length = 0.22;
    air.env = Adsr{0.04, 0.2, 0.3, 0.12};
    // The cutoff sweep spans the hold and the release, 0.34 s here and 0.35 s for the saw below,
    // so both layers brighten until they end, almost together.
    air.cutoff = 350;
    air.cutoffEnd = 6000;
    air.resonance = 2.5;
    air.seed = 21;
    synth::AddTone(s, 0, air);
    Tone rise;
    rise.shape = Shape::Saw;
    rise.freq = 110;
    // No glide time is set, so the climb takes the whole 0.25 s hold and the release stays on 330
    // Hz.
    rise.freqEnd = 330;
    rise.length = 0.25;
    rise.env = Adsr{0.02, 0.2, 0.4, 0.1};
    rise.cutoff = 800;
    rise.cutoffEnd = 3000;
    rise.unison = 3;
    rise.detuneCents = 14;
    rise.gain = 0.5;
    synth::AddTone(s, 0, rise);
    synth::Normalize(s, 0.8);
    return s;
}

// Repeats seamlessly: the last part is cross-faded into the first.
Samples HasteLoop() {
    // Both tones run for loop + fade, 2.0 s. The first 1.6 s are kept and the rest is only
    // material for the cross-fade.
    const double loop = 1.6, fade = 0.4;
    Samples s;
    Tone air;
    air.shape = Shape::Noise;
    air.length = loop + fade;
    // Full level from the first sample to the last: an attack or a release here would be heard as
    // a dip at every repeat.
    air.env = Adsr{0.0, 0.0, 1.0, 0.0};
    air.cutoff = 1400;
    air.resonance = 1.2;
    air.seed = 31;
    air.gain = 0.6;
    synth::AddTone(s, 0, air);
    Tone drone;
    drone.shape = Shape::Saw;
    drone.freq = NoteHz("A2");
    drone.length = loop + fade;
    drone.env = Adsr{0.0, 0.0, 1.0, 0.0};
    drone.unison = 3;
    drone.detuneCents = 10;
    // The count must stay whole if the loop length or this rate changes, so that the vibrato's
    // sine is at the same phase in the two parts that are blended.
    drone.vibratoHz = 5;  // 8 periods in the loop
    drone.vibratoSemitones = 0.15;
    drone.cutoff = 700;
    drone.gain = 0.5;
    synth::AddTone(s, 0, drone);
    const auto n = static_cast<std::size_t>(loop * synth::RATE);
    const auto f = static_cast<std::size_t>(fade * synth::RATE);
    s.resize(n + f);
    // At i = 0 the weight w is 0, so the first sample becomes s[n], the natural successor of s[n -
    // 1], which ends the loop. Near i = f the weight is almost 1 and the take runs on into the
    // untouched s[f]. The fade must not be longer than the loop, or the blend would read samples
    // it has already changed.
    for (std::size_t i = 0; i < f; ++i) {
        const float w = static_cast<float>(i) / static_cast<float>(f);
        s[i] = s[i] * w + s[n + i] * (1.0f - w);
    }
    // Cut only after the blend has read the extra part. No FadeEdges follows, because it would put
    // a short silence into each repeat.
    s.resize(n);
    synth::Normalize(s, 0.5);
    return s;
}

// The hit shared by Kill and Headshot: a falling square, a low sine thump and a noise burst, all
// starting at 0. Saturation and final level are left to the caller, so a change here alters both
// effects.
void KillBody(Samples& s) {
    Tone zap;
    zap.shape = Shape::Square;
    zap.freq = 1400;
    zap.freqEnd = 170;
    // Longer than the 0.16 s hold, so the pitch is still falling when the release begins and
    // reaches 170 Hz 20 ms into it.
    zap.glide = 0.18;
    zap.length = 0.16;
    zap.env = Adsr{0.001, 0.18, 0.2, 0.08};
    zap.cutoff = 6000;
    zap.cutoffEnd = 700;
    zap.gain = 0.45;
    synth::AddTone(s, 0, zap);
    Tone thump;
    thump.freq = 160;
    thump.freqEnd = 42;
    thump.glide = 0.14;
    thump.length = 0.2;
    thump.env = Adsr{0.001, 0.22, 0.0, 0.06};
    thump.gain = 0.9;
    synth::AddTone(s, 0, thump);
    Tone burst;
    burst.shape = Shape::Noise;
    burst.length = 0.07;
    burst.env = Pluck(0.08, 0.04);
    burst.cutoff = 5000;
    burst.cutoffEnd = 600;
    burst.gain = 0.5;
    burst.seed = 41;
    synth::AddTone(s, 0, burst);
}

Samples Kill() {
    Samples s;
    KillBody(s);
    // How hard this squeezes depends on the level going in, so changing a layer's gain in KillBody
    // changes the tone colour too, not just the balance.
    synth::Drive(s, 1.6);
    synth::Normalize(s, 0.89);
    synth::FadeEdges(s, 0.0005, 0.02);
    return s;
}

Samples Headshot() {
    Samples s;
    KillBody(s);
    Bell(s, 0.05, NoteHz("E6"), 0.7, 0.35);
    Bell(s, 0.16, NoteHz("B6"), 0.6, 0.25);
    // Driven before the echo, so the repeats are copies of the saturated hit and are not squeezed
    // together with it.
    synth::Drive(s, 1.4);
    synth::Echo(s, 0.12, 0.3, 0.3);
    synth::Normalize(s, 0.89);
    synth::FadeEdges(s, 0.0005, 0.03);
    return s;
}

Samples Death() {
    Samples s;
    Tone fall;
    fall.shape = Shape::Saw;
    fall.freq = 440;
    fall.freqEnd = 55;
    // With no glide time the three-octave fall fills the 0.9 s hold, while the filter keeps
    // closing through the release, 1.25 s in all.
    fall.length = 0.9;
    fall.env = Adsr{0.005, 0.3, 0.7, 0.35};
    fall.unison = 3;
    fall.detuneCents = 18;
    fall.vibratoHz = 7;
    fall.vibratoSemitones = 0.8;
    fall.cutoff = 3200;
    fall.cutoffEnd = 250;
    fall.resonance = 1.6;
    fall.gain = 0.6;
    synth::AddTone(s, 0, fall);
    Tone crash;
    crash.shape = Shape::Noise;
    crash.length = 0.3;
    // The decay outlasts the 0.3 s hold, so the release takes over from about a quarter of full
    // level.
    crash.env = Adsr{0.001, 0.4, 0.0, 0.2};
    crash.cutoff = 2500;
    crash.cutoffEnd = 200;
    crash.gain = 0.5;
    crash.seed = 51;
    synth::AddTone(s, 0, crash);
    Tone boom;
    boom.freq = 90;
    boom.freqEnd = 28;
    boom.length = 0.5;
    boom.env = Adsr{0.002, 0.5, 0.0, 0.2};
    boom.gain = 0.8;
    synth::AddTone(s, 0, boom);
    synth::Drive(s, 1.3);
    synth::Normalize(s, 0.89);
    synth::FadeEdges(s, 0.0005, 0.05);
    return s;
}

// Built like KillBody but lighter: two layers, no Drive and a peak of 0.75 against the 0.89 of
// Kill.
Samples WormDeath() {
    Samples s;
    Tone pop;
    pop.shape = Shape::Noise;
    pop.length = 0.08;
    pop.env = Pluck(0.12, 0.05);
    pop.cutoff = 2000;
    pop.cutoffEnd = 300;
    pop.gain = 0.6;
    pop.seed = 61;
    synth::AddTone(s, 0, pop);
    Tone body;
    body.shape = Shape::Triangle;
    body.freq = 300;
    body.freqEnd = 70;
    body.length = 0.16;
    body.env = Adsr{0.001, 0.18, 0.0, 0.05};
    body.gain = 0.8;
    synth::AddTone(s, 0, body);
    synth::Normalize(s, 0.75);
    synth::FadeEdges(s, 0.0005, 0.02);
    return s;
}

// Chord of detuned saws through a low pass, with a square lead on top.
void Stab(Samples& s, double start, std::initializer_list<const char*> notes, double length, double gain) {
    // The gain applies to each note, so more notes make a louder chord. Only the chord is added
    // here; LevelUp adds its own lead. The release makes it sound 0.35 s longer than the given
    // length.
    for (const char* n : notes) {
        Tone t;
        t.shape = Shape::Saw;
        t.freq = NoteHz(n);
        t.length = length;
        t.env = Adsr{0.005, 0.25, 0.55, 0.35};
        t.unison = 3;
        t.detuneCents = 12;
        t.cutoff = 4200;
        t.cutoffEnd = 1500;
        t.gain = gain;
        synth::AddTone(s, start, t);
    }
}

Samples LevelUp() {
    Samples s;
    const char* run[] = {"C5", "E5", "G5"};
    for (int i = 0; i < 3; ++i) {
        Tone t;
        t.shape = Shape::Square;
        t.freq = NoteHz(run[i]);
        t.length = 0.08;
        t.env = Pluck(0.12, 0.04);
        t.cutoff = 6000;
        t.gain = 0.45;
        synth::AddTone(s, i * 0.09, t);
    }
    Stab(s, 0.3, {"C4", "G4", "C5", "E5", "G5"}, 0.45, 0.22);
    Tone lead;
    lead.shape = Shape::Square;
    lead.pulseWidth = 0.35;
    lead.freq = NoteHz("C6");
    lead.length = 0.45;
    // Hold and release match those of the chord from Stab, so the two end together at 1.1 s.
    lead.env = Adsr{0.005, 0.2, 0.6, 0.35};
    lead.vibratoHz = 6;
    lead.vibratoSemitones = 0.3;
    lead.cutoff = 5000;
    lead.gain = 0.3;
    synth::AddTone(s, 0.3, lead);
    Bell(s, 0.3, NoteHz("G6"), 0.8, 0.25);
    synth::Echo(s, 0.11, 0.3, 0.25);
    synth::Normalize(s, 0.89);
    synth::FadeEdges(s, 0.0005, 0.05);
    return s;
}

Samples Coins() {
    Samples s;
    // Two strikes of the same pair of notes, the second 0.14 s later and quieter.
    for (int k = 0; k < 2; ++k) {
        const double at = k * 0.14;
        const double gain = k == 0 ? 0.6 : 0.35;
        Tone first;
        first.shape = Shape::Square;
        first.freq = NoteHz("B5");
        first.length = 0.06;
        first.env = Adsr{0.001, 0.06, 0.8, 0.005};
        first.cutoff = 8000;
        first.gain = gain;
        synth::AddTone(s, at, first);
        // The copy keeps the shape, filter and gain of this strike. It starts 65 ms in, exactly
        // when the first note's hold and release are over, so the pitch steps up without overlap.
        Tone second = first;
        second.freq = NoteHz("E6");
        second.length = 0.05;
        second.env = Adsr{0.001, 0.3, 0.0, 0.05};
        synth::AddTone(s, at + 0.065, second);
    }
    synth::Echo(s, 0.07, 0.25, 0.2);
    synth::Normalize(s, 0.8);
    synth::FadeEdges(s, 0.0005, 0.03);
    return s;
}

Samples Click() {
    Samples s;
    Tone t;
    t.freq = 2300;
    t.freqEnd = 1300;
    t.glide = 0.015;
    t.length = 0.012;
    t.env = Pluck(0.02, 0.01);
    synth::AddTone(s, 0, t);
    Tone n;
    n.shape = Shape::Noise;
    n.length = 0.003;
    n.env = Pluck(0.004, 0.002);
    n.cutoff = 8000;
    n.gain = 0.3;
    n.seed = 71;
    synth::AddTone(s, 0, n);
    // The tones last about 22 ms; silence pads the take to 2160 samples. This comes before
    // Normalize so that its mean is taken over the final length.
    s.resize(static_cast<std::size_t>(0.045 * synth::RATE), 0.0f);
    synth::Normalize(s, 0.5);
    synth::FadeEdges(s, 0.0003, 0.005);
    return s;
}

Samples Error() {
    Samples s;
    const char* notes[] = {"E3", "C3"};
    for (int i = 0; i < 2; ++i) {
        Tone t;
        t.shape = Shape::Square;
        t.freq = NoteHz(notes[i]);
        // The first note sounds until 0.12 s with its release, 20 ms into the longer second one.
        t.length = i == 0 ? 0.07 : 0.14;
        t.env = Adsr{0.003, 0.1, 0.6, 0.05};
        t.cutoff = 1400;
        t.gain = 0.6;
        synth::AddTone(s, i * 0.1, t);
    }
    synth::Normalize(s, 0.6);
    synth::FadeEdges(s, 0.0005, 0.01);
    return s;
}

Samples Swipe() {
    Samples s;
    Tone air;
    air.shape = Shape::Noise;
    air.length = 0.1;
    air.env = Adsr{0.04, 0.08, 0.3, 0.06};
    air.cutoff = 700;
    air.cutoffEnd = 3500;
    air.resonance = 2.0;
    air.seed = 81;
    synth::AddTone(s, 0, air);
    // The lowest peak in the bank, which keeps this noise behind the other effects.
    synth::Normalize(s, 0.4);
    synth::FadeEdges(s, 0.002, 0.02);
    return s;
}

Samples Toaster() {
    Samples s;
    const char* notes[] = {"G5", "D6"};
    for (int i = 0; i < 2; ++i) {
        Tone t;
        t.shape = Shape::Triangle;
        t.freq = NoteHz(notes[i]);
        t.length = 0.04;
        // The 40 ms hold stops this slow decay at about 0.81, so the 50 ms release does most of
        // the fading and the echo carries the rest.
        t.env = Pluck(0.2, 0.05);
        t.gain = 0.6;
        synth::AddTone(s, i * 0.07, t);
        Tone shine = t;
        shine.shape = Shape::Sine;
        shine.freq *= 2;
        shine.gain = 0.2;
        synth::AddTone(s, i * 0.07, shine);
    }
    synth::Echo(s, 0.1, 0.25, 0.25);
    synth::Normalize(s, 0.6);
    synth::FadeEdges(s, 0.0005, 0.03);
    return s;
}

Samples RoundStart() {
    Samples s;
    Tone sweep;
    sweep.shape = Shape::Saw;
    sweep.freq = 220;
    sweep.freqEnd = 880;
    sweep.length = 0.32;
    // With its release the sweep ends at 0.36 s, 20 ms past the hit at 0.34 s, so no gap opens
    // before it. The chord, kick and bell share that start and have to move together.
    sweep.env = Adsr{0.05, 0.3, 0.8, 0.04};
    sweep.unison = 3;
    sweep.detuneCents = 15;
    sweep.cutoff = 500;
    sweep.cutoffEnd = 6000;
    sweep.gain = 0.35;
    synth::AddTone(s, 0, sweep);
    Stab(s, 0.34, {"A3", "E4", "A4", "C#5", "E5"}, 0.25, 0.22);
    Tone kick;
    kick.freq = 150;
    kick.freqEnd = 40;
    kick.glide = 0.1;
    kick.length = 0.2;
    kick.env = Adsr{0.001, 0.25, 0.0, 0.05};
    kick.gain = 0.9;
    synth::AddTone(s, 0.34, kick);
    Bell(s, 0.34, NoteHz("A6"), 0.6, 0.2);
    synth::Echo(s, 0.13, 0.3, 0.25);
    synth::Normalize(s, 0.89);
    synth::FadeEdges(s, 0.002, 0.05);
    return s;
}

Samples Result() {
    Samples s;
    const char* run[] = {"G4", "C5", "E5", "G5"};
    for (int i = 0; i < 4; ++i) {
        Tone t;
        t.shape = Shape::Square;
        t.pulseWidth = 0.3;
        t.freq = NoteHz(run[i]);
        t.length = 0.1;
        t.env = Pluck(0.15, 0.05);
        t.cutoff = 5000;
        t.gain = 0.4;
        synth::AddTone(s, i * 0.12, t);
    }
    // Rings until 1.1 s and so overlaps the final chord, which enters at 0.8 s. That chord and its
    // bell both end at 1.75 s, before the echo adds its tail.
    Stab(s, 0.5, {"F3", "C4", "F4", "A4", "C5"}, 0.25, 0.2);
    Stab(s, 0.8, {"C4", "G4", "C5", "E5", "G5"}, 0.6, 0.22);
    Bell(s, 0.8, NoteHz("C7"), 0.9, 0.22);
    synth::Echo(s, 0.15, 0.3, 0.25);
    synth::Normalize(s, 0.89);
    synth::FadeEdges(s, 0.002, 0.08);
    return s;
}

}  // namespace

// Renders the effects one after another and returns them all in memory. The program's main turns
// each name into a file name in the folder that also takes the songs, so a name used twice would
// overwrite the earlier file.
std::vector<SoundBank::Effect> SoundBank::Build() {
    std::vector<Effect> all;
    all.push_back({"eat", Eat()});
    all.push_back({"powerup", PowerUp()});
    all.push_back({"haste_start", HasteStart()});
    // The one entry flagged as a loop, matching the cross-fade in HasteLoop.
    all.push_back({"haste_loop", HasteLoop(), true});
    all.push_back({"kill", Kill()});
    all.push_back({"headshot", Headshot()});
    all.push_back({"death", Death()});
    all.push_back({"worm_death", WormDeath()});
    all.push_back({"level_up", LevelUp()});
    all.push_back({"coins", Coins()});
    all.push_back({"click", Click()});
    all.push_back({"error", Error()});
    all.push_back({"swipe", Swipe()});
    all.push_back({"toaster", Toaster()});
    all.push_back({"round_start", RoundStart()});
    all.push_back({"result", Result()});
    return all;
}

}  // namespace zq::tools
