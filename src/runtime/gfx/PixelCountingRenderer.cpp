/*
 * Measures shading work geometrically, by summing triangle areas, instead of rasterising. A draw
 * is forwarded to the inner renderer if there is one, then its triangles are cut against the
 * output and the current clip and added to the totals. The clip is state shared between calls:
 * SetClip stores it, while BeginFrame, EndLayer and a successful BeginLayer drop it. Present
 * advances the frame count that OverdrawPerFrame divides by, so the average stays 0 until a frame
 * has been presented.
 */
#include "runtime/gfx/PixelCountingRenderer.h"

#include <algorithm>
#include <cmath>

namespace zq {
namespace {

struct Point {
    double x, y;
};

// Keeps the part of polygon `in` (n points) on the inner side of one edge; returns its size.
template <typename Inside, typename Cross>
int ClipEdge(const Point* in, int n, Point* out, Inside inside, Cross cross) {
    // One Sutherland-Hodgman step. A convex polygon gains at most one corner per edge, and `out`
    // must be a different array from `in`. An empty polygon skips the loop, so the modulo by n is
    // never reached with zero.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Point& p = in[i];
        const Point& q = in[(i + 1) % n];
        const bool pin = inside(p), qin = inside(q);
        if (pin) out[m++] = p;
        // The crossing is computed only when the ends lie on opposite sides, so their coordinates
        // differ and the division in `cross` cannot be by zero.
        if (pin != qin) out[m++] = cross(p, q);
    }
    return m;
}

}  // namespace

double PixelCountingRenderer::ClippedTriangleArea(const float* a, const float* b, const float* c, float x0, float y0, float x1,
                                                  float y1) {
    // A clip that misses the output arrives here as an inverted rectangle and counts as no area.
    if (!(x1 > x0) || !(y1 > y0)) return 0;
    // The two rows take turns as source and destination. Three corners plus one for each of four
    // edges makes at most 7, within the 9 available.
    Point poly[2][9] = {{{a[0], a[1]}, {b[0], b[1]}, {c[0], c[1]}}};
    int n = 3;
    // Fully inside: no clipping needed (the common case).
    const double minX = std::min({a[0], b[0], c[0]}), maxX = std::max({a[0], b[0], c[0]});
    const double minY = std::min({a[1], b[1], c[1]}), maxY = std::max({a[1], b[1], c[1]});
    // Merely touching an edge covers no area, hence the inclusive comparisons.
    if (maxX <= x0 || minX >= x1 || maxY <= y0 || minY >= y1) return 0;
    int cur = 0;
    if (minX < x0 || maxX > x1 || minY < y0 || maxY > y1) {
        auto atX = [](double x) {
            return [x](const Point& p, const Point& q) {
                const double t = (x - p.x) / (q.x - p.x);
                return Point{x, p.y + t * (q.y - p.y)};
            };
        };
        auto atY = [](double y) {
            return [y](const Point& p, const Point& q) {
                const double t = (y - p.y) / (q.y - p.y);
                return Point{p.x + t * (q.x - p.x), y};
            };
        };
        n = ClipEdge(
            poly[cur], n, poly[1 - cur], [x0](const Point& p) { return p.x >= x0; }, atX(x0));
        cur = 1 - cur;
        n = ClipEdge(
            poly[cur], n, poly[1 - cur], [x1](const Point& p) { return p.x <= x1; }, atX(x1));
        cur = 1 - cur;
        n = ClipEdge(
            poly[cur], n, poly[1 - cur], [y0](const Point& p) { return p.y >= y0; }, atY(y0));
        cur = 1 - cur;
        n = ClipEdge(
            poly[cur], n, poly[1 - cur], [y1](const Point& p) { return p.y <= y1; }, atY(y1));
        cur = 1 - cur;
    }
    // Shoelace sum; the absolute value makes winding irrelevant. Triangle (0,0), (10,0), (0,10)
    // cut at x <= 5 becomes (0,0), (5,0), (5,5), (0,10), whose sum is 75 and area 37.5.
    double twice = 0;
    for (int i = 0; i < n; ++i) {
        const Point& p = poly[cur][i];
        const Point& q = poly[cur][(i + 1) % n];
        twice += p.x * q.y - q.x * p.y;
    }
    return std::fabs(twice) * 0.5;
}

