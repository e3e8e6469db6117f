#pragma once
// Big-endian writer for the game server's messages.

#include <cstdint>
#include <string>
#include <vector>

namespace zq::server {

class WireWriter {
public:
    WireWriter() { bytes.reserve(64); }
    explicit WireWriter(std::size_t capacity) { bytes.reserve(capacity); }

    void PutInt8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v & 0xFF)); }
    void PutInt16(std::int32_t v);
    void PutInt32(std::int32_t v);
    void PutFloat32(float v);
    // Variable-length count: big-endian base-128, at most four bytes (0 .. 268,435,455).
    void PutSize4(std::uint32_t v);
    // World coordinate as three bytes: v = (x / 10000 + 1) * 2^23, clamped to 24 bits.
    void PutCoord24(float x);
    // 0..1 as a byte of hundredths.
    void PutPercent(float p);
    // UTF-16 code units, big-endian (the length is written by the caller).
    void PutUtf16(const std::u16string& s);

    // Patches a big-endian 16-bit value already written at `offset`.
    void PatchInt16(std::size_t offset, std::int32_t v);

    std::size_t Size() const { return bytes.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes; }
    std::vector<std::uint8_t> Take() { return std::move(bytes); }

    static std::uint32_t EncodeCoord24(float x);
    // The value a client decodes from EncodeCoord24(x), computed the way the client does.
    static float DecodeCoord24(std::uint32_t v);
    // x snapped to the nearest coord24 value, so server and client hold the same number.
    static float QuantizeCoord(float x) { return DecodeCoord24(EncodeCoord24(x)); }

private:
    std::vector<std::uint8_t> bytes;
};

}  // namespace zq::server
