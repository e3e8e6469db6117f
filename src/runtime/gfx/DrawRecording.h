#pragma once
// A renderer that keeps the draws it is given (vertices in output pixels, textures by address
// and version, clip rectangles) so that they can be compared with another frame's and drawn
// again later, shifted, into a layer or the frame.
#include <cstdint>
#include <vector>

#include "runtime/gfx/Renderer.h"

namespace zq {

class DrawRecording final : public Renderer {
public:
    // Whole pixels a recording covers: [x0, x1) x [y0, y1).
    struct PixelBox {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int Width() const { return x1 - x0; }
        int Height() const { return y1 - y0; }
        bool operator==(const PixelBox&) const = default;
    };

    // Forgets every draw; the output the draws are meant for is `width` x `height`.
    void Start(int width, int height);
    bool Empty() const { return draws_.empty(); }
    std::size_t DrawCount() const { return draws_.size(); }
    // The same draws, vertex for vertex, of the same texture contents under the same clips.
    bool SameAs(const DrawRecording& other) const;
    // The pixels the draws can touch, inside the output and their clips; false when none.
    bool Bounds(PixelBox* box) const;
    // Draws everything into `out`, moved by (dx, dy) pixels; `out` is left unclipped.
    void Replay(Renderer& out, float dx, float dy);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void BeginFrame(Color) override {}
    void DrawGeometry(const Texture* texture, const float* xy, int xyStride, const Vertex* attrs, int vertexCount,
                      const std::uint16_t* indices, int indexCount, BlendMode blend) override;
    void SetClip(const Rect* pixels) override;
    void Present() override {}
    bool SaveScreenshot(const std::string& path, std::string* error) override;

private:
    struct Draw {
        const Texture* texture = nullptr;
        std::uint64_t version = 0;
        BlendMode blend = BlendMode::Alpha;
        int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        bool clipped = false;
        Rect clip;
    };

    int width_ = 0, height_ = 0;
    bool clipped_ = false;
    Rect clip_;
    std::vector<Draw> draws_;
    std::vector<Vertex> vertices_;  // positions in output pixels
    std::vector<std::uint16_t> indices_;
    std::vector<Vertex> moved_;  // replay scratch
};

}  // namespace zq
