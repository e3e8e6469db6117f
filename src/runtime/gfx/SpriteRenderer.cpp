/*
 * Builds a four-vertex quad for each draw. SetSprite works out the rectangle around the pivot and
 * its texture coordinates once; Draw then applies the current placement, colour and blend, so
 * changing those fields needs no further call.
 */
#include "runtime/gfx/SpriteRenderer.h"

#include <cmath>

#include "runtime/gfx/Texture.h"

namespace zq {

void SpriteRenderer::SetSprite(const Texture* texture, const Rect& rect, Vector2 pivot, float pixelsPerUnit) {
    texture_ = texture;
    const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    const float w = rect.width / ppu, h = rect.height / ppu;
    // Puts the pivot at the local origin: 200 x 100 pixels at 100 per unit with a centred pivot
    // gives {-1, -0.5, 2, 1}.
    local_ = {-pivot.x * w, -pivot.y * h, w, h};
    if (texture && texture->Width() > 0 && texture->Height() > 0) {
        uv_ = {rect.x / texture->Width(), rect.y / texture->Height(), rect.width / texture->Width(),
               rect.height / texture->Height()};
    } else {
        uv_ = {0, 0, 1, 1};
    }
}

std::array<Vector2, 4> SpriteRenderer::Corners() const {
    const float c = std::cos(rotation), s = std::sin(rotation);
    // Scales first, then rotates about the pivot, then moves, so `scale` acts along the sprite's
    // own axes.
    auto place = [&](float x, float y) {
        x *= scale.x;
        y *= scale.y;
        return Vector2{position.x + x * c - y * s, position.y + x * s + y * c};
    };
    return {place(local_.xMin(), local_.yMin()), place(local_.xMax(), local_.yMin()),
            place(local_.xMax(), local_.yMax()), place(local_.xMin(), local_.yMax())};
}

void SpriteRenderer::Draw(WorldDrawList::Frame& frame) {
    const auto corners = Corners();
    const Color32 tint = color.ToColor32();
    const float u0 = uv_.xMin(), u1 = uv_.xMax(), v0 = uv_.yMin(), v1 = uv_.yMax();
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    // Corners and `uv` share one order, which QUAD relies on to split the quad along the diagonal
    // from 0 to 2.
    for (int i = 0; i < 4; ++i) vertices_[i] = {corners[i].x, corners[i].y, uv[i][0], uv[i][1], tint};
    static constexpr std::uint16_t QUAD[6] = {0, 1, 2, 0, 2, 3};
    const float* xy = frame.Transform(vertices_, 0, 4);
    frame.DrawGeometry(texture_, xy, vertices_.data(), 4, QUAD, 6, blend);
}

}  // namespace zq
