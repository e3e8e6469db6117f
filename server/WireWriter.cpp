/*
 * Builds messages by appending to one byte vector, most significant byte first. Only PatchInt16
 * goes back to earlier bytes, for a field whose value is known after what follows it. Numbers out
 * of range are truncated or clamped, not reported.
 */
#include "server/WireWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zq::server {

void WireWriter::PutInt16(std::int32_t v) {
    auto u = static_cast<std::uint16_t>(v);
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
}

void WireWriter::PutInt32(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>((u >> shift) & 0xFF));
}

void WireWriter::PutFloat32(float v) { PutInt32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v))); }

void WireWriter::PutSize4(std::uint32_t v) {
    // Caps at 28 bits, so that the top group fits in seven. Each byte but the last has its high
    // bit set: 300 is written as 0x82 0x2C.
    v = std::min<std::uint32_t>(v, 0x0FFFFFFF);
    if (v < (1u << 7)) {
        PutInt8(v);
    } else if (v < (1u << 14)) {
        PutInt8(0x80 | (v >> 7));
        PutInt8(v & 0x7F);
    } else if (v < (1u << 21)) {
        PutInt8(0x80 | (v >> 14));
        PutInt8(0x80 | ((v >> 7) & 0x7F));
        PutInt8(v & 0x7F);
    } else {
        PutInt8(0x80 | (v >> 21));
        PutInt8(0x80 | ((v >> 14) & 0x7F));
        PutInt8(0x80 | ((v >> 7) & 0x7F));
        PutInt8(v & 0x7F);
    }
}

std::uint32_t WireWriter::EncodeCoord24(float x) {
    if (!std::isfinite(x)) x = 0;
    // Worked in double, since a float would lose low bits in the sum. 0 becomes 0x800000, and
    // 10000 gives 2^24, which the clamp lowers to 0xFFFFFF. One step is about 0.0012 units.
    double v = std::round((static_cast<double>(x) / 10000.0 + 1.0) * 8388608.0);
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, 16777215.0));
}

float WireWriter::DecodeCoord24(std::uint32_t v) {
    // The factor is 2^-23, and a 24-bit integer fits a float exactly, so 0x800000 decodes to 0.
    return (static_cast<float>(v) * 1.1920928955078125e-7f - 1.0f) * 10000.0f;
}

void WireWriter::PutCoord24(float x) {
    std::uint32_t v = EncodeCoord24(x);
    PutInt8(v >> 16);
    PutInt8(v >> 8);
    PutInt8(v);
}

void WireWriter::PutPercent(float p) {
    // NaN would pass through the clamp and leave lround without a defined result.
    if (!std::isfinite(p)) p = 0;
    PutInt8(static_cast<std::uint32_t>(std::lround(std::clamp(p, 0.0f, 1.0f) * 100.0f)));
}

void WireWriter::PutUtf16(const std::u16string& s) {
    for (char16_t c : s) PutInt16(static_cast<std::int32_t>(c));
}

void WireWriter::PatchInt16(std::size_t offset, std::int32_t v) {
    auto u = static_cast<std::uint16_t>(v);
    // Both bytes must have been written before; `at` throws std::out_of_range past the end.
    bytes.at(offset) = static_cast<std::uint8_t>(u >> 8);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(u & 0xFF);
}

}  // namespace zq::server
