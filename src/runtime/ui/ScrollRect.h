#pragma once
// ScrollRect: a viewport (its node, usually with a RectMask) over a larger `content` child.
// Dragging anywhere inside moves the content (a drag that starts on a button scrolls instead
// of clicking it), a released drag glides on and slows down, and the mouse wheel scrolls by
// `wheelStep` UI units a notch. The content always stays over the viewport: it cannot be
// pulled past its ends, and content smaller than the viewport sits at the top (or left).
#include "runtime/Vector2.h"
#include "runtime/ui/Component.h"
#include "runtime/ui/UiEvent.h"

namespace zq {

class RectTransform;

class ScrollRect final : public Component {
public:
    RectTransform* content = nullptr;
    bool vertical = true;
    bool horizontal = false;
    float wheelStep = 40.0f;
    // Fraction of the glide speed kept after one second.
    float decelerationRate = 0.135f;
    UiEvent<Vector2> onValueChanged;  // the normalized position after every move

    // 0..1 along each axis: y 1 is the top of the content, x 0 its left edge.
    Vector2 NormalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    Vector2 Velocity() const { return velocity_; }
    void StopMovement() { velocity_ = {}; }
    // Moves the content by `delta` UI units (y > 0 shows what lies further down), clamped to
    // its ends, as keys do; returns the move made.
    Vector2 ScrollBy(Vector2 delta) {
        velocity_ = {};
        return MoveBy(delta);
    }

    std::unique_ptr<Component> Clone() const override;
    void RemapReferences(const CloneMap& map) override;
    bool TakesPointer(PointerKind kind) const override;
    void OnPointer(PointerKind kind, PointerEventData& e) override;
    void PreDraw() override;
    void Draw(UiDrawContext& ctx) override;

private:
    // Moves the content by `delta` local units, clamped; returns the move actually made.
    Vector2 MoveBy(Vector2 delta);
    // The move that would bring the content back inside its limits.
    Vector2 Overshoot() const;
    Vector2 velocity_;
    bool dragging_ = false;
    float lastTimeSec_ = -1.0f;
};

}  // namespace zq
