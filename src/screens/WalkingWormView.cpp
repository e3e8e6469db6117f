/*
 * Moves a chain of points behind a head and draws one segment per point. The caller places the
 * chain with SetPosition and feeds head positions to MoveHeadTo, which rewrites points2f; Step
 * only reads those points and turns them into segment positions, sizes and angles.
 */
#include "screens/WalkingWormView.h"

#include <cmath>

#include "runtime/ui/Node.h"

namespace zq {

WalkingWormView::WalkingWormView(Node& node, AssetsManager& manager) : BaseWormView(node, manager) {
    const Vector2 size = selfNode.Rect().Size();
    canvActW = size.x;
    canvActH = size.y;
    OnSizeChanged();
    SetSegmentCount(DEFAULT_SEGMENT_COUNT);
}

void WalkingWormView::OnSizeChanged() {
    radius = canvActH / 30.0f;
    ApplyLook();
}

void WalkingWormView::SetSegmentCount(int n) {
    if (n < 1) n = 1;
    ResizeSegments(n, true);
    // Stored as x, y pairs, head first. Points added by growth start at 0, 0 until SetPosition or
    // MoveHeadTo moves them.
    points2f.resize(static_cast<std::size_t>(2 * n), 0.0f);
    segmentCount = n;
    ApplyLook();
}

void WalkingWormView::SetPosition(float x, float y) {
    for (std::size_t i = 0; i + 1 < points2f.size(); i += 2) {
        points2f[i] = x;
        points2f[i + 1] = y;
    }
}

void WalkingWormView::MoveHeadTo(float x, float y) {
    if (points2f.size() < 2) return;
    const float d = std::hypot(x - points2f[0], y - points2f[1]);
    if (!(d > 0.0f)) return;
    // The weights k, k and c add up to 1. A head step of 0.75 radius gives k = 0.25 and c = 0.5;
    // at a steady pace in a straight line, neighbours settle half a radius apart.
    const float k = 0.25f * radius / (d + 0.25f * radius);
    const float c = 1.0f - 2.0f * k;
    float oldPrevX = points2f[0], oldPrevY = points2f[1];
    points2f[0] = x;
    points2f[1] = y;
    for (int j = 1; j < segmentCount; ++j) {
        const std::size_t p = static_cast<std::size_t>(2 * j);
        const float oldX = points2f[p], oldY = points2f[p + 1];
        points2f[p] = k * (oldPrevX + oldX) + c * points2f[p - 2];
        points2f[p + 1] = k * (oldPrevY + oldY) + c * points2f[p - 1];
        oldPrevX = oldX;
        oldPrevY = oldY;
    }
}

void WalkingWormView::Step(float, float) {
    const int n = segmentCount;
    for (int i = 0; i < n; ++i) {
        const std::size_t p = static_cast<std::size_t>(2 * i);
        float angle = 0.0f;
        // The last point has no follower, so it takes the angle of the pair before it.
        if (i < n - 1) angle = std::atan2(points2f[p + 1] - points2f[p + 3], points2f[p] - points2f[p + 2]);
        else if (n > 1) angle = std::atan2(points2f[p - 1] - points2f[p + 1], points2f[p - 2] - points2f[p]);
        segmentArray[static_cast<std::size_t>(i)].SetParams(points2f[p], points2f[p + 1], 2 * radius, 3 * radius, angle,
                                                            skinTint, skinTint);
    }
}

}  // namespace zq
