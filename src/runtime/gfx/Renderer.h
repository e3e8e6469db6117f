#pragma once
// The one drawing path of world and UI. Positions are output pixels, origin top-left, y down.
// Texture coordinates follow the look tables: u to the right, v upwards, so v = 1 is the top
// row of a Texture and v = 0 its bottom row (backends flip rows when they upload).
// Positions come in their own strided array so that the world camera can transform them into
// a reused buffer while texture coordinates and tints are read straight from the mesh.
#include <cstdint>
#include <string>

#include "runtime/Color.h"
#include "runtime/Rect.h"
#include "runtime/gfx/Vertex.h"

namespace zq {

class Texture;

// Premultiplied: colours already multiplied by their alpha (what a layer holds), c = s + d (1 - a).
enum class BlendMode { Alpha, Additive, Premultiplied };

class Renderer {
public:
    virtual ~Renderer() = default;

    // Output size in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    virtual void BeginFrame(Color clear) = 0;
    // `xy` points at vertexCount (x, y) float pairs, `xyStride` bytes apart; uv and tint come
    // from `attrs`. A null texture draws the tint alone. Texture coordinates must lie in [0, 1]
    // (SDL drops a draw that has one outside).
    virtual void DrawGeometry(const Texture* texture, const float* xy, int xyStride, const Vertex* attrs,
                              int vertexCount, const std::uint16_t* indices, int indexCount, BlendMode blend) = 0;
    // Convenience: vertices already in output pixels.
    void DrawVertices(const Texture* texture, const Vertex* v, int vertexCount, const std::uint16_t* indices,
                      int indexCount, BlendMode blend) {
        DrawGeometry(texture, &v->posX, static_cast<int>(sizeof(Vertex)), v, vertexCount, indices, indexCount, blend);
    }
    // Clip to a pixel rectangle (top-left origin); nullptr removes the clip.
    virtual void SetClip(const Rect* pixels) = 0;
    // Offscreen layers: the draws between BeginLayer and EndLayer go into `target` (a texture
    // made by Texture::Target), cleared to transparent first, in its own pixels (origin top-left,
    // no clip). What it holds is premultiplied; draw it with BlendMode::Premultiplied, v = 0 at
    // its top row. False when this renderer has no layers: the caller draws directly instead.
    virtual bool BeginLayer(const Texture& target) {
        (void)target;
        return false;
    }
    // Back to the frame, unclipped.
    virtual void EndLayer() {}
    // Whether `target` still holds what was last drawn into it by this renderer (a renderer
    // made anew, or a texture it never drew into, holds nothing).
    virtual bool HoldsLayer(const Texture& target) const {
        (void)target;
        return false;
    }
    virtual void Present() = 0;
    // Reads back the last presented frame as a PNG; false with `error` on failure.
    virtual bool SaveScreenshot(const std::string& path, std::string* error) = 0;
};

}  // namespace zq
