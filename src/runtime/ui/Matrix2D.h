#pragma once
// A 2D affine transform: p' = (a·x + c·y + tx, b·x + d·y + ty). Maps a node's local UI space to
// its parent's, and through the canvas root to pixels (origin bottom-left, y up).
#include <cmath>

#include "runtime/Vector2.h"

namespace zq {

struct Matrix2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix2D Identity() { return {}; }
    // Translate · rotate (radians, counter-clockwise) · scale, the order of a transform.
    static Matrix2D TRS(Vector2 t, float rotation, Vector2 s) {
        float cs = std::cos(rotation), sn = std::sin(rotation);
        if (rotation == 0.0f) { cs = 1.0f; sn = 0.0f; }
        return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
    }

    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Matrix2D operator*(const Matrix2D& m) const {
        return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d, b * m.c + d * m.d,
                a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
    }
    float Determinant() const { return a * d - b * c; }
    // The inverse; a degenerate (zero-scale) transform yields the zero transform.
    Matrix2D Inverse() const {
        float det = Determinant();
        if (det == 0.0f || !std::isfinite(det)) return {0, 0, 0, 0, 0, 0};
        float id = 1.0f / det;
        return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
    }
    // True when the transform keeps rectangles axis-aligned (no rotation or shear).
    bool IsAxisAligned() const { return b == 0.0f && c == 0.0f; }
};

}  // namespace zq
