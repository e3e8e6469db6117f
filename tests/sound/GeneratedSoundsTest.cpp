// The generated sounds as the build made them: lengths, levels and loops within bounds, and the
// generator writing the very same bytes again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

const fs::path SOUNDS = fs::path(ZQ_GENERATED_DIR) / "sounds";

// A file that cannot be opened yields an empty vector rather than an error, so callers notice a
// missing sound by its size or by a failed comparison.
std::vector<char> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Default values mean the file could not be read as expected: zero channels, zero rate and no
// samples.
struct Wav {
    int channels = 0, rate = 0;
    std::vector<float> samples;  // interleaved
    // The sample count covers both sides of a stereo take, hence the division by channels: 192000
    // samples, 2 channels at 48000 give 2 seconds.
    double Seconds() const { return static_cast<double>(samples.size()) / channels / rate; }
};

// 16-bit PCM as the generator writes it (RIFF, "fmt " of 16 bytes, "data").
Wav Read(const fs::path& p) {
    const std::vector<char> b = Bytes(p);
    // Assembles four bytes little-endian, highest first, whatever the host's byte order. The cast
    // to unsigned char stops a byte above 127 from sign-extending over the others. There is no
    // bounds check here, so the size test below has to come first.
    auto u32 = [&b](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
        return v;
    };
    Wav w;
    // The length check short-circuits the reads after it. Two 16-bit fields are cut out of 32-bit
    // reads: the format tag is the low half at 20, and the bits per sample are the high half at
    // 32, that is, offset 34.
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0 ||
        std::memcmp(b.data() + 36, "data", 4) != 0 || (u32(20) & 0xffff) != 1 || (u32(32) >> 16) != 16)
        return w;
    w.channels = static_cast<int>(u32(22) & 0xffff);
    w.rate = static_cast<int>(u32(24));
    // The smaller of the declared data size and the bytes really present, so a truncated file is
    // not read past its end: 100 declared but 10 present gives 5 samples.
    const std::size_t count = std::min<std::size_t>(u32(40), b.size() - 44) / 2;
    w.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto lo = static_cast<unsigned char>(b[44 + 2 * i]);
        const auto hi = static_cast<unsigned char>(b[45 + 2 * i]);
        // The cast to int16_t restores the sign: bytes FE FF make 65534, which becomes -2.
        w.samples[i] = static_cast<float>(static_cast<std::int16_t>(hi << 8 | lo)) / 32767.0f;
    }
    return w;
}

TEST(GeneratedSoundsTest, EverySoundHasItsLengthAndLevelWithoutClippingSilenceOrOffset) {
    // A new sound needs a row here and a higher count at the end of the next test.
    const struct {
        const char* name;
        int channels;
        double minSec, maxSec;
        double minPeak, maxPeak;    // full scale 1
        double minRmsDb, maxRmsDb;  // over the whole take
        bool loop;
    } rows[] = {
        {"eat", 1, 0.05, 0.2, 0.4, 0.9, -24, -10, false},        {"powerup", 1, 0.3, 1.5, 0.5, 0.9, -26, -10, false},
        {"haste_start", 1, 0.2, 0.6, 0.5, 0.9, -24, -10, false}, {"haste_loop", 1, 1.0, 3.0, 0.3, 0.9, -26, -12, true},
        {"kill", 1, 0.15, 0.6, 0.7, 0.9, -18, -6, false},        {"headshot", 1, 0.4, 1.6, 0.7, 0.9, -22, -8, false},
        {"death", 1, 0.6, 2.0, 0.7, 0.9, -20, -8, false},        {"worm_death", 1, 0.1, 0.5, 0.5, 0.9, -20, -8, false},
        {"level_up", 1, 0.6, 2.0, 0.7, 0.9, -24, -10, false},    {"coins", 1, 0.2, 1.0, 0.5, 0.9, -20, -6, false},
        {"click", 1, 0.02, 0.1, 0.3, 0.7, -26, -10, false},      {"error", 1, 0.1, 0.5, 0.4, 0.8, -20, -6, false},
        {"swipe", 1, 0.08, 0.4, 0.2, 0.6, -30, -14, false},      {"toaster", 1, 0.2, 0.8, 0.4, 0.8, -24, -10, false},
        {"round_start", 1, 0.6, 2.0, 0.7, 0.9, -26, -10, false}, {"result", 1, 1.0, 3.0, 0.7, 0.9, -24, -10, false},
        {"music_menu", 2, 8.0, 40.0, 0.5, 0.9, -24, -12, true},  {"music_round", 2, 8.0, 40.0, 0.5, 0.9, -24, -12, true},
    };
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(SOUNDS)) files += e.path().extension() == ".wav";
    EXPECT_EQ(files, std::size(rows)) << "a sound without a row in this table, or a row without its sound";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const Wav w = Read(SOUNDS / (std::string(r.name) + ".wav"));
        // Must stop the test, not just record a failure: an unreadable file has zero channels, and
        // the code below divides by them and takes the first and last samples.
        ASSERT_EQ(w.channels, r.channels);
        EXPECT_EQ(w.rate, 48000);
        EXPECT_GE(w.Seconds(), r.minSec);
        EXPECT_LE(w.Seconds(), r.maxSec);
        double sum = 0, squares = 0;
        float peak = 0;
        int clipped = 0;
        for (float x : w.samples) {
            sum += x;
            squares += static_cast<double>(x) * x;
            peak = std::max(peak, std::abs(x));
            // Counts samples from 32735 upwards in size, just short of full scale.
            clipped += std::abs(x) >= 0.999f;
        }
        const double n = static_cast<double>(w.samples.size());
        EXPECT_EQ(clipped, 0);
        EXPECT_GE(peak, r.minPeak);
        EXPECT_LE(peak, r.maxPeak);
        // Level relative to full scale: an RMS of 0.1 is -20 dB.
        const double rmsDb = 20 * std::log10(std::sqrt(squares / n));
        EXPECT_GE(rmsDb, r.minRmsDb);
        EXPECT_LE(rmsDb, r.maxRmsDb);
        EXPECT_LT(std::abs(sum / n), 0.002) << "DC offset";
        const auto c = static_cast<std::size_t>(w.channels);
        if (r.loop) {
            // The seam: from the last frame to the first is a step like any other.
            for (std::size_t side = 0; side < c; ++side)
                EXPECT_LT(std::abs(w.samples[side] - w.samples[w.samples.size() - c + side]), 0.08f);
        } else {
            // One-shots start and end at silence: no click at either edge.
            EXPECT_LT(std::abs(w.samples.front()), 0.02f);
            EXPECT_LT(std::abs(w.samples.back()), 0.01f);
        }
    }
}

TEST(GeneratedSoundsTest, TheGeneratorWritesTheSameBytesEveryRun) {
    test::TempDir dir;
    const std::string command = std::string(ZQ_SOUND_GEN) + " --out '" + dir.path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int compared = 0;
    for (const auto& e : fs::directory_iterator(SOUNDS)) {
        if (e.path().extension() != ".wav") continue;
        ++compared;
        // Comparing inside EXPECT_TRUE keeps the failure message to the file name instead of
        // printing both byte vectors.
        EXPECT_TRUE(Bytes(e.path()) == Bytes(dir.path() / "sounds" / e.path().filename())) << e.path().filename();
    }
    // Without this count, an empty sounds directory would pass with nothing compared.
    EXPECT_EQ(compared, 18);
}

}  // namespace
}  // namespace zq
