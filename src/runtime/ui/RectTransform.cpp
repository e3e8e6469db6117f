/*
 * Computes a node's rect from its anchors, pivot and sizeDelta, and converts edge offsets and
 * target sizes back into those fields. Nothing is cached: sizes are worked out through the parents
 * on each call, so a parent's change shows at once. Local rects have their origin at the pivot;
 * the world queries pass them through the node's full matrix.
 */
#include "runtime/ui/RectTransform.h"

#include <algorithm>

#include "runtime/ui/Node.h"

namespace zq {

namespace {
Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
Vector2 Lerp(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
}  // namespace

Rect RectTransform::ParentRect() const {
    const Node* p = node().Parent();
    return p ? p->Rect().rect() : Rect{};
}

Vector2 RectTransform::ParentSizeFor() const {
    const Node* p = node().Parent();
    return p ? p->Rect().Size() : Vector2{};
}

Vector2 RectTransform::Size() const {
    if (!node().Parent()) return sizeDelta;
    // With a parent 400 wide, anchors 0.25 to 0.75 and sizeDelta 20, the width is 200 + 20 = 220.
    // A root has no anchor span, so its sizeDelta is its size.
    return Mul(ParentSizeFor(), anchorMax - anchorMin) + sizeDelta;
}

Rect RectTransform::rect() const {
    Vector2 s = Size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition + Vector2{sizeDelta.x * (1.0f - pivot.x), sizeDelta.y * (1.0f - pivot.y)};
}

void RectTransform::SetOffsetMin(Vector2 v) {
    // The opposite offset is read before sizeDelta changes, which keeps that edge still. With
    // offsetMax 50, a new minimum of 10 and pivot 0.5, sizeDelta becomes 40 and anchoredPosition
    // 30.
    Vector2 max = offsetMax();
    sizeDelta = max - v;
    anchoredPosition = v + Mul(sizeDelta, pivot);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 min = offsetMin();
    sizeDelta = v - min;
    anchoredPosition = min + Mul(sizeDelta, pivot);
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    // Takes off the part of the size the anchors supply, the reverse of Size(). anchoredPosition
    // stays, so the rect grows about its pivot.
    Vector2 parent = node().Parent() ? Mul(ParentSizeFor(), anchorMax - anchorMin) : Vector2{};
    if (axis == 0) sizeDelta.x = size - parent.x;
    else sizeDelta.y = size - parent.y;
}

void RectTransform::SetFixed(Vector2 anchor, Vector2 size, Vector2 position, Vector2 pivotAt) {
    anchorMin = anchorMax = anchor;
    pivot = pivotAt;
    sizeDelta = size;
    anchoredPosition = position;
}

void RectTransform::SetStretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {-(left + right), -(bottom + top)};
    // offsetMin = (left, bottom), offsetMax = (-right, -top)
    anchoredPosition = {left + sizeDelta.x * pivot.x, bottom + sizeDelta.y * pivot.y};
}

Vector2 RectTransform::AnchorReference() const {
    if (!node().Parent()) return {};
    Rect pr = ParentRect();
    // The pivot picks the point between the anchors: anchors 0 and 1 with pivot 0.5 give the
    // middle of the parent's rect.
    Vector2 frac = Lerp(anchorMin, anchorMax, pivot);
    return {pr.x + pr.width * frac.x, pr.y + pr.height * frac.y};
}

void RectTransform::GetWorldCorners(Vector2 out[4]) const {
    Matrix2D m = node().LocalToWorld();
    Rect r = rect();
    out[0] = m.Apply({r.xMin(), r.yMin()});
    out[1] = m.Apply({r.xMin(), r.yMax()});
    out[2] = m.Apply({r.xMax(), r.yMax()});
    out[3] = m.Apply({r.xMax(), r.yMin()});
}

Rect RectTransform::WorldRect() const {
    Vector2 c[4];
    GetWorldCorners(c);
    // Under rotation or negative scale any corner can be outermost, so all four are compared.
    float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
    float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    return Rect::MinMax(x0, y0, x1, y1);
}

bool RectTransform::ContainsWorldPoint(Vector2 world) const {
    Matrix2D inv = node().LocalToWorld().Inverse();
    // A degenerate transform inverts to the zero matrix, which would send every point to the local
    // origin and could count as a hit.
    if (inv.Determinant() == 0.0f) return false;
    Vector2 p = inv.Apply(world);
    Rect r = rect();
    return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
}

}  // namespace zq
