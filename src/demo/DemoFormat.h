#pragma once
// The demo file: an 8-byte prefix (magic "ZQDM", format version and flags, little-endian),
// then one zstd stream of chunks. A chunk is its payload length (u32), the payload's CRC32
// (u32) and the payload: whole records, each a tag byte and its fields, little-endian:
//   HEADER   u32 length, JSON text (the first record of the first chunk)
//   FRAME    f64 clock time, f32 frame duration: a display frame began
//   RECEIVED u32 length, a server message as it arrived during the last frame
//   SENT     u32 length, steering bytes as sent during the last frame
//   EVENT    u8 kind; END adds i32 score, i32 rank, i32 rank-of, f32 duration in seconds
// A chunk is written and flushed at least once a second of play, so a crash loses at most that.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace zq {

struct DemoFormat {
    static constexpr std::array<std::uint8_t, 4> MAGIC = {'Z', 'Q', 'D', 'M'};
    static constexpr std::uint16_t VERSION = 1;
    static constexpr std::size_t PREFIX_SIZE = 8;
    static constexpr std::size_t CHUNK_HEAD_SIZE = 8;
    // No chunk, message or demo of a real round comes near these.
    static constexpr std::uint32_t MAX_CHUNK_BYTES = 16u << 20;
    static constexpr std::uint32_t MAX_MESSAGE_BYTES = 1u << 20;
    static constexpr std::size_t MAX_DEMO_BYTES = 512u << 20;
    static constexpr const char* FILE_EXTENSION = ".zqdemo";
    static constexpr const char* KEEP_EXTENSION = ".keep";

    enum Tag : std::uint8_t { HEADER = 1, FRAME = 2, RECEIVED = 3, SENT = 4, EVENT = 5 };
    enum Event : std::uint8_t { ROUND_START = 1, ROUND_END = 2 };

    static std::array<std::uint8_t, PREFIX_SIZE> Prefix(std::uint16_t version = VERSION) {
        return {MAGIC[0],
                MAGIC[1],
                MAGIC[2],
                MAGIC[3],
                static_cast<std::uint8_t>(version & 0xFF),
                static_cast<std::uint8_t>(version >> 8),
                0,
                0};
    }

    static std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
        static const std::array<std::uint32_t, 256> TABLE = [] {
            std::array<std::uint32_t, 256> t{};
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t c = i;
                for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                t[i] = c;
            }
            return t;
        }();
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::uint8_t b : bytes) c = TABLE[(c ^ b) & 0xFF] ^ (c >> 8);
        return c ^ 0xFFFFFFFFu;
    }

    static void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    static void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    static void PutF32(std::vector<std::uint8_t>& out, float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        PutU32(out, bits);
    }
    static void PutF64(std::vector<std::uint8_t>& out, double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        PutU64(out, bits);
    }
    static std::uint32_t GetU32(const std::uint8_t* p) {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    static std::uint64_t GetU64(const std::uint8_t* p) { return std::uint64_t(GetU32(p)) | std::uint64_t(GetU32(p + 4)) << 32; }
    static float GetF32(const std::uint8_t* p) {
        const std::uint32_t bits = GetU32(p);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    static double GetF64(const std::uint8_t* p) {
        const std::uint64_t bits = GetU64(p);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
};

}  // namespace zq
