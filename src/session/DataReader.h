#pragma once
// Front-to-back reader of one received binary message (big-endian, UTF-16BE strings).
// Holds a view of the bytes; the message must outlive the reader.
#include <bit>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace zq {

class DataReader {
public:
    // Raised by every read that would pass the end of the message.
    class EndOfStream : public std::runtime_error {
    public:
        EndOfStream() : std::runtime_error("end of stream") {}
    };

    explicit DataReader(std::span<const std::uint8_t> data) : data(data) {}

    int GetInt8() {
        Require(1);
        return data[static_cast<std::size_t>(pointer++)];
    }
    std::int16_t GetInt16() {
        Require(2);
        auto v = static_cast<std::uint16_t>(At(0) << 8 | At(1));
        pointer += 2;
        return static_cast<std::int16_t>(v);
    }
    std::int32_t GetInt32() {
        Require(4);
        std::uint32_t v = std::uint32_t(At(0)) << 24 | std::uint32_t(At(1)) << 16 |
                          std::uint32_t(At(2)) << 8 | std::uint32_t(At(3));
        pointer += 4;
        return static_cast<std::int32_t>(v);
    }
    // Three bytes, big-endian, unsigned (the protocol's coordinates).
    std::uint32_t GetInt24() {
        Require(3);
        std::uint32_t v = At(0) << 16 | At(1) << 8 | At(2);
        pointer += 3;
        return v;
    }
    std::int64_t GetInt64();
    float GetFloat32() { return std::bit_cast<float>(static_cast<std::uint32_t>(GetInt32())); }
    double GetFloat64();
    // Protocol count: big-endian base-128, at most four bytes; -1 when the fourth byte
    // still has its top bit set.
    std::int32_t GetSize4() {
        // Lists are mostly shorter than 128: one byte.
        if (static_cast<std::size_t>(pointer) < data.size() && (data[static_cast<std::size_t>(pointer)] & 0x80) == 0) {
            return data[static_cast<std::size_t>(pointer++)];
        }
        return GetLongSize4();
    }
    // The next `n` bytes, passed over: a record of fixed size checked once and then read with
    // the *At helpers below.
    const std::uint8_t* Take(int n) {
        Require(n);
        const std::uint8_t* p = data.data() + pointer;
        pointer += n;
        return p;
    }
    static std::uint16_t UInt16At(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
    static std::uint32_t UInt24At(const std::uint8_t* p) { return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]; }
    static std::uint32_t UInt32At(const std::uint8_t* p) {
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
    }
    // `charsCount` big-endian UTF-16 code units, taken as they come.
    std::u16string GetUtf16String(int charsCount);
    // Moves past `count` bytes; a negative count moves nothing.
    void Skip(int count);

    // Number of unread bytes.
    std::int64_t Remaining() const { return static_cast<std::int64_t>(data.size()) - pointer; }

    std::span<const std::uint8_t> data;
    std::int32_t pointer = 0;

private:
    std::int32_t GetLongSize4();
    void Require(std::int64_t n) const {
        if (static_cast<std::int64_t>(data.size()) < static_cast<std::int64_t>(pointer) + n) throw EndOfStream();
    }
    std::uint32_t At(int offset) const { return data[static_cast<std::size_t>(pointer + offset)]; }
};

}  // namespace zq
