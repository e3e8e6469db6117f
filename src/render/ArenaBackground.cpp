/*
 * Draws the board as up to three layers, in the order disc, grid, border ring, so that later ones
 * blend over earlier ones. Each layer is built in world coordinates in the shared vertices_ and
 * indices_ and handed over by Flush, which empties both so that the next layer's indices start
 * from zero again. Visibility is decided from the points of the view nearest to and farthest from
 * the world's centre, which is the origin.
 */
#include "render/ArenaBackground.h"

#include <algorithm>
#include <cmath>

#include "render/SortingLayers.h"

namespace zq {
namespace {

constexpr float PI2f = 6.28318531f;

Color32 WithAlpha(Color c, float a) { return Color(c.r, c.g, c.b, std::clamp(a, 0.0f, 1.0f)).ToColor32(); }

}  // namespace

ArenaBackground::ArenaBackground(WorldDrawList* list) : Drawable(list), material_("Arena/Board", BlendMode::Alpha) {
    SetSorting(SortingLayers::BACKGROUND, 0);
    SetWorldRadius(worldRadius_);
}

// A zero or negative radius becomes 1, so the board keeps a positive size. The material floats are
// derived from the radius and must change with it: 500 gives a board scale of 1500.
void ArenaBackground::SetWorldRadius(float radius) {
    worldRadius_ = radius > 0 ? radius : 1.0f;
    material_.SetFloat("_BoardScale", 3.0f * worldRadius_);
    material_.SetFloat("_BorderRadius", worldRadius_);
}

bool ArenaBackground::BoardCovers(const Rect& view) const {
    // The disc is a polygon of CIRCLE_SEGMENTS sides: its edges come as close as R cos(pi / n)
    // to the centre; a little less keeps pixels on an edge's far side out of the question.
    const float inner = 0.999f * worldRadius_ * std::cos(PI2f / (2.0f * CIRCLE_SEGMENTS));
    // Testing the four corners is enough: a disc is convex, so a rectangle whose corners are
    // inside lies inside entirely.
    for (float x : {view.xMin(), view.xMax()}) {
        for (float y : {view.yMin(), view.yMax()}) {
            if (x * x + y * y >= inner * inner) return false;
        }
    }
    return true;
}

void ArenaBackground::Quad(float x0, float y0, float x1, float y1, Color32 tint) {
    // Indices are relative to the vertices already gathered, so several quads can share one draw
    // call.
    const auto b = static_cast<std::uint16_t>(vertices_.size());
    vertices_.push_back({x0, y0, 0, 0, tint});
    vertices_.push_back({x0, y1, 0, 0, tint});
    vertices_.push_back({x1, y1, 0, 0, tint});
    vertices_.push_back({x1, y0, 0, 0, tint});
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(static_cast<std::uint16_t>(b + k));
}

void ArenaBackground::Flush(WorldDrawList::Frame& frame) {
    if (indices_.empty()) return;
    const float* xy = frame.Transform(vertices_, 0, static_cast<int>(vertices_.size()));
    frame.DrawGeometry(material_.mainTexture, xy, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()), material_.blend);
    vertices_.clear();  // capacity stays: no allocation after the first frames
    indices_.clear();
}

