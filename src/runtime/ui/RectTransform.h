#pragma once
// RectTransform: a node's rectangle, placed in its parent's rectangle.
//   anchorMin/anchorMax: fractions of the parent rect (equal anchors pin a point, different
//     anchors stretch with the parent);
//   pivot: the fraction of this rect that the position refers to and that scale and rotation
//     turn around;
//   anchoredPosition: the pivot's offset from the anchor reference point
//     (the point at `pivot` between the two anchors);
//   sizeDelta: this rect's size minus the size of the anchor rectangle;
//   offsetMin/offsetMax: the rect's lower-left/upper-right corner minus the anchor
//     rectangle's lower-left/upper-right corner (derived; setting one keeps the other).
// A root node (no parent) takes its size from sizeDelta alone. Every Node has one.
#include "runtime/Rect.h"
#include "runtime/Vector2.h"
#include "runtime/ui/Component.h"

namespace zq {

class RectTransform final : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0.0f, 0.0f};
    Vector2 sizeDelta{100.0f, 100.0f};

    // This rect in its own local space: (-pivot × size, size).
    Rect rect() const;
    Vector2 Size() const;
    Vector2 offsetMin() const { return anchoredPosition - Vector2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y}; }
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Resizes along one axis (0 = x, 1 = y) keeping the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);
    // Convenience: anchors and pivot at one point, fixed size, at a position.
    void SetFixed(Vector2 anchor, Vector2 size, Vector2 position = {}, Vector2 pivotAt = {0.5f, 0.5f});
    // Convenience: stretched over the parent with the given insets (left, bottom, right, top).
    void SetStretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    // The parent's rect in the parent's local space ((0,0,0,0) for a root).
    Rect ParentRect() const;
    // Where the pivot sits in the parent's local space with a zero anchoredPosition.
    Vector2 AnchorReference() const;
    // Corners in canvas pixels: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vector2 out[4]) const;
    // Axis-aligned bounds of the world corners.
    Rect WorldRect() const;
    bool ContainsWorldPoint(Vector2 world) const;

    std::unique_ptr<Component> Clone() const override { return nullptr; }  // copied by Node
    void CopyValues(const RectTransform& o) {
        anchorMin = o.anchorMin; anchorMax = o.anchorMax; pivot = o.pivot;
        anchoredPosition = o.anchoredPosition; sizeDelta = o.sizeDelta;
    }

private:
    Vector2 ParentSizeFor() const;
};

}  // namespace zq
