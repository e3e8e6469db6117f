#pragma once
// One region's sprite quad at one opacity, prepared once so that writing it at a position is a
// few 4-wide vector operations and five 16-byte stores. The worm and portion meshes write every
// one of their quads through it. The corner positions are the same float operations, in the
// same order, as position + vx·scale + vy·scale⊥ per corner, so the vertices are bit for bit
// those of the plain per-corner sum.
#include <cstdint>
#include <cstring>
#include <optional>

#include "assets/Region.h"
#include "runtime/Color.h"
#include "runtime/Vector2.h"
#include "runtime/gfx/Vertex.h"

namespace zq {

class QuadShape {
public:
    // Four floats in one register on any target the compiler vectorises for.
    using Float4 = float __attribute__((vector_size(16)));

    // A camera's pixel = world * scale + offset, in lanes, for writing output pixel positions
    // beside the vertices: the same float operations as the draw path's transform.
    struct PixelMap {
        PixelMap() = default;
        PixelMap(Vector2 scale, Vector2 offset)
            : scale{scale.x, scale.y, scale.x, scale.y}, offset{offset.x, offset.y, offset.x, offset.y} {
            const float ex = 0.0f * scale.x + offset.x, ey = 0.0f * scale.y + offset.y;
            empty = Float4{ex, ey, ex, ey};
        }
        // (x, y, x, y) lanes, as the corners' positions are held.
        Float4 scale{}, offset{};
        // The pixel of an empty quad's corners, the world origin.
        Float4 empty{};
    };

    // A position as (x, y, x, y), the lanes two corners are worked out in.
    [[gnu::always_inline]] static Float4 Lanes(Vector2 p) { return Float4{p.x, p.y, p.x, p.y}; }

    // Where a quad's corners and texture coordinates lie, in the region's terms: the corners in
    // units of the scale vector, the texture coordinates as the corners' texels.
    struct Frame {
        float vx0 = 0, vx1 = 0, vy0 = 0, vy1 = 0;
        float tx0 = 0, tx1 = 1, ty0 = 1, ty1 = 0;
    };
    static Frame FrameOf(const Region& r) { return {r.vx0, r.vx1, r.vy0, r.vy1, r.tx0, r.tx1, r.ty0, r.ty1}; }
    // The region's frame cut down to whole texels around where sampling its atlas (bilinear,
    // clamped at the atlas edges) can give an alpha above `invisibleAlpha` (of 255): a soft
    // sprite's empty margin costs the rasteriser pixels that change nothing. Empty when it can
    // nowhere; the full frame when the atlas keeps no pixels.
    static std::optional<Frame> VisibleFrame(const Region& region, float invisibleAlpha);
    // The radius (in the region's corner units, around the quad's origin) inside which sampling
    // the atlas (bilinear, clamped) gives alpha 255 everywhere: an opaque sprite drawn there
    // replaces whatever lies under it. 0 when there is no such disc or the atlas keeps no pixels.
    static float OpaqueRadius(const Region& region);

    // An empty shape writes the invisible quad: every vertex zero.
    QuadShape() = default;
    // A region without an atlas (the empty region, or one whose resources were disposed) draws an
    // empty quad: its corner numbers would otherwise cover the whole texture.
    QuadShape(const Region* region, std::uint8_t opacity) {
        if (region) *this = QuadShape(region, opacity, FrameOf(*region));
    }
    // The same with the region's frame replaced by `frame` (one of its VisibleFrame).
    QuadShape(const Region* region, std::uint8_t opacity, const Frame& f) {
        if (!region || !region->atlas) return;
        // The one-texel margin of a region on the atlas edge reaches past [0, 1]; the edge texel
        // is what clamped sampling would show there anyway.
        auto clamp01 = [](float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); };
        const float u0 = clamp01(f.tx0), u1 = clamp01(f.tx1), v0 = clamp01(f.ty0), v1 = clamp01(f.ty1);
        const Color32 tint{255, 255, 255, opacity};
        const Vertex corners[4] = {{0, 0, u0, v1, tint}, {0, 0, u0, v0, tint}, {0, 0, u1, v0, tint}, {0, 0, u1, v1, tint}};
        static_assert(sizeof(corners) == sizeof(words_));
        std::memcpy(words_, corners, sizeof(words_));
        // Corners 0 1 | 2 3 in (x, y, x, y) lanes: x = (p.x + vx·s.x) − vy·s.y and
        // y = (p.y + vx·s.y) + vy·s.x, with s and its swap (s.y, s.x) in the same lanes.
        along01_ = Float4{f.vx0, f.vx0, f.vx0, f.vx0};
        along23_ = Float4{f.vx1, f.vx1, f.vx1, f.vx1};
        across01_ = Float4{-f.vy0, f.vy0, -f.vy1, f.vy1};
        across23_ = Float4{-f.vy1, f.vy1, -f.vy0, f.vy0};
        drawn_ = true;
    }

