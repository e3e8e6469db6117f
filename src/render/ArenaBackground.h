#pragma once
// The arena floor behind everything: the board disc in the game view's background colour, a
// grid on it and the border ring, rebuilt per frame for the part of the world in view. The
// material carries "_BoardScale" (3 R) and "_BorderRadius" (R) as the board shader reads them.
#include <cstdint>
#include <vector>

#include "runtime/Color.h"
#include "runtime/Rect.h"
#include "runtime/gfx/Drawable.h"
#include "runtime/gfx/Material.h"
#include "runtime/gfx/Vertex.h"

namespace zq {

class ArenaBackground final : public Drawable {
public:
    static constexpr float GRID_SPACING = 4.0f;
    static constexpr float GRID_LINE_WIDTH = 0.08f;
    static constexpr float BORDER_WIDTH = 0.6f;
    static constexpr int CIRCLE_SEGMENTS = 192;

    // The board's artwork for the round's mode: a team battle's board carries a coarser second
    // grid, so the two modes read apart at a glance.
    enum class Sprite { ARENA, TEAM2 };
    static constexpr float TEAM2_GRID_SPACING = 16.0f;

    explicit ArenaBackground(WorldDrawList* list);

    void SetSprite(Sprite sprite) { sprite_ = sprite; }
    Sprite GetSprite() const { return sprite_; }

    void SetWorldRadius(float radius);
    float WorldRadius() const { return worldRadius_; }
    // The game view's background colour (hue, lightness and alpha follow the player).
    void SetColor(Color color) { color_ = color; }
    Color GetColor() const { return color_; }
    // The frame was cleared to the board's colour over the clear colour (the board covers the
    // whole view): the disc is left out, grid and ring are drawn as ever.
    void SetBoardInClearColor(bool value) { boardInClearColor_ = value; }
    bool IsBoardInClearColor() const { return boardInClearColor_; }
    // Whether the board disc covers all of `view`.
    bool BoardCovers(const Rect& view) const;
    const Material& GetMaterial() const { return material_; }

    void Draw(WorldDrawList::Frame& frame) override;

private:
    void Quad(float x0, float y0, float x1, float y1, Color32 tint);
    void Flush(WorldDrawList::Frame& frame);

    Material material_;
    float worldRadius_ = 500.0f;
    Color color_{0.5f, 0.8f, 1.0f, 0.1f};
    bool boardInClearColor_ = false;
    Sprite sprite_ = Sprite::ARENA;
    std::vector<Vertex> vertices_;
    std::vector<std::uint16_t> indices_;
};

}  // namespace zq