void PixelCountingRenderer::BeginFrame(Color clear) {
    clipped_ = false;
    if (inner_) inner_->BeginFrame(clear);
}

void PixelCountingRenderer::DrawGeometry(const Texture* texture, const float* xy, int xyStride, const Vertex* attrs,
                                         int vertexCount, const std::uint16_t* indices, int indexCount, BlendMode blend) {
    // Forwarded before the checks below, so the inner renderer also receives draws that are not
    // counted.
    if (inner_) inner_->DrawGeometry(texture, xy, xyStride, attrs, vertexCount, indices, indexCount, blend);
    if (vertexCount <= 0 || indexCount <= 0 || !xy || !attrs || !indices) return;
    float x0 = 0, y0 = 0, x1 = static_cast<float>(Width()), y1 = static_cast<float>(Height());
    if (clipped_) {
        x0 = std::max(x0, clip_.x);
        y0 = std::max(y0, clip_.y);
        x1 = std::min(x1, clip_.x + clip_.width);
        y1 = std::min(y1, clip_.y + clip_.height);
    }
    const auto* base = reinterpret_cast<const unsigned char*>(xy);
    auto at = [&](std::uint16_t i) {
        return reinterpret_cast<const float*>(base + static_cast<std::size_t>(i) * static_cast<std::size_t>(xyStride));
    };
    ++counts_.drawCalls;
    for (int t = 0; t + 2 < indexCount; t += 3) {
        const std::uint16_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        // Must precede at() and the attrs reads, which would otherwise run past the caller's
        // arrays.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
        const double area = ClippedTriangleArea(at(i0), at(i1), at(i2), x0, y0, x1, y1);
        // Triangles clipped away entirely still count here, though they add no area.
        ++counts_.triangles;
        counts_.shadedPixels += area;
        const std::uint8_t a0 = attrs[i0].tint.a, a1 = attrs[i1].tint.a, a2 = attrs[i2].tint.a;
        // The OR is zero only if all three alphas are zero, and the AND is 255 only if all three
        // are 255: 255, 255, 254 gives 254 and is not opaque.
        if ((a0 | a1 | a2) == 0) counts_.transparentPixels += area;
        else if (!texture && (a0 & a1 & a2) == 255 && blend == BlendMode::Alpha) counts_.opaqueFlatPixels += area;
    }
}

void PixelCountingRenderer::SetClip(const Rect* pixels) {
    clipped_ = pixels != nullptr;
    if (pixels) clip_ = *pixels;
    if (inner_) inner_->SetClip(pixels);
}

bool PixelCountingRenderer::BeginLayer(const Texture& target) {
    // When the layer is refused, drawing continues on the current target, so the stored clip is
    // kept.
    if (!inner_ || !inner_->BeginLayer(target)) return false;
    clipped_ = false;
    return true;
}

void PixelCountingRenderer::EndLayer() {
    // The clip from before the layer is not restored; callers set it again if they need it.
    clipped_ = false;
    if (inner_) inner_->EndLayer();
}

void PixelCountingRenderer::Present() {
    ++counts_.frames;
    if (inner_) inner_->Present();
}

bool PixelCountingRenderer::SaveScreenshot(const std::string& path, std::string* error) {
    if (inner_) return inner_->SaveScreenshot(path, error);
    if (error) *error = "this renderer draws nothing";
    return false;
}

double PixelCountingRenderer::OverdrawPerFrame() const {
    const double window = static_cast<double>(Width()) * Height();
    if (counts_.frames <= 0 || window <= 0) return 0;
    // For example, 960000 shaded pixels over 2 frames at 800 x 600 give 480000 / 480000 = 1.0.
    return counts_.shadedPixels / static_cast<double>(counts_.frames) / window;
}

}  // namespace zq