void ArenaBackground::Draw(WorldDrawList::Frame& frame) {
    const Rect view = frame.view;
    // The view's point nearest to the origin: a coordinate is 0 where the view spans the axis,
    // otherwise the closer edge. A view with x from 20 to 60 and y from -5 to 5 gives (20, 0),
    // which is on the board when R exceeds 20.
    const float R = worldRadius_;
    // Board disc: a fan around the centre, only when it can be seen.
    const float nearX = std::clamp(0.0f, view.xMin(), view.xMax()), nearY = std::clamp(0.0f, view.yMin(), view.yMax());
    if (nearX * nearX + nearY * nearY < R * R && !boardInClearColor_) {
        const Color32 fill = color_.ToColor32();
        vertices_.push_back({0, 0, 0, 0, fill});
        // Runs one step past the last segment so that the rim's first point is repeated at the
        // end; the last triangle can then use i + 1 without wrapping round.
        for (int i = 0; i <= CIRCLE_SEGMENTS; ++i) {
            const float a = PI2f * i / CIRCLE_SEGMENTS;
            vertices_.push_back({R * std::cos(a), R * std::sin(a), 0, 0, fill});
        }
        for (int i = 1; i <= CIRCLE_SEGMENTS; ++i) {
            indices_.push_back(0);
            indices_.push_back(static_cast<std::uint16_t>(i));
            indices_.push_back(static_cast<std::uint16_t>(i + 1));
        }
        Flush(frame);
    }
    if (nearX * nearX + nearY * nearY < R * R) {
        // Grid lines inside the view, cut to the board (none when zoomed out that far).
        const bool grid = view.width / GRID_SPACING < 2000 && view.height / GRID_SPACING < 2000;
        // Lines take the board's hue but a stronger alpha, with a small constant so they show even
        // on a fully transparent board: 0.1 becomes 0.22 here and 0.33 for the coarse grid.
        const Color32 line = WithAlpha(color_, color_.a * 1.8f + 0.04f);
        auto lines = [&](float spacing, float width, Color32 tint) {
            const float half = width * 0.5f;
            // Starts at the first multiple of the spacing inside the view, which keeps the lines
            // fixed in the world as the camera moves: a left edge at -10 with spacing 4 starts at
            // -8.
            for (float x = std::ceil(view.xMin() / spacing) * spacing; grid && x <= view.xMax(); x += spacing) {
                if (std::fabs(x) >= R) continue;
                // Half the length of the chord at this x, so the line ends at the rim: with R =
                // 500 and x = 300 it runs from -400 to 400 before the view cuts it further.
                const float h = std::sqrt(R * R - x * x);
                const float y0 = std::max(view.yMin(), -h), y1 = std::min(view.yMax(), h);
                if (y1 > y0) Quad(x - half, y0, x + half, y1, tint);
            }
            for (float y = std::ceil(view.yMin() / spacing) * spacing; grid && y <= view.yMax(); y += spacing) {
                if (std::fabs(y) >= R) continue;
                const float w = std::sqrt(R * R - y * y);
                const float x0 = std::max(view.xMin(), -w), x1 = std::min(view.xMax(), w);
                if (x1 > x0) Quad(x0, y - half, x1, y + half, tint);
            }
        };
        lines(GRID_SPACING, GRID_LINE_WIDTH, line);
        if (sprite_ == Sprite::TEAM2) lines(TEAM2_GRID_SPACING, GRID_LINE_WIDTH * 3, WithAlpha(color_, color_.a * 2.5f + 0.08f));
        Flush(frame);
    }
    // Border ring, where it crosses the view.
    const float outer = R + BORDER_WIDTH;
    const float farX = std::max(std::fabs(view.xMin()), std::fabs(view.xMax()));
    const float farY = std::max(std::fabs(view.yMin()), std::fabs(view.yMax()));
    // The ring can be seen only if the farthest corner reaches the inner radius and the nearest
    // point is within the outer one. A view wholly inside the board fails the first test, one far
    // outside it the second.
    if (farX * farX + farY * farY >= R * R && nearX * nearX + nearY * nearY <= outer * outer) {
        const Color32 ring{255, 70, 90, 200};
        for (int i = 0; i < CIRCLE_SEGMENTS; ++i) {
            const float a0 = PI2f * i / CIRCLE_SEGMENTS, a1 = PI2f * (i + 1) / CIRCLE_SEGMENTS;
            // Each segment has four vertices of its own, giving 768 for the ring.
            const auto b = static_cast<std::uint16_t>(vertices_.size());
            vertices_.push_back({R * std::cos(a0), R * std::sin(a0), 0, 0, ring});
            vertices_.push_back({outer * std::cos(a0), outer * std::sin(a0), 0, 0, ring});
            vertices_.push_back({outer * std::cos(a1), outer * std::sin(a1), 0, 0, ring});
            vertices_.push_back({R * std::cos(a1), R * std::sin(a1), 0, 0, ring});
            for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(static_cast<std::uint16_t>(b + k));
        }
        Flush(frame);
    }
}

}  // namespace zq
