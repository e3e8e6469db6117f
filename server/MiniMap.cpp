/*
 * Turns world points into marked grid cells and packs the cells inside the disc into bits, row by
 * row.
 */
#include "server/MiniMap.h"

#include <cmath>

namespace zq::server {

const std::array<int, MiniMap::SIZE>& MiniMap::Offsets() {
    static const std::array<int, SIZE> table = [] {
        std::array<int, SIZE> t{};
        for (int j = 0; j < SIZE; ++j) {
            // Distance of the row's centre from the middle of a disc of radius 40. Row 0 gives
            // sqrt(1600 - 1560.25) = 6.3, so its offset is 34 and it covers 12 cells.
            double d = j - 39.5;
            t[static_cast<std::size_t>(j)] = 40 - static_cast<int>(std::lround(std::sqrt(1600.0 - d * d)));
        }
        return t;
    }();
    return table;
}

void MiniMap::Mark(float x, float y, float worldRadius) {
    if (!(worldRadius > 0)) return;
    int i = static_cast<int>(std::floor((x / worldRadius + 1.0f) * 40.0f));
    int j = static_cast<int>(std::floor((y / worldRadius + 1.0f) * 40.0f));
    // A point at x = worldRadius gives column 80 and is dropped.
    if (i < 0 || j < 0 || i >= SIZE || j >= SIZE) return;
    cells[static_cast<std::size_t>(j * SIZE + i)] = true;
}

std::array<std::uint8_t, MiniMap::BYTES> MiniMap::Encode() const {
    std::array<std::uint8_t, BYTES> out{};
    int bit = 0;
    const auto& offsets = Offsets();
    for (int j = 0; j < SIZE; ++j) {
        int first = offsets[static_cast<std::size_t>(j)];
        for (int i = first; i <= SIZE - 1 - first; ++i, ++bit) {
            if (bit >= CELLS) return out;
            if (IsMarked(i, j)) out[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
    }
    return out;
}

}  // namespace zq::server
