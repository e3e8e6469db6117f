/*
 * Moves a content rectangle under a viewport and keeps it within its ends. Wheel steps, drags,
 * glides and position requests go through MoveBy, which applies the change and then the correction
 * that Overshoot computes. A drag also records a speed, and after release Draw spends that speed
 * frame by frame. PreDraw corrects the content when sizes change without a move.
 */
#include "runtime/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "runtime/ui/Node.h"
#include "runtime/ui/PointerEventData.h"
#include "runtime/ui/UiDrawContext.h"

namespace zq {

std::unique_ptr<Component> ScrollRect::Clone() const {
    auto c = std::make_unique<ScrollRect>(*this);
    // The copy starts at rest, even if the source is gliding or held by a pointer. Its content
    // pointer is still the source's until RemapReferences runs.
    c->velocity_ = {};
    c->dragging_ = false;
    return c;
}

void ScrollRect::RemapReferences(const CloneMap& map) { content = map.Map(content); }

bool ScrollRect::TakesPointer(PointerKind kind) const {
    return kind == PointerKind::BeginDrag || kind == PointerKind::Drag || kind == PointerKind::EndDrag ||
           kind == PointerKind::Scroll || kind == PointerKind::Down;
}

// Works in the viewport's local space, where the content's rect is shifted by its local position.
// Content that is not a direct child gives zero, since the two rects would not share that space.
// With a view spanning 0 to 100 and content 300 wide, a content left edge at 20 gives -20, and a
// right edge at 80 gives +20.
Vector2 ScrollRect::Overshoot() const {
    if (!content || &content->node() == &node() || content->node().Parent() != &node()) return {};
    const Rect view = node().Rect().rect();
    const Vector3 p = content->node().LocalPosition();
    const Rect c0 = content->rect();
    const Rect c{p.x + c0.x, p.y + c0.y, c0.width, c0.height};
    Vector2 fix{};
    if (horizontal) {
        if (c.width <= view.width) fix.x = view.xMin() - c.xMin();  // short content: at the left
        else if (c.xMin() > view.xMin()) fix.x = view.xMin() - c.xMin();
        else if (c.xMax() < view.xMax()) fix.x = view.xMax() - c.xMax();
    }
    if (vertical) {
        if (c.height <= view.height) fix.y = view.yMax() - c.yMax();  // short content: at the top
        else if (c.yMax() < view.yMax()) fix.y = view.yMax() - c.yMax();
        else if (c.yMin() > view.yMin()) fix.y = view.yMin() - c.yMin();
    }
    return fix;
}

Vector2 ScrollRect::MoveBy(Vector2 delta) {
    if (!content) return {};
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    const Vector2 before = content->anchoredPosition;
    content->anchoredPosition += delta;
    // Overshoot is measured after the move, so it is the correction for the new place. The
    // difference from the old position is then the move really made, which Drag and Draw rely on.
    content->anchoredPosition += Overshoot();
    const Vector2 moved = content->anchoredPosition - before;
    // Listeners are told only of a real change, so pushing against an end stays silent.
    if (moved != Vector2{}) onValueChanged.Invoke(NormalizedPosition());
    return moved;
}

Vector2 ScrollRect::NormalizedPosition() const {
    if (!content) return {0, 1};
    const Rect view = node().Rect().rect();
    const Vector3 p = content->node().LocalPosition();
    const Rect c0 = content->rect();
    const Rect c{p.x + c0.x, p.y + c0.y, c0.width, c0.height};
    // The range is how far the content can travel. With none on an axis, the result keeps its
    // start value, left or top, and no division by zero occurs. With a view 100 high and content
    // 300 high, the range is 200, and content aligned at the top gives 200 / 200 = 1.
    const float rangeX = c.width - view.width, rangeY = c.height - view.height;
    Vector2 n{0, 1};
    if (rangeX > 0) n.x = std::clamp((view.xMin() - c.xMin()) / rangeX, 0.0f, 1.0f);
    if (rangeY > 0) n.y = std::clamp((view.yMin() - c.yMin()) / rangeY, 0.0f, 1.0f);
    return n;
}

void ScrollRect::SetNormalizedPosition(Vector2 target) {
    if (!content) return;
    // The target becomes a relative move from the present position. With a range of 200, going
    // from y 1 to 0.5 moves the content up by 100.
    const Vector2 now = NormalizedPosition();
    const Rect view = node().Rect().rect();
    const Rect c = content->rect();
    const float rangeX = std::max(0.0f, c.width - view.width), rangeY = std::max(0.0f, c.height - view.height);
    // Content moves opposite to the position: scrolling down (y towards 0) raises the content.
    MoveBy({-(std::clamp(target.x, 0.0f, 1.0f) - now.x) * rangeX, -(std::clamp(target.y, 0.0f, 1.0f) - now.y) * rangeY});
}

void ScrollRect::OnPointer(PointerKind kind, PointerEventData& e) {
    switch (kind) {
        case PointerKind::Down: velocity_ = {}; break;  // a touch stops a glide
        case PointerKind::BeginDrag: dragging_ = true; velocity_ = {}; break;
        case PointerKind::Drag: {
            // Pixels to this node's units (it may be scaled by the canvas or a fitter).
            const Matrix2D inv = node().LocalToWorld().Inverse();
            // Only the matrix's linear part is used, because a drag delta is a direction and
            // length that translation must not shift.
            const Vector2 local{inv.a * e.delta.x + inv.c * e.delta.y, inv.b * e.delta.x + inv.d * e.delta.y};
            const Vector2 moved = MoveBy(local);
            // Speed comes from the move made, not the one asked for, so dragging against an end
            // builds none. Ten units in 0.02 seconds give 500 units a second. A zero frame time
            // keeps the last speed and avoids a division by zero.
            if (e.deltaTimeSec > 0.0f) velocity_ = moved / e.deltaTimeSec;
            break;
        }
        // The speed is left in place here, and Draw starts the glide from it.
        case PointerKind::EndDrag: dragging_ = false; break;
        case PointerKind::Scroll:
            velocity_ = {};
            // A notch away from the user shows what is above: the content moves down.
            MoveBy({e.scrollDelta.x * wheelStep, -e.scrollDelta.y * wheelStep});
            break;
        default: break;
    }
}

void ScrollRect::PreDraw() {
    // Keep inside the limits when the content or viewport changed size.
    if (content && !dragging_) {
        Vector2 fix = Overshoot();
        if (fix != Vector2{}) {
            // Written directly rather than through MoveBy, so this correction does not invoke
            // onValueChanged.
            content->anchoredPosition += fix;
            velocity_ = {};
        }
    }
}

void ScrollRect::Draw(UiDrawContext& ctx) {
    // The glide: frame time comes from the draw clock.
    const float dt = lastTimeSec_ < 0.0f ? 0.0f : std::clamp(ctx.timeSec - lastTimeSec_, 0.0f, 0.1f);
    // Updated before the early return, so time spent at rest or dragging is not charged to the
    // next glide step. The step itself is capped at 0.1 seconds, which keeps a long stall from
    // throwing the content far.
    lastTimeSec_ = ctx.timeSec;
    if (dragging_ || dt <= 0.0f || velocity_ == Vector2{}) return;
    // The power makes the slowdown independent of frame rate. At 0.135 a second, two half-second
    // spans each multiply the speed by about 0.37.
    velocity_ *= std::pow(decelerationRate, dt);
    // Exponential decay never reaches zero by itself, so a glide slower than one unit a second is
    // ended.
    if (velocity_.Length() < 1.0f) {
        velocity_ = {};
        return;
    }
    const Vector2 want = velocity_ * dt;
    const Vector2 moved = MoveBy(want);
    // An axis that made less than half its wanted step is stopped, while the other may glide on.
    // Wanting 10 and moving 3 stops it; moving 6 does not.
    if (std::abs(moved.x) < std::abs(want.x) * 0.5f) velocity_.x = 0;  // hit an end
    if (std::abs(moved.y) < std::abs(want.y) * 0.5f) velocity_.y = 0;
}

}  // namespace zq
