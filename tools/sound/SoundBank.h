#pragma once
// Every sound effect of the game, each a recipe of synthesizer tones. Effects are mono (the game
// pans them where they happen); the names are the file stems the client loads.
#include <string>
#include <utility>
#include <vector>

#include "Synth.h"

namespace zq::tools {

class SoundBank {
public:
    struct Effect {
        std::string name;
        synth::Samples samples;
        bool loop = false;  // made to repeat without a seam
    };
    static std::vector<Effect> Build();
};

}  // namespace zq::tools
