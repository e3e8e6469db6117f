#pragma once
// The 80 x 80 minimap disc: 5024 cells, one bit each, row 0 at the smallest world y.

#include <array>
#include <cstdint>

namespace zq::server {

class MiniMap {
public:
    static constexpr int SIZE = 80;
    static constexpr int CELLS = 5024;
    static constexpr std::size_t BYTES = 628;

    // First column of each row; the row covers columns OFFSET[j] .. 79 - OFFSET[j].
    static const std::array<int, SIZE>& Offsets();

    void Clear() { cells.fill(false); }
    // Marks the cell under world point (x, y) in an arena of radius `worldRadius`.
    void Mark(float x, float y, float worldRadius);
    bool IsMarked(int column, int row) const { return cells[static_cast<std::size_t>(row * SIZE + column)]; }
    std::array<std::uint8_t, BYTES> Encode() const;

private:
    std::array<bool, SIZE * SIZE> cells{};
};

}  // namespace zq::server
