#pragma once
// The game's music: short loops written as note data (chords, a bass figure, an arpeggio, a
// melody and drum patterns, one step a sixteenth) and rendered by the synthesizer in stereo.
// A loop's tail (echoes, reverb, releases) is folded back onto its start, so it repeats without
// a seam.
#include <string>
#include <vector>

#include "Synth.h"

namespace zq::tools {

class MusicScore {
public:
    struct Song {
        std::string name;
        double bpm;
        // One entry a bar: the chord's notes, lowest first ("A3 C4 E4").
        std::vector<std::string> chords;
        // One entry a bar: the bass root ("A2").
        std::vector<std::string> bassRoots;
        // 16 steps a bar, repeated: R root, O root an octave up, F the chord's fifth, - hold, . rest.
        std::string bassFigure;
        // 16 steps a bar, repeated: 0-2 the chord's notes, 3-4 the first two an octave up, . rest.
        std::string arpeggio;
        // Space-separated steps over the whole loop: a note, - hold, . rest.
        std::string melody;
        // 16 steps a bar, repeated; the second pattern (when set) replaces it in the last bar.
        std::string kick, snare, hat, kickLastBar;
        double arpGain = 0.22, padGain = 0.16, leadGain = 0.2, bassGain = 0.5, drumGain = 0.8;
        double reverbSend = 0.25;
    };

    struct Stereo {
        synth::Samples left, right;
    };

    static std::vector<Song> Songs();
    // Throws std::invalid_argument on malformed note data.
    static Stereo Render(const Song& song);
};

}  // namespace zq::tools
