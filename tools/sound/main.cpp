// zelquin-sound-gen: synthesizes every sound effect and music loop of the game into WAV files.
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "MusicScore.h"
#include "SoundBank.h"
#include "WavFile.h"

int main(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << "Usage: zelquin-sound-gen --out DIR\n"
                         "Writes DIR/sounds/<name>.wav: every sound effect (mono) and music loop (stereo),\n"
                         "16-bit PCM at 48 kHz. The output is the same on every run.\n";
            return 0;
        } else {
            std::cerr << "unknown argument: " << argv[i] << " (try --help)\n";
            return 2;
        }
    }
    if (out.empty()) {
        std::cerr << "missing --out DIR (try --help)\n";
        return 2;
    }
    try {
        const std::filesystem::path dir = std::filesystem::path(out) / "sounds";
        std::filesystem::create_directories(dir);
        for (const auto& effect : zq::tools::SoundBank::Build())
            zq::tools::WavFile::Write((dir / (effect.name + ".wav")).string(), effect.samples);
        for (const auto& song : zq::tools::MusicScore::Songs()) {
            const auto music = zq::tools::MusicScore::Render(song);
            zq::tools::WavFile::Write((dir / (song.name + ".wav")).string(), music.left, music.right);
        }
    } catch (const std::exception& e) {
        std::cerr << "zelquin-sound-gen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
