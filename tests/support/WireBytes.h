#pragma once
// Wire bytes written out by hand, field by field: the one builder of the tests and benchmarks.
// Coordinates round to the nearest step, as the server writes them.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace zq::test {

// The methods spell the wire's field types (u8, i16, coord), as the message tables do.
// NOLINTBEGIN(readability-identifier-naming)
struct Bytes {
    std::vector<std::uint8_t> v;
    Bytes& u8(int x) {
        v.push_back(static_cast<std::uint8_t>(x));
        return *this;
    }
    Bytes& i16(int x) { return u8(x >> 8).u8(x); }
    Bytes& i32(std::int64_t x) {
        return u8(static_cast<int>(x >> 24)).u8(static_cast<int>(x >> 16)).u8(static_cast<int>(x >> 8)).u8(static_cast<int>(x));
    }
    Bytes& f32(float f) {
        std::uint32_t b;
        static_assert(sizeof b == sizeof f);
        std::memcpy(&b, &f, 4);
        return i32(b);
    }
    // World coordinate as coord24: v = (c / 10000 + 1) * 2^23.
    Bytes& coord(float c) {
        auto raw = static_cast<std::uint32_t>((c / 10000.0 + 1.0) * 8388608.0 + 0.5);
        return u8(static_cast<int>(raw >> 16)).u8(static_cast<int>(raw >> 8)).u8(static_cast<int>(raw));
    }
    // A count: one byte below 128, else two (high bit set on the first, seven bits each).
    Bytes& size(int n) {
        if (n < 128) return u8(n);
        return u8(0x80 | (n >> 7)).u8(n & 0x7F);
    }
    Bytes& raw(std::initializer_list<int> bytes) {
        for (int b : bytes) u8(b);
        return *this;
    }
    Bytes& name(const char* ascii) {
        int n = 0;
        while (ascii[n]) ++n;
        u8(n);
        for (int i = 0; i < n; ++i) i16(ascii[i]);
        return *this;
    }
};
// NOLINTEND(readability-identifier-naming)

}  // namespace zq::test
