/*
 * Keeps two songs as text patterns and renders a song into a stereo loop. Songs supplies the data,
 * and Render checks it, places notes on one mono track per instrument, then mixes, adds reverb and
 * levels the result. Time is counted in sixteenth-note steps, 16 to a bar, and the number of
 * chords sets the number of bars. Render works past the loop's end so that notes can ring out, and
 * later adds that part to the beginning, so the steps after the mix depend on their order.
 */
#include "MusicScore.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace zq::tools {

using synth::Adsr;
using synth::NoteHz;
using synth::Samples;
using synth::Shape;
using synth::Tone;

// The entries of chords and bassRoots and the rows of melody line up bar by bar, so adding a bar
// means extending all three. The menu song sets no bassGain and keeps the default of Song.
std::vector<MusicScore::Song> MusicScore::Songs() {
    std::vector<Song> songs;

    Song menu;
    menu.name = "music_menu";
    menu.bpm = 96;
    menu.chords = {"A3 C4 E4", "F3 A3 C4", "C4 E4 G4", "G3 B3 D4", "A3 C4 E4", "F3 A3 C4", "C4 E4 G4", "E3 G#3 B3"};
    menu.bassRoots = {"A2", "F2", "C3", "G2", "A2", "F2", "C3", "E2"};
    // R is the root, O its octave and F its fifth; a dash holds the note before it and other
    // characters are silent. The first R here lasts six steps.
    menu.bassFigure = "R-----R-O-R-F---";
    // Digits 0 to 2 pick a chord note, 3 and 4 the first two notes an octave higher. Dots are
    // rests.
    menu.arpeggio = "0.1.2.3.4.3.2.1.";
    // One token a step and one row a bar, with a dash for a hold and a dot for a rest. The space
    // ending a row keeps its last token apart from the next row's first when the literals are
    // joined. The tune enters with a pickup on the last four steps of bar four.
    menu.melody =
        ". . . . . . . . . . . . . . . . "
        ". . . . . . . . . . . . . . . . "
        ". . . . . . . . . . . . . . . . "
        ". . . . . . . . . . . . B4 - D5 - "
        "E5 - - - . . C5 - D5 - E5 - - - . . "
        "F5 - - - E5 - C5 - - - A4 - - - . . "
        "G4 - - - C5 - E5 - G5 - - - E5 - - - "
        "D5 - - - B4 - - - G#4 - - - B4 - - - ";
    menu.kick = "x.......x.......";
    menu.snare = "....x.......x...";
    menu.hat = "..x...x...x...x.";
    menu.kickLastBar = "x.......x...x...";
    menu.arpGain = 0.2;
    menu.padGain = 0.14;
    menu.leadGain = 0.17;
    menu.drumGain = 0.55;
    menu.reverbSend = 0.35;
    songs.push_back(menu);

    Song round;
    round.name = "music_round";
    round.bpm = 124;
    round.chords = {"E3 G3 B3", "C3 E3 G3", "G3 B3 D4", "D3 F#3 A3", "E3 G3 B3", "C3 E3 G3", "D3 F#3 A3", "B2 D#3 F#3"};
    round.bassRoots = {"E2", "C2", "G2", "D2", "E2", "C2", "D2", "B1"};
    round.bassFigure = "R.ROR.ROR.ROR.RO";
    round.arpeggio = "0.2.1.3.0.2.1.4.";
    round.melody =
        "B4 - . B4 D5 - E5 - . . G5 - F#5 - E5 - "
        "E5 - - - D5 - . . C5 - B4 - G4 - - - "
        "B4 - . B4 D5 - G5 - . . B5 - A5 - G5 - "
        "F#5 - - - E5 - D5 - - - A4 - - - . . "
        "E5 - . E5 G5 - B5 - . . A5 - G5 - E5 - "
        "G5 - - - E5 - . . C5 - E5 - G5 - - - "
        "F#5 - - - A5 - F#5 - D5 - - - F#5 - A5 - "
        "B5 - - - - - - - A5 - F#5 - D#5 - B4 - ";
    round.kick = "x...x...x...x...";
    round.snare = "....x.......x...";
    // An x is a short closed hat and an o a longer open one.
    round.hat = "x.x.x.x.x.x.x.xo";
    round.kickLastBar = "x...x...x...x.x.";
    round.arpGain = 0.16;
    round.padGain = 0.12;
    round.leadGain = 0.2;
    round.bassGain = 0.55;
    round.drumGain = 0.8;
    round.reverbSend = 0.2;
    songs.push_back(round);
    return songs;
}

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// How many steps a note starting at `i` lasts: itself and the holds after it.
int HeldSteps(const std::string& steps, std::size_t i) {
    // Bass figures cover one bar, so a hold counted here stops at the bar line.
    int n = 1;
    while (i + n < steps.size() && steps[i + n] == '-') ++n;
    return n;
}

