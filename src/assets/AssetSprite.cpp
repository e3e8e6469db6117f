/*
 * Scales a sprite's pixel rectangle by its texture's size; a 64-pixel x in a 256-pixel-wide
 * texture becomes 0.25.
 */
#include "assets/AssetSprite.h"

#include "runtime/gfx/Texture.h"

namespace zq {

Rect AssetSprite::UvRect() const {
    if (!texture || texture->Width() <= 0 || texture->Height() <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(texture->Width());
    const float h = static_cast<float>(texture->Height());
    return {rect.x / w, rect.y / h, rect.width / w, rect.height / h};
}

}  // namespace zq
