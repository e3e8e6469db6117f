// Image headers are checked before decoding: a small file that declares a huge picture is
// refused without the decoder allocating for it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/gfx/Texture.h"
#include "tests/support/TempDir.h"

namespace zq {
namespace {

// The CRC-32 that PNG chunks carry, bit by bit with the low bit first. The register starts as all
// ones and is inverted at the end; without either step the decoder would see a checksum mismatch.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in just for set bits, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void PutBe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    // Writes the high byte first, as PNG does: 30000 is 0x7530 and becomes 00 00 75 30. The caller
    // makes sure that four bytes exist from `at` on.
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::vector<std::uint8_t> SmallPng() {
    test::TempDir dir;
    Texture t(4, 4);
    const auto path = (dir / "t.png").string();
    EXPECT_TRUE(t.SavePng(path));
    std::ifstream in(path, std::ios::binary);
    // The bytes are copied into the result before the stream and the directory object go out of
    // scope.
    return {std::istreambuf_iterator<char>(in), {}};
}

// A valid PNG whose header (with a correct checksum) claims width x height.
std::vector<std::uint8_t> PngClaiming(std::uint32_t width, std::uint32_t height) {
    auto b = SmallPng();
    // The signature takes 8 bytes and the chunk length 4, so the header's type starts at 12, its
    // width at 16 and its height at 20. The checksum at 29 covers the type and 13 data bytes, 17
    // in all, and has to be computed after both sizes are patched.
    PutBe32(b, 16, width);
    PutBe32(b, 20, height);
    PutBe32(b, 29, Crc32(b.data() + 12, 17));
    return b;
}

std::vector<std::uint8_t> JpegClaiming(unsigned width, unsigned height) {
    // The frame header stores height before width, high byte first. The bytes stop right after it,
    // so there is no picture to decode.
    return {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x11, 0x08,
            static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
            static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 0x03};
}

TEST(TextureDecode, HostileSizesAreRefusedBeforeDecoding) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The cases exceed different bounds: 1 x 100000 is few pixels but one very long side, while
    // 4096 x 4096 has moderate sides but needs 64 MiB at four bytes per pixel.
    const Case cases[] = {
        {"png 30000 x 30000", PngClaiming(30000, 30000)},
        {"png 65535 x 65535", PngClaiming(65535, 65535)},
        {"png 16384 x 16384", PngClaiming(16384, 16384)},
        {"png 4096 x 4096 (past the decoded budget)", PngClaiming(4096, 4096)},
        {"png 1 x 100000", PngClaiming(1, 100000)},
        {"jpeg 65535 x 65535", JpegClaiming(65535, 65535)},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Texture::Decode(c.bytes, &error), nullptr) << c.name;
        // A null result alone would prove little, since these files would also fail later for lack
        // of matching picture data. The text shows that the size was the reason.
        EXPECT_NE(error.find("past the limit"), std::string::npos) << c.name << ": " << error;
    }
}

TEST(TextureDecode, RealImagesStillDecodeAndOtherFormatsAreRefused) {
    std::string error;
    // The same PNG without patched sizes decodes, so the refusals above come from the claimed
    // sizes and not from the file itself.
    auto t = Texture::Decode(SmallPng(), &error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->Width(), 4);
    const std::vector<std::uint8_t> bmp = {'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};
    EXPECT_EQ(Texture::Decode(bmp, &error), nullptr);
    EXPECT_EQ(error, "not a PNG or JPEG image");
}

}  // namespace
}  // namespace zq
