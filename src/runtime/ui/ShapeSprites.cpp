/*
 * Draws white shapes whose outline lives only in the alpha channel. Each shape supplies a function
 * giving roughly the distance in pixels inside its edge, or an opacity for the vignette, and Paint
 * samples and clamps it into a texture wrapped as a sprite.
 */
#include "runtime/ui/ShapeSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zq {

namespace {
// Coverage (0..1) per pixel centre, in pixel coordinates with y down.
std::shared_ptr<Sprite> Paint(int w, int h, const std::function<float(float, float)>& coverage) {
    auto tex = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Sampling at pixel centres and clamping a distance gives a soft edge one pixel wide.
            // A centre half a pixel inside yields 0.5, stored as alpha 128.
            const float a = std::clamp(coverage(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 0.0f, 1.0f);
            tex->SetPixel(x, y, Color32{255, 255, 255, static_cast<std::uint8_t>(std::lround(a * 255.0f))});
        }
    }
    tex->Apply();
    return Sprite::FromTexture(std::move(tex));
}
}  // namespace

std::shared_ptr<Sprite> ShapeSprites::Disc(int size) {
    const float r = static_cast<float>(size) / 2.0f;
    return Paint(size, size, [r](float x, float y) { return r - std::hypot(x - r, y - r); });
}

std::shared_ptr<Sprite> ShapeSprites::Ring(int size, float thickness) {
    // With size 32 and thickness 0.25 the radius is 16 and the inner edge 12, so the stroke is 4
    // pixels wide.
    const float r = static_cast<float>(size) / 2.0f, inner = r * (1.0f - thickness);
    return Paint(size, size, [r, inner](float x, float y) {
        const float d = std::hypot(x - r, y - r);
        // The nearer of the two edges decides, so both sides of the stroke are smoothed.
        return std::min(r - d, d - inner);
    });
}

std::shared_ptr<Sprite> ShapeSprites::Arrow(int size) {
    const float s = static_cast<float>(size);
    // A chevron-like head: tip at the right, notch at the back.
    return Paint(size, size, [s](float x, float y) {
        const float u = x / s, v = (y / s - 0.5f) * 2.0f;  // u 0..1 left to right, v -1..1
        const float halfWidth = 0.9f * (1.0f - u);         // narrows toward the tip
        const float notch = 0.25f + 0.35f * std::abs(v);   // back edge cut in
        const float edge = std::min(halfWidth - std::abs(v), u - notch);
        // A v span of 2 covers the full height, so s / 2 turns these units into approximate pixels
        // for smoothing. On the centre row the head runs from u 0.25 to the tip at 1.
        return edge * s * 0.5f;
    });
}

std::shared_ptr<Sprite> ShapeSprites::Vignette(int size) {
    const float r = static_cast<float>(size) / 2.0f;
    return Paint(size, size, [r](float x, float y) {
        const float d = std::hypot(x - r, y - r) / r;
        // Clear up to 0.55 of the radius and opaque from the full radius outward, corners
        // included. At 0.775 the ramp is half way, giving 0.5 to the power 1.5, about 0.35.
        return std::pow(std::clamp((d - 0.55f) / 0.45f, 0.0f, 1.0f), 1.5f);
    });
}

std::shared_ptr<Sprite> ShapeSprites::RoundedPanel(int size, int radius) {
    const float s = static_cast<float>(size), rad = static_cast<float>(radius);
    auto sprite = Paint(size, size, [s, rad](float x, float y) {
        // The nearest point of the rectangle inset by the radius serves as the corner's centre.
        // The radius must not exceed half the size, or the clamp bounds would cross, which
        // std::clamp does not allow.
        const float cx = std::clamp(x, rad, s - rad), cy = std::clamp(y, rad, s - rad);
        return rad - std::hypot(x - cx, y - cy);
    });
    // All four borders equal the radius, so the rounded corners keep their shape when the panel is
    // stretched.
    for (float& b : sprite->border) b = rad;
    return sprite;
}

}  // namespace zq
