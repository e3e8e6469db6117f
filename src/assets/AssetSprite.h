#pragma once
// A picture cut from a texture: the rectangle (pixels, y up from the texture's bottom edge), the
// pivot in the rectangle's normalised coordinates and the pixels per world unit. It does not own
// its texture; whoever made the sprite keeps the texture alive at least as long.
#include <string>

#include "runtime/Rect.h"
#include "runtime/Vector2.h"

namespace zq {

class Texture;

struct AssetSprite {
    std::string name;
    const Texture* texture = nullptr;
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;

    // Texture coordinates of the rectangle (v = 1 at the texture's top edge).
    Rect UvRect() const;
};

}  // namespace zq
