#pragma once
// UiDrawContext: what a component draws with during Canvas::Draw. Geometry is given in the
// node's local UI space; the context maps it through `world` to pixels, flips y for the
// renderer (origin top-left), and batches consecutive draws of one texture into one call.
// Its buffers live as long as the canvas, so a steady UI allocates nothing per frame.
#include <cstdint>
#include <vector>

#include "runtime/Color.h"
#include "runtime/Rect.h"
#include "runtime/gfx/Renderer.h"
#include "runtime/ui/Matrix2D.h"

namespace zq {

class CachedGroup;
class FontLibrary;

class UiDrawContext {
public:
    // Set by the canvas for each node before its components draw.
    Matrix2D world;
    float alpha = 1.0f;
    // UI units to pixels, for crisp text; time for blinking carets.
    float canvasScale = 1.0f;
    float timeSec = 0.0f;
    FontLibrary* fonts = nullptr;

    void Begin(Renderer& renderer);
    // A quad over `local` with texture coordinates `uv` (v up, like local y).
    void AddQuad(const Texture* texture, const Rect& local, const Rect& uv, Color color);
    // An arbitrary triangle list in local space; `uvs` may be null (untextured).
    void AddTriangles(const Texture* texture, const Vector2* local, const Vector2* uvs, int vertexCount,
                      const std::uint16_t* indices, int indexCount, Color color);
    // Intersects the clip with a pixel rect (origin bottom-left) until PopClip.
    void PushClip(const Rect& pixels);
    void PopClip();
    // Pixel rect currently clipped to (bottom-left origin); false when unclipped.
    bool CurrentClip(Rect& out) const;
    // The draws between these go to `group`, which shows them at EndCached (a nested group is
    // drawn as part of the outer one).
    void BeginCached(CachedGroup& group);
    void EndCached(CachedGroup& group);
    void Flush();
    void End();

    int drawCalls = 0;  // since Begin, for the gallery's statistics

private:
    void ApplyClip();
    void Reserve(const Texture* texture, int vertexCount);

    Renderer* renderer_ = nullptr;
    Renderer* frameRenderer_ = nullptr;  // while a group records
    CachedGroup* recording_ = nullptr;
    const Texture* batchTexture_ = nullptr;
    std::vector<Vertex> vertices_;
    std::vector<std::uint16_t> indices_;
    std::vector<Rect> clipStack_;
};

}  // namespace zq
