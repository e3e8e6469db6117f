#pragma once
// 16-bit PCM WAV output, mono or stereo, at the synthesizer's rate.
#include <string>

#include "Synth.h"

namespace zq::tools {

class WavFile {
public:
    // `right` empty: mono. Samples beyond -1..1 are clamped. Throws std::runtime_error when
    // the file cannot be written.
    static void Write(const std::string& path, const synth::Samples& left, const synth::Samples& right = {});
};

}  // namespace zq::tools
