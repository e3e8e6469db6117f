#pragma once
// Builds one outgoing binary message, big-endian.
#include <cstdint>
#include <vector>

namespace zq {

class DataWriter {
public:
    // `capacity` is a hint; writing past it grows the buffer.
    explicit DataWriter(std::size_t capacity) { _stream.reserve(capacity); }

    void PutInt8(int value) { _stream.push_back(static_cast<std::uint8_t>(value & 0xFF)); }
    void PutInt16(std::int16_t value) { PutBig(static_cast<std::uint16_t>(value), 2); }
    void PutInt16(char16_t value) { PutBig(static_cast<std::uint16_t>(value), 2); }
    void PutInt32(std::int32_t value) { PutBig(static_cast<std::uint32_t>(value), 4); }
    void PutInt64(std::int64_t value) { PutBig(static_cast<std::uint64_t>(value), 8); }
    void PutFloat32(float value);
    void PutFloat64(double value);

    // A copy of exactly the bytes written so far; the writer stays usable.
    std::vector<std::uint8_t> Array() const { return _stream; }
    std::size_t Size() const { return _stream.size(); }

private:
    void PutBig(std::uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) _stream.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t> _stream;
};

}  // namespace zq