    bool IsDrawn() const { return drawn_; }

    // The four corners at `position`, spanned by `scale` (the quad's x axis) and its normal;
    // with `xy`, their output pixels there too (four x, y pairs).
    [[gnu::always_inline]] void Write(Vertex* v, float* xy, const PixelMap& map, Vector2 position, Vector2 scale) const {
        Write(v, xy, map, Lanes(position), scale);
    }
    // The same with the position already in (x, y, x, y) lanes: quads at one point share it.
    [[gnu::always_inline]] void Write(Vertex* v, float* xy, const PixelMap& map, Float4 position, Vector2 scale) const {
        Write(v, xy, map, position, Float4{scale.x, scale.y, scale.x, scale.y}, Float4{scale.y, scale.x, scale.y, scale.x});
    }
    // And the scale too: `s` as (x, y, x, y), `swapped` as (y, x, y, x).
    [[gnu::always_inline]] void Write(Vertex* v, float* xy, const PixelMap& map, Float4 position, Float4 s,
                                      Float4 swapped) const {
        if (!drawn_) {
            WriteEmpty(v, xy, map);
            return;
        }
        // Corner k: (p + vx_k·s) + vy_k·s⊥ with s⊥ = (−s.y, s.x); a − b·c and a + (−b)·c are the
        // same float operation.
        const Float4 xy01 = (position + along01_ * s) + across01_ * swapped;
        const Float4 xy23 = (position + along23_ * s) + across23_ * swapped;
        // The prepared words, then each corner's x y over its placeholder: plain 8-byte stores
        // instead of merging the positions into the words lane by lane.
        auto* out = reinterpret_cast<unsigned char*>(v);
        std::memcpy(out, words_, sizeof(words_));
        const auto* p01 = reinterpret_cast<const unsigned char*>(&xy01);
        const auto* p23 = reinterpret_cast<const unsigned char*>(&xy23);
        std::memcpy(out, p01, 8);
        std::memcpy(out + 20, p01 + 8, 8);
        std::memcpy(out + 40, p23, 8);
        std::memcpy(out + 60, p23 + 8, 8);
        if (xy) {
            const Float4 px01 = xy01 * map.scale + map.offset, px23 = xy23 * map.scale + map.offset;
            std::memcpy(xy, &px01, 16);
            std::memcpy(xy + 4, &px23, 16);
        }
    }
    // The invisible quad: position (0, 0), texture coordinate (0, 0), tint (0, 0, 0, 0).
    [[gnu::always_inline]] static void WriteEmpty(Vertex* v, float* xy, const PixelMap& map) {
        std::memset(static_cast<void*>(v), 0, 4 * sizeof(Vertex));
        if (xy) {
            std::memcpy(xy, &map.empty, 16);
            std::memcpy(xy + 4, &map.empty, 16);
        }
    }
    [[gnu::always_inline]] static void WriteEmpty(Vertex* v) { WriteEmpty(v, nullptr, PixelMap{}); }

private:
    static_assert(sizeof(Vertex) == 20, "five 16-byte words hold one quad");
    Float4 words_[5] = {};
    Float4 along01_ = {}, along23_ = {}, across01_ = {}, across23_ = {};
    bool drawn_ = false;
};

}  // namespace zq
