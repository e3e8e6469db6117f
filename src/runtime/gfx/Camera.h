#pragma once
// Orthographic world camera: a centre and half extents in world units (y up) mapped onto an
// output of pixelWidth x pixelHeight (y down).
#include "runtime/Rect.h"
#include "runtime/Vector2.h"

namespace zq {

class Camera {
public:
    // left/right = position.x -/+ halfWidth, bottom/top = position.y -/+ halfHeight.
    void SetOrthographic(float halfWidth, float halfHeight) {
        halfWidth_ = halfWidth;
        halfHeight_ = halfHeight;
    }
    void SetPosition(Vector2 position) { position_ = position; }
    void SetViewport(int pixelWidth, int pixelHeight) {
        pixelWidth_ = pixelWidth;
        pixelHeight_ = pixelHeight;
    }

    Vector2 Position() const { return position_; }
    float HalfWidth() const { return halfWidth_; }
    float HalfHeight() const { return halfHeight_; }
    int PixelWidth() const { return pixelWidth_; }
    int PixelHeight() const { return pixelHeight_; }
    // The world rectangle the camera shows.
    Rect ViewRect() const {
        return {position_.x - halfWidth_, position_.y - halfHeight_, 2 * halfWidth_, 2 * halfHeight_};
    }

    // pixel = world * Scale() + Offset(), per axis; Scale().y is negative (pixels run down).
    Vector2 Scale() const;
    Vector2 Offset() const;
    // Output pixels, origin top-left, y down.
    Vector2 WorldToPixel(Vector2 world) const;
    // Screen coordinates as the game view uses them: origin bottom-left, y up.
    Vector2 WorldToScreenPoint(Vector2 world) const;
    Vector2 PixelToWorld(Vector2 pixel) const;

private:
    Vector2 position_;
    float halfWidth_ = 1.0f;
    float halfHeight_ = 1.0f;
    int pixelWidth_ = 1;
    int pixelHeight_ = 1;
};

}  // namespace zq
