#pragma once
// Draws one picture cut from a texture as a world quad: the rectangle in texture pixels (y up
// from the bottom edge), a pivot in the rectangle's normalised coordinates and pixels per world
// unit give its size; position, rotation and scale place it; the colour tints it.
#include <array>

#include "runtime/Color.h"
#include "runtime/Rect.h"
#include "runtime/Vector2.h"
#include "runtime/gfx/Drawable.h"
#include "runtime/gfx/Renderer.h"

namespace zq {

class Texture;

class SpriteRenderer final : public Drawable {
public:
    explicit SpriteRenderer(WorldDrawList* list) : Drawable(list) {}

    // `texture` is not owned. A null texture draws a flat quad of `rect`'s size.
    void SetSprite(const Texture* texture, const Rect& rect, Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f);
    const Texture* GetTexture() const { return texture_; }

    Vector2 position;
    float rotation = 0.0f;  // radians, counter-clockwise
    Vector2 scale{1.0f, 1.0f};
    Color color = Color::White();
    BlendMode blend = BlendMode::Alpha;

    // The quad's corners in world units (bottom-left, bottom-right, top-right, top-left).
    std::array<Vector2, 4> Corners() const;
    void Draw(WorldDrawList::Frame& frame) override;

private:
    const Texture* texture_ = nullptr;
    Rect local_;  // world-unit rectangle around the pivot
    Rect uv_{0, 0, 1, 1};
    std::array<Vertex, 4> vertices_{};
};

}  // namespace zq
