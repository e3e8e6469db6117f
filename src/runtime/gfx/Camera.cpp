/*
 * Derives both mapping directions from one scale and offset, so they stay inverse while the scale
 * is nonzero.
 */
#include "runtime/gfx/Camera.h"

namespace zq {

Vector2 Camera::Scale() const {
    const float sx = halfWidth_ > 0 ? pixelWidth_ / (2 * halfWidth_) : 0.0f;
    // With a half height of 5 and 1000 pixels this is -100: one unit up moves 100 pixels up the
    // output.
    const float sy = halfHeight_ > 0 ? -pixelHeight_ / (2 * halfHeight_) : 0.0f;
    return {sx, sy};
}

Vector2 Camera::Offset() const {
    const Vector2 s = Scale();
    return {pixelWidth_ * 0.5f - position_.x * s.x, pixelHeight_ * 0.5f - position_.y * s.y};
}

Vector2 Camera::WorldToPixel(Vector2 world) const {
    const Vector2 s = Scale(), o = Offset();
    return {world.x * s.x + o.x, world.y * s.y + o.y};
}

Vector2 Camera::WorldToScreenPoint(Vector2 world) const {
    const Vector2 p = WorldToPixel(world);
    return {p.x, pixelHeight_ - p.y};
}

Vector2 Camera::PixelToWorld(Vector2 pixel) const {
    const Vector2 s = Scale(), o = Offset();
    // A zero scale cannot be inverted, so that axis returns the camera's centre.
    return {s.x != 0 ? (pixel.x - o.x) / s.x : position_.x, s.y != 0 ? (pixel.y - o.y) / s.y : position_.y};
}

}  // namespace zq
