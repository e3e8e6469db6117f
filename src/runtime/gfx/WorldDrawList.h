#pragma once
// The world pass of a frame: every registered Drawable, by sorting layer then order, through
// one orthographic camera. Only positions are transformed (into a buffer reused frame after
// frame, unless the mesh's builder stored them for this camera); texture coordinates and tints
// are read straight from each mesh's vertex buffer.
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/Rect.h"
#include "runtime/gfx/Camera.h"
#include "runtime/gfx/Renderer.h"
#include "runtime/gfx/Vertex.h"

namespace zq {

class Drawable;
class Texture;

class WorldDrawList {
public:
    // What a Drawable sees while it draws.
    class Frame {
    public:
        Frame(WorldDrawList& list, Renderer& renderer, const Camera& camera);
        Renderer& renderer;
        const Camera& camera;
        const Rect view;
        // Writes the output pixel positions of vertices [first, first + count) and returns the
        // position array of vertex 0, so that absolute indices keep working (stride 8 bytes).
        const float* Transform(std::span<const Vertex> vertices, int first, int count);
        static constexpr int XY_STRIDE = 2 * sizeof(float);
        // pixel = world * Scale() + Offset(), as the camera maps.
        Vector2 Scale() const { return scale_; }
        Vector2 Offset() const { return offset_; }
        // One draw call with positions from Transform and uv and tint from `attrs`.
        void DrawGeometry(const Texture* texture, const float* xy, const Vertex* attrs, int vertexCount,
                          const std::uint16_t* indices, int indexCount, BlendMode blend);

    private:
        WorldDrawList& list_;
        Vector2 scale_, offset_;
    };

    struct Stats {
        int drawables = 0;
        int drawCalls = 0;
        std::int64_t triangles = 0;
    };

    WorldDrawList() = default;
    WorldDrawList(const WorldDrawList&) = delete;
    WorldDrawList& operator=(const WorldDrawList&) = delete;
    ~WorldDrawList();

    // Drawables register themselves; the list never owns them.
    void Add(Drawable* drawable);
    void Remove(Drawable* drawable);
    void MarkUnsorted() { sorted_ = false; }

    // Draws every enabled drawable; the camera's viewport should match the renderer's size.
    void Draw(Renderer& renderer, const Camera& camera);
    const Stats& LastStats() const { return stats_; }

private:
    std::vector<Drawable*> drawables_;
    std::vector<float> xy_;
    std::uint64_t nextSequence_ = 0;
    bool sorted_ = true;
    Stats stats_;
};

}  // namespace zq
