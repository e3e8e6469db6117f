#include "render/QuadShape.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/gfx/Texture.h"

namespace zq {
namespace {

// The texels of one axis that can reach a quad spanning [lo, hi] of it: a bilinear sample at u
// mixes the two texels whose centres (k + 0.5) lie within one texel of u.
struct Axis {
    int first = 0, last = -1;
    Axis(float lo, float hi, int size)
        : first(std::max(0, static_cast<int>(std::floor(lo)) - 2)),
          last(std::min(size - 1, static_cast<int>(std::ceil(hi)) + 1)) {}
    bool Reaches(int k, int size, float lo, float hi) const {
        // Clamped sampling repeats the edge texels past the atlas's edges.
        const float low = k == 0 ? lo : static_cast<float>(k) - 0.5f;
        const float high = k == size - 1 ? hi : static_cast<float>(k) + 1.5f;
        return high > lo && low < hi;
    }
};

// Along one axis, with `top[k]` the largest alpha of texel column (or row) k, the bilinear
// alpha at u is at most top[k](1 - t) + top[k + 1] t between the centres of k and k + 1. The
// part of [lo, hi] where that bound exceeds `invisible`, widened to whole texels; false when
// it does nowhere.
bool VisibleSpan(const std::vector<float>& top, int first, int size, float lo, float hi, float invisible, float& from,
                 float& to) {
    auto at = [&](int k) {
        k = std::clamp(k, 0, size - 1);
        const int i = k - first;
        return i >= 0 && i < static_cast<int>(top.size()) ? top[static_cast<std::size_t>(i)] : 0.0f;
    };
    const int c0 = static_cast<int>(std::floor(lo - 0.5f)), c1 = static_cast<int>(std::floor(hi - 0.5f));
    bool found = false;
    for (int c = c0; c <= c1 && !found; ++c) {
        // Segment [c + 0.5, c + 1.5]: from texel c's centre to texel c + 1's.
        const float a = at(c), b = at(c + 1), start = static_cast<float>(c) + 0.5f;
        if (a > invisible) {
            from = start;
        } else if (b > invisible) {
            from = start + (invisible - a) / (b - a);
        } else {
            continue;
        }
        found = true;
    }
    if (!found) return false;
    for (int c = c1; c >= c0; --c) {
        const float a = at(c), b = at(c + 1), end = static_cast<float>(c) + 1.5f;
        if (b > invisible) {
            to = end;
        } else if (a > invisible) {
            to = end - (invisible - b) / (a - b);
        } else {
            continue;
        }
        break;
    }
    from = std::max(lo, std::floor(from));
    to = std::min(hi, std::ceil(to));
    return from < to;
}

}  // namespace

std::optional<QuadShape::Frame> QuadShape::VisibleFrame(const Region& r, float invisibleAlpha) {
    const Frame full = FrameOf(r);
    const Texture* atlas = r.atlas;
    if (!atlas) return full;
    const int width = atlas->Width(), height = atlas->Height();
    const auto pixels = atlas->Pixels();
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return full;
    }
    // The quad covers texel columns [x0, x1] and rows [y0, y1] (row 0 at the top).
    const float x0 = r.x, x1 = r.x + r.w, y0 = r.y, y1 = r.y + r.h;
    const Axis columns(x0, x1, width), rows(y0, y1, height);
    if (columns.first > columns.last || rows.first > rows.last) return full;
    std::vector<float> columnTop(static_cast<std::size_t>(columns.last - columns.first + 1), 0.0f);
    std::vector<float> rowTop(static_cast<std::size_t>(rows.last - rows.first + 1), 0.0f);
    for (int row = rows.first; row <= rows.last; ++row) {
        if (!rows.Reaches(row, height, y0, y1)) continue;
        const std::uint8_t* line = pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * 4;
        for (int col = columns.first; col <= columns.last; ++col) {
            if (!columns.Reaches(col, width, x0, x1)) continue;
            const float a = line[static_cast<std::size_t>(col) * 4 + 3];
            float& c = columnTop[static_cast<std::size_t>(col - columns.first)];
            float& w = rowTop[static_cast<std::size_t>(row - rows.first)];
            c = std::max(c, a);
            w = std::max(w, a);
        }
    }
    float left = 0, right = 0, top = 0, bottom = 0;
    if (!VisibleSpan(columnTop, columns.first, width, x0, x1, invisibleAlpha, left, right) ||
        !VisibleSpan(rowTop, rows.first, height, y0, y1, invisibleAlpha, top, bottom)) {
        return std::nullopt;
    }
    // Corners and texture coordinates are linear in the texel position; an uncut side keeps the
    // region's own numbers. Whole texels: a renderer that maps texture coordinates to integer
    // texels per corner (SDL's software one) would otherwise stretch the cut quad's picture.
    Frame f = full;
    const float aw = static_cast<float>(width), ah = static_cast<float>(height);
    if (left > x0) {
        f.vx0 = r.vx0 + (left - x0) / r.w * (r.vx1 - r.vx0);
        f.tx0 = left / aw;
    }
    if (right < x1) {
        f.vx1 = r.vx0 + (right - x0) / r.w * (r.vx1 - r.vx0);
        f.tx1 = right / aw;
    }
    if (top > y0) {
        f.vy1 = r.vy1 - (top - y0) / r.h * (r.vy1 - r.vy0);
        f.ty0 = 1.0f - top / ah;
    }
    if (bottom < y1) {
        f.vy0 = r.vy1 - (bottom - y0) / r.h * (r.vy1 - r.vy0);
        f.ty1 = 1.0f - bottom / ah;
    }
    return f;
}

float QuadShape::OpaqueRadius(const Region& r) {
    const Texture* atlas = r.atlas;
    if (!atlas || r.w <= 0 || r.h <= 0) return 0.0f;
    const int width = atlas->Width(), height = atlas->Height();
    const auto pixels = atlas->Pixels();
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return 0.0f;
    }
    // Corner units per texel; a sample mixes the texels whose centres lie within one texel of
    // it on each axis, so it is opaque when no see-through texel centre is that near.
    const float tw = (r.vx1 - r.vx0) / static_cast<float>(r.w), th = (r.vy1 - r.vy0) / static_cast<float>(r.h);
    const float reach = std::hypot(tw, th);
    const auto rx = static_cast<int>(std::floor(r.x)), ry = static_cast<int>(std::floor(r.y));
    const int rw = static_cast<int>(std::ceil(r.x + r.w)) - rx, rh = static_cast<int>(std::ceil(r.y + r.h)) - ry;
    float nearest = std::min({-r.vx0, r.vx1, -r.vy0, r.vy1});
    // The ring of texels around the region counts as see-through: the quad ends there.
    for (int row = ry - 1; row <= ry + rh; ++row) {
        for (int col = rx - 1; col <= rx + rw; ++col) {
            const bool inside = row >= ry && row < ry + rh && col >= rx && col < rx + rw;
            if (inside) {
                const int cr = std::clamp(row, 0, height - 1), cc = std::clamp(col, 0, width - 1);
                const std::size_t at = (static_cast<std::size_t>(cr) * static_cast<std::size_t>(width) + cc) * 4 + 3;
                if (pixels[at] == 255) continue;
            }
            const float a = r.vx0 + (static_cast<float>(col) + 0.5f - r.x) * tw;
            const float b = r.vy1 - (static_cast<float>(row) + 0.5f - r.y) * th;
            nearest = std::min(nearest, std::hypot(a, b) - reach);
        }
    }
    return std::max(0.0f, nearest);
}

}  // namespace zq
