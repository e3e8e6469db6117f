/*
 * Builds a complete WAV image in memory, a 44-byte header and then interleaved 16-bit samples, and
 * writes it in one go. The sizes in the header are computed beforehand from the frame and channel
 * counts.
 */
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace zq::tools {

namespace {
// Lowest byte first, as WAV requires: 48000 in four bytes becomes 80 BB 00 00.
void Put(std::vector<char>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// Copies exactly four characters, hence the space in "fmt ".
void Tag(std::vector<char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
}  // namespace

void WavFile::Write(const std::string& path, const synth::Samples& left, const synth::Samples& right) {
    const bool stereo = !right.empty();
    // Checked before the file is opened, so a mismatch leaves an existing file untouched.
    if (stereo && right.size() != left.size()) throw std::runtime_error(path + ": both sides need the same length");
    const std::uint32_t channels = stereo ? 2 : 1;
    const auto frames = static_cast<std::uint32_t>(left.size());
    const std::uint32_t dataBytes = frames * channels * 2;
    std::vector<char> out;
    out.reserve(44 + dataBytes);
    Tag(out, "RIFF");
    // The file size less the 8 bytes of this tag and size field.
    Put(out, 36 + dataBytes, 4);
    Tag(out, "WAVE");
    Tag(out, "fmt ");
    Put(out, 16, 4);
    Put(out, 1, 2);  // PCM
    Put(out, channels, 2);
    Put(out, synth::RATE, 4);
    Put(out, synth::RATE * channels * 2, 4);
    Put(out, channels * 2, 2);
    Put(out, 16, 2);
    Tag(out, "data");
    Put(out, dataBytes, 4);
    auto sample = [&out](float x) {
        const long v = std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
        // The mask drops the sign extension, so -1 is stored as 0xffff.
        Put(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(v)) & 0xffffu, 2);
    };
    for (std::uint32_t i = 0; i < frames; ++i) {
        sample(left[i]);
        if (stereo) sample(right[i]);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file.write(out.data(), static_cast<std::streamsize>(out.size()))) throw std::runtime_error("cannot write " + path);
}

}  // namespace zq::tools
