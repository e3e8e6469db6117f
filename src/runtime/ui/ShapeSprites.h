#pragma once
// ShapeSprites: small anti-aliased white shapes drawn into textures once, for widgets that
// need a disc, a ring, an arrow head or a soft-edged panel without artwork. Tint them with the
// image colour.
#include <memory>

#include "runtime/gfx/Sprite.h"

namespace zq {

class ShapeSprites {
public:
    // A filled disc of `size` pixels across.
    static std::shared_ptr<Sprite> Disc(int size);
    // A ring whose stroke is `thickness` (0..1) of the radius.
    static std::shared_ptr<Sprite> Ring(int size, float thickness);
    // An arrow head pointing along +x (to the right), `size` pixels square.
    static std::shared_ptr<Sprite> Arrow(int size);
    // Transparent in the middle, opaque towards the edges (a lens or vignette), `size` square.
    static std::shared_ptr<Sprite> Vignette(int size);
    // A rounded rectangle of `size` pixels with corner `radius`, nine-sliced at the radius.
    static std::shared_ptr<Sprite> RoundedPanel(int size, int radius);
};

}  // namespace zq
