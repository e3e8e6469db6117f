// zelquin-sound-gen: synthesizes every sound effect and music loop of the game into WAV files.
#include <exception>
#include <filesystem>
#include <string>

#include "MusicScore.h"
#include "SoundBank.h"
#include "WavFile.h"
#include "runtime/ConfigParser.h"

// Reads the output folder from the command line, then synthesizes the effects and the songs and
// writes each to its own WAV file. An exception ends the run through parser.Failure, and files
// written before it stay in place.
int main(int argc, char** argv) {
    std::string out;
    zq::ConfigParser parser("zelquin-sound-gen",
                            "Writes OUT/sounds/<name>.wav: every sound effect (mono) and music loop (stereo), 16-bit "
                            "PCM at 48 kHz, made by the synthesizer from recipes and note data. The output is the same "
                            "on every run.");
    parser.SetVersion(zq::ConfigParser::VersionLine("zelquin-sound-gen", ZQ_VERSION, ZQ_REVISION_CODE));
    parser.AddString("out", out, "Folder to write into (required)", zq::ConfigParser::Options{.cliOnly = true});
    const auto parsed = parser.Parse(argc, argv);
    if (parsed.action == zq::ConfigParser::Result::Action::Exit) return parser.Finish(parsed);
    if (out.empty()) return parser.UsageError("missing --out DIR");
    try {
        const std::filesystem::path dir = std::filesystem::path(out) / "sounds";
        // Also creates missing parents, and an existing folder is no error.
        std::filesystem::create_directories(dir);
        // All effects are rendered before the first is written. No right side is passed, which
        // makes the files mono.
        for (const auto& effect : zq::tools::SoundBank::Build())
            zq::tools::WavFile::Write((dir / (effect.name + ".wav")).string(), effect.samples);
        // Songs are rendered and written in turn, so only one rendered song is held at a time.
        for (const auto& song : zq::tools::MusicScore::Songs()) {
            const auto music = zq::tools::MusicScore::Render(song);
            zq::tools::WavFile::Write((dir / (song.name + ".wav")).string(), music.left, music.right);
        }
    } catch (const std::exception& e) {
        return parser.Failure(e.what());
    }
    return 0;
}
