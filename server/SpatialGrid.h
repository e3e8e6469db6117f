#pragma once
// Uniform grid over the arena's square, holding 32-bit keys at points; queries by circle.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace zq::server {

class SpatialGrid {
public:
    // Each key keeps the point it was inserted at, so that queries can measure without a lookup.
    struct Entry {
        std::int32_t key;
        float x, y;
    };

    SpatialGrid(float halfExtent, float cellSize)
        : half_(halfExtent),
          cell_(cellSize),
          dim_(std::max(1, static_cast<int>(std::ceil(2 * halfExtent / cellSize)))),
          cells_(static_cast<std::size_t>(dim_ * dim_)) {}

    void Clear() {
        for (auto& c : cells_) c.clear();
    }
    void Insert(std::int32_t key, float x, float y) { cells_[Index(x, y)].push_back({key, x, y}); }
    void Remove(std::int32_t key, float x, float y) {
        auto& c = cells_[Index(x, y)];
        auto it = std::find_if(c.begin(), c.end(), [key](const Entry& e) { return e.key == key; });
        if (it != c.end()) {
            *it = c.back();
            c.pop_back();
        }
    }
    // Calls fn(entry) for every entry in the cells touching the circle's bounding box; the
    // caller checks the exact distance. An fn that returns bool stops the walk with false;
    // Query then returns false.
    template <typename Fn>
    bool Query(float x, float y, float r, Fn&& fn) const {
        int x0 = Coord(x - r), x1 = Coord(x + r), y0 = Coord(y - r), y1 = Coord(y + r);
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx)
                if (!Visit(cx, cy, fn)) return false;
        return true;
    }
    // The same for the cells that come within r of the segment a-b: a long thin shape visits
    // far fewer cells than its bounding box holds.
    template <typename Fn>
    bool QueryCapsule(float ax, float ay, float bx, float by, float r, Fn&& fn) const {
        const int x0 = Coord(std::min(ax, bx) - r), x1 = Coord(std::max(ax, bx) + r);
        const int y0 = Coord(std::min(ay, by) - r), y1 = Coord(std::max(ay, by) + r);
        const float reach = r + cell_ * 0.7072f;  // from a cell's centre to its corners
        const float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        for (int cy = y0; cy <= y1; ++cy)
            for (int cx = x0; cx <= x1; ++cx) {
                const float px = (static_cast<float>(cx) + 0.5f) * cell_ - half_;
                const float py = (static_cast<float>(cy) + 0.5f) * cell_ - half_;
                const float t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
                const float ex = ax + dx * t - px, ey = ay + dy * t - py;
                if (ex * ex + ey * ey > reach * reach) continue;
                if (!Visit(cx, cy, fn)) return false;
            }
        return true;
    }

private:
    template <typename Fn>
    bool Visit(int cx, int cy, Fn& fn) const {
        for (const Entry& e : cells_[static_cast<std::size_t>(cy * dim_ + cx)]) {
            if constexpr (std::is_same_v<std::invoke_result_t<Fn&, const Entry&>, bool>) {
                if (!fn(e)) return false;
            } else {
                fn(e);
            }
        }
        return true;
    }
    int Coord(float v) const {
        if (!std::isfinite(v)) return 0;
        return std::clamp(static_cast<int>(std::floor((v + half_) / cell_)), 0, dim_ - 1);
    }
    std::size_t Index(float x, float y) const { return static_cast<std::size_t>(Coord(y) * dim_ + Coord(x)); }

    float half_;
    float cell_;
    int dim_;
    std::vector<std::vector<Entry>> cells_;
};

}  // namespace zq::server
