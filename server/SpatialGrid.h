#pragma once
// Uniform grid over the arena's square, holding 32-bit keys at points; queries by circle.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zq::server {

class SpatialGrid {
public:
    SpatialGrid(float halfExtent, float cellSize)
        : half(halfExtent), cell(cellSize), dim(std::max(1, static_cast<int>(std::ceil(2 * halfExtent / cellSize)))),
          cells(static_cast<std::size_t>(dim * dim)) {}

    void Clear() {
        for (auto& c : cells) c.clear();
    }
    void Insert(std::int32_t key, float x, float y) { cells[Index(x, y)].push_back(key); }
    void Remove(std::int32_t key, float x, float y) {
        auto& c = cells[Index(x, y)];
        auto it = std::find(c.begin(), c.end(), key);
        if (it != c.end()) {
            *it = c.back();
            c.pop_back();
        }
    }
    // Calls fn(key) for every key in the cells touching the circle's bounding box; the caller
    // checks the exact distance.
    template <typename Fn>
    void Query(float x, float y, float r, Fn&& fn) const {
        int x0 = Coord(x - r), x1 = Coord(x + r), y0 = Coord(y - r), y1 = Coord(y + r);
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx)
                for (std::int32_t key : cells[static_cast<std::size_t>(cy * dim + cx)]) fn(key);
    }

private:
    int Coord(float v) const {
        if (!std::isfinite(v)) return 0;
        return std::clamp(static_cast<int>(std::floor((v + half) / cell)), 0, dim - 1);
    }
    std::size_t Index(float x, float y) const { return static_cast<std::size_t>(Coord(y) * dim + Coord(x)); }

    float half;
    float cell;
    int dim;
    std::vector<std::vector<std::int32_t>> cells;
};

}  // namespace zq::server
