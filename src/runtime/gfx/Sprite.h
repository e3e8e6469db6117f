#pragma once
// Sprite: a rectangle of a texture, with an optional nine-slice border. The sprite shares
// ownership of its texture, so an image never draws a freed texture; a texture owned elsewhere
// (an atlas of the loaded catalogue) is borrowed with Borrow, which can keep its owner alive.
#include <memory>

#include "runtime/Rect.h"
#include "runtime/gfx/Texture.h"

namespace zq {

struct Sprite {
    std::shared_ptr<const Texture> texture;
    // Texture coordinates of the rectangle, 0..1, v up (v = 1 is the texture's top row).
    Rect uv{0, 0, 1, 1};
    // Nine-slice border in texture pixels: left, bottom, right, top.
    float border[4] = {0, 0, 0, 0};

    // Texture pixels of the rectangle.
    Vector2 PixelSize() const {
        if (!texture) return {};
        return {uv.width * static_cast<float>(texture->Width()), uv.height * static_cast<float>(texture->Height())};
    }
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<const Texture> tex) {
        auto s = std::make_shared<Sprite>();
        s->texture = std::move(tex);
        return s;
    }
    // A texture owned by something else. `keepAlive` (e.g. the catalogue data that owns the
    // atlas) is held as long as the sprite; without it the caller keeps the texture alive.
    // `uv` as in the field (v up), such as an atlas region's texture rectangle.
    static std::shared_ptr<Sprite> Borrow(const Texture* tex, Rect uvRect = {0, 0, 1, 1},
                                          std::shared_ptr<const void> keepAlive = {}) {
        auto s = std::make_shared<Sprite>();
        s->texture = std::shared_ptr<const Texture>(std::move(keepAlive), tex);  // aliasing: owns keepAlive only
        s->uv = uvRect;
        return s;
    }
    // A sub-rectangle given in texture pixels (origin top-left), with a nine-slice border.
    static std::shared_ptr<Sprite> FromPixels(std::shared_ptr<const Texture> tex, float x, float y, float w, float h,
                                              float left = 0, float bottom = 0, float right = 0, float top = 0) {
        auto s = std::make_shared<Sprite>();
        float tw = static_cast<float>(tex->Width()), th = static_cast<float>(tex->Height());
        s->uv = {x / tw, 1.0f - (y + h) / th, w / tw, h / th};
        s->border[0] = left;
        s->border[1] = bottom;
        s->border[2] = right;
        s->border[3] = top;
        s->texture = std::move(tex);
        return s;
    }
};

}  // namespace zq