// Adds to what both sides already hold, so tracks can be mixed one after another. Pan 0 gives each
// side 0.707 of the gain; -0.35 gives about 0.87 left and 0.49 right.
void Pan(Samples& left, Samples& right, const Samples& track, double gain, double pan) {
    // Constant power: -1 left, +1 right.
    const double angle = (pan + 1.0) * synth::PI / 4.0;
    const auto gl = static_cast<float>(gain * std::cos(angle)), gr = static_cast<float>(gain * std::sin(angle));
    for (std::size_t i = 0; i < track.size() && i < left.size(); ++i) {
        left[i] += track[i] * gl;
        right[i] += track[i] * gr;
    }
}

}  // namespace

MusicScore::Stereo MusicScore::Render(const Song& song) {
    const std::size_t bars = song.chords.size();
    if (bars == 0 || song.bassRoots.size() != bars)
        throw std::invalid_argument(song.name + ": one chord and one bass root a bar");
    for (const std::string* p : {&song.bassFigure, &song.arpeggio, &song.kick, &song.snare, &song.hat})
        if (p->size() != 16) throw std::invalid_argument(song.name + ": bar patterns have 16 steps");
    // At 96 bpm a step is 60 / 96 / 4 = 0.15625 s, so the menu's 128 steps last 20 s. Only the
    // whole length is rounded to frames, which keeps rounding errors from adding up step by step.
    const double step = 60.0 / song.bpm / 4.0;
    const std::size_t steps = bars * 16;
    const auto loopFrames = static_cast<std::size_t>(std::lround(static_cast<double>(steps) * step * synth::RATE));
    // Three more seconds give releases, echoes and reverb room to fade after the last step.
    const double tail = 3.0;
    const std::size_t total = loopFrames + static_cast<std::size_t>(tail * synth::RATE);

    // Separate tracks let the filters, echo, panning and reverb send differ by instrument.
    Samples bass(total), pad(total), arp(total), lead(total), kick(total), snare(total), hat(total);
    for (std::size_t bar = 0; bar < bars; ++bar) {
        const std::vector<std::string> chord = Words(song.chords[bar]);
        if (chord.size() < 3) throw std::invalid_argument(song.name + ": chords have three notes");
        const double barStart = static_cast<double>(bar * 16) * step;
        // Pad: the chord held through the bar.
        for (const std::string& n : chord) {
            Tone t;
            t.shape = Shape::Saw;
            t.freq = NoteHz(n.c_str());
            t.length = 16 * step;
            // The tone is held for the full bar, so its release overlaps the next chord and hides
            // the change.
            t.env = Adsr{0.35, 0.6, 0.75, 0.6};
            t.unison = 5;
            t.detuneCents = 16;
            t.cutoff = 1600;
            t.gain = 1.0;
            synth::AddTone(pad, barStart, t);
        }
        // Bass.
        const double root = NoteHz(song.bassRoots[bar].c_str());
        // Seven semitones up is a factor of about 1.498, so a 110 Hz root gives about 165 Hz.
        const double fifth = root * std::pow(2.0, 7.0 / 12.0);
        for (std::size_t i = 0; i < 16; ++i) {
            const char c = song.bassFigure[i];
            if (c != 'R' && c != 'O' && c != 'F') continue;
            Tone t;
            t.shape = Shape::Saw;
            t.freq = c == 'R' ? root : c == 'O' ? root * 2 : fifth;
            // Sounding for 90 percent of the held time leaves a small gap before the next note.
            t.length = HeldSteps(song.bassFigure, i) * step * 0.9;
            t.env = Adsr{0.004, 0.18, 0.55, 0.04};
            t.unison = 2;
            t.detuneCents = 6;
            t.cutoff = 1100;
            t.cutoffEnd = 350;
            t.resonance = 1.1;
            synth::AddTone(bass, barStart + static_cast<double>(i) * step, t);
            // A sine layer at the same pitch and length, copied after the tone is set up so that
            // it follows any change to the timing or envelope.
            Tone sub = t;
            sub.shape = Shape::Sine;
            sub.unison = 1;
            sub.cutoff = 0;
            sub.gain = 0.7;
            synth::AddTone(bass, barStart + static_cast<double>(i) * step, sub);
        }
        // Arpeggio.
        for (std::size_t i = 0; i < 16; ++i) {
            const char c = song.arpeggio[i];
            if (c < '0' || c > '4') continue;
            const int k = c - '0';
            // With the chord A3 C4 E4, digit 4 picks note 4 % 3 = 1, C4, and doubles it to C5. The
            // whole line is doubled once more below, so C6 sounds.
            double hz = NoteHz(chord[static_cast<std::size_t>(k % 3)].c_str());
            if (k >= 3) hz *= 2;
            Tone t;
            t.shape = Shape::Square;
            t.pulseWidth = 0.3;
            t.freq = hz * 2;
            t.length = step * 0.6;
            t.env = Adsr{0.002, 0.2, 0.0, 0.06};
            t.cutoff = 3800;
            t.cutoffEnd = 1200;
            synth::AddTone(arp, barStart + static_cast<double>(i) * step, t);
        }
        // Drums.
        const std::string& kicks = bar + 1 == bars && !song.kickLastBar.empty() ? song.kickLastBar : song.kick;
        for (std::size_t i = 0; i < 16; ++i) {
            const double at = barStart + static_cast<double>(i) * step;
            if (kicks[i] == 'x') {
                Tone t;
                t.freq = 150;
                t.freqEnd = 45;
                t.glide = 0.07;
                t.length = 0.12;
                t.env = Adsr{0.001, 0.3, 0.0, 0.05};
                synth::AddTone(kick, at, t);
                Tone click;
                click.shape = Shape::Noise;
                click.length = 0.002;
                click.env = Adsr{0.0005, 0.003, 0.0, 0.002};
                click.cutoff = 4000;
                click.gain = 0.3;
                // The seed depends on the step alone, so the click repeats from bar to bar. Snare
                // and hat seeds include the bar, which varies their noise. All are fixed numbers,
                // which keeps renders repeatable.
                click.seed = static_cast<std::uint32_t>(100 + i);
                synth::AddTone(kick, at, click);
            }
            if (song.snare[i] == 'x') {
                Tone n;
                n.shape = Shape::Noise;
                n.length = 0.08;
                n.env = Adsr{0.001, 0.16, 0.0, 0.06};
                n.cutoff = 7000;
                n.gain = 0.6;
                n.seed = static_cast<std::uint32_t>(200 + bar * 16 + i);
                synth::AddTone(snare, at, n);
                Tone body;
                body.shape = Shape::Triangle;
                body.freq = 220;
                body.freqEnd = 170;
                body.length = 0.05;
                body.env = Adsr{0.001, 0.08, 0.0, 0.03};
                body.gain = 0.5;
                synth::AddTone(snare, at, body);
            }
            if (song.hat[i] == 'x' || song.hat[i] == 'o') {
                const bool open = song.hat[i] == 'o';
                Tone n;
                n.shape = Shape::Noise;
                n.length = open ? 0.08 : 0.01;
                n.env = Adsr{0.001, open ? 0.15 : 0.04, 0.0, 0.03};
                // Steps 2, 6, 10 and 14, halfway between beats, are louder. Every menu hat falls
                // there, while the round's hats alternate between soft and loud until the closing
                // open one.
                n.gain = (i % 4 == 2) ? 0.6 : 0.4;
                n.seed = static_cast<std::uint32_t>(500 + bar * 16 + i);
                synth::AddTone(hat, at, n);
            }
        }
    }
    synth::HighPass(hat, 7000);
    synth::HighPass(pad, 120);

    // Melody.
    std::vector<std::string> tokens = Words(song.melody);
    // A missing or extra token would shift all later notes against the chords, so the count must
    // match exactly.
    if (tokens.size() != steps) {
        throw std::invalid_argument(song.name + ": the melody has " + std::to_string(tokens.size()) + " steps, not " +
                                    std::to_string(steps));
    }
    for (std::size_t i = 0; i < steps; ++i) {
        // Holds were already counted by the note they follow; a dash after a rest stays silent.
        if (tokens[i] == "-" || tokens[i] == ".") continue;
        // The count runs over the whole song, so a melody note can be held across a bar line,
        // unlike a bass note.
        std::size_t held = 1;
        while (i + held < steps && tokens[i + held] == "-") ++held;
        Tone t;
        t.shape = Shape::Square;
        t.pulseWidth = 0.45;
        t.freq = NoteHz(tokens[i].c_str());
        t.length = static_cast<double>(held) * step * 0.92;
        t.env = Adsr{0.01, 0.12, 0.7, 0.12};
        t.vibratoHz = 5.5;
        t.vibratoSemitones = 0.2;
        t.cutoff = 4200;
        synth::AddTone(lead, static_cast<double>(i) * step, t);
        Tone soft = t;
        soft.shape = Shape::Triangle;
        soft.cutoff = 0;
        soft.gain = 0.6;
        synth::AddTone(lead, static_cast<double>(i) * step, soft);
    }
    // A dotted-eighth echo on the melody.
    synth::Echo(lead, step * 3, 0.3, 0.3);

    Stereo out{Samples(total, 0.0f), Samples(total, 0.0f)};
    Pan(out.left, out.right, bass, song.bassGain, 0.0);
    Pan(out.left, out.right, pad, song.padGain, 0.0);
    Pan(out.left, out.right, arp, song.arpGain, -0.35);
    Pan(out.left, out.right, lead, song.leadGain, 0.2);
    Pan(out.left, out.right, kick, song.drumGain, 0.0);
    Pan(out.left, out.right, snare, song.drumGain * 0.45, 0.05);
    Pan(out.left, out.right, hat, song.drumGain * 0.35, 0.3);
    synth::Reverb room(0.6, 0.4);
    // Pad, arpeggio and melody feed the reverb at their mix gains and the snare at a fixed 0.3,
    // while bass, kick and hat stay dry. The loop covers the extra seconds too, so the reverb's
    // tail is there to be folded.
    for (std::size_t i = 0; i < total; ++i) {
        const float send = static_cast<float>(song.reverbSend) *
                           (pad[i] * static_cast<float>(song.padGain) + arp[i] * static_cast<float>(song.arpGain) +
                            lead[i] * static_cast<float>(song.leadGain) + snare[i] * 0.3f);
        float l = 0, r = 0;
        room.Process(send, l, r);
        out.left[i] += l;
        out.right[i] += r;
    }

    // Fold everything past the loop's end onto its start.
    for (std::size_t i = loopFrames; i < total; ++i) {
        out.left[i % loopFrames] += out.left[i];
        out.right[i % loopFrames] += out.right[i];
    }
    out.left.resize(loopFrames);
    out.right.resize(loopFrames);

    // No DC, a common peak for both sides.
    float top = 0;
    // The mean is removed per side, but the peak is shared, so the later scaling keeps the stereo
    // balance. Measuring after the fold matters because folding can raise the peak.
    for (Samples* side : {&out.left, &out.right}) {
        double mean = 0;
        for (float x : *side) mean += x;
        mean /= static_cast<double>(side->size());
        for (float& x : *side) {
            x = static_cast<float>(x - mean);
            top = std::max(top, std::abs(x));
        }
    }
    // A silent song skips the scaling, which would divide by zero. Otherwise the loudest sample
    // lands at 0.8: a peak of 1.6 gives a factor of 0.5.
    if (top > 0) {
        const float k = 0.8f / top;
        for (Samples* side : {&out.left, &out.right})
            for (float& x : *side) x *= k;
    }
    return out;
}

}  // namespace zq::tools
