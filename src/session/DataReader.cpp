/*
 * Decodes the longer values of a message, checking that a whole fixed-length value is present
 * before moving the pointer, so a short one throws with the position unchanged.
 */
#include "session/DataReader.h"

#include <bit>

namespace zq {

std::int64_t DataReader::GetInt64() {
    Require(8);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | At(i);
    pointer += 8;
    return static_cast<std::int64_t>(v);
}

double DataReader::GetFloat64() {
    return std::bit_cast<double>(static_cast<std::uint64_t>(GetInt64()));
}

// GetSize4 comes here when the first byte has its top bit set or nothing is left to read. Bytes
// 0x82 0x05 give 2 * 128 + 5 = 261.
std::int32_t DataReader::GetLongSize4() {
    std::int32_t b0 = GetInt8();
    if ((b0 & 0x80) == 0) return b0;
    std::int32_t b1 = GetInt8();
    if ((b1 & 0x80) == 0) return (b0 & 0x7F) << 7 | b1;
    std::int32_t b2 = GetInt8();
    if ((b2 & 0x80) == 0) return (b0 & 0x7F) << 14 | (b1 & 0x7F) << 7 | b2;
    std::int32_t b3 = GetInt8();
    if ((b3 & 0x80) == 0) return (b0 & 0x7F) << 21 | (b1 & 0x7F) << 14 | (b2 & 0x7F) << 7 | b3;
    return -1;
}

std::u16string DataReader::GetUtf16String(int charsCount) {
    if (charsCount <= 0) return {};
    // Widened before doubling, so a huge count cannot overflow int and slip past the check.
    Require(2 * static_cast<std::int64_t>(charsCount));
    std::u16string s(static_cast<std::size_t>(charsCount), u'\0');
    for (int i = 0; i < charsCount; ++i) s[static_cast<std::size_t>(i)] = static_cast<char16_t>(At(2 * i) << 8 | At(2 * i + 1));
    pointer += 2 * charsCount;
    return s;
}

void DataReader::Skip(int count) {
    if (count <= 0) return;
    Require(count);
    pointer += count;
}

}  // namespace zq
