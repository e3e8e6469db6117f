#pragma once
// A renderer that counts what the rasteriser would shade: the area of every triangle after
// clipping to the output and the clip rectangle, in pixels. It passes every call on to an inner
// renderer when it has one, so a real frame can be measured as it is drawn. Overdraw is the
// shaded area over the output's area; triangles whose three tints are fully transparent are
// counted apart, as work that changes no pixel.
#include <cstdint>

#include "runtime/gfx/Renderer.h"

namespace zq {

class PixelCountingRenderer final : public Renderer {
public:
    struct Counts {
        std::int64_t frames = 0;
        double shadedPixels = 0;
        // Part of shadedPixels: triangles drawn with every tint alpha zero.
        double transparentPixels = 0;
        // Part of shadedPixels: untextured, alpha-blended triangles whose tints are all opaque,
        // which would look the same unblended.
        double opaqueFlatPixels = 0;
        std::int64_t triangles = 0;
        std::int64_t drawCalls = 0;
    };

    // Counts only, drawing nothing, at this output size.
    PixelCountingRenderer(int width, int height) : width_(width), height_(height) {}
    // Counts and draws through `inner`, which must outlive this.
    explicit PixelCountingRenderer(Renderer& inner) : inner_(&inner) {}

    int Width() const override { return inner_ ? inner_->Width() : width_; }
    int Height() const override { return inner_ ? inner_->Height() : height_; }
    void BeginFrame(Color clear) override;
    void DrawGeometry(const Texture* texture, const float* xy, int xyStride, const Vertex* attrs, int vertexCount,
                      const std::uint16_t* indices, int indexCount, BlendMode blend) override;
    void SetClip(const Rect* pixels) override;
    // Pixels drawn into a layer count as shaded: the rasteriser does that work too.
    bool BeginLayer(const Texture& target) override;
    void EndLayer() override;
    bool HoldsLayer(const Texture& target) const override { return inner_ && inner_->HoldsLayer(target); }
    void Present() override;
    bool SaveScreenshot(const std::string& path, std::string* error) override;

    const Counts& GetCounts() const { return counts_; }
    void ResetCounts() { counts_ = {}; }
    // Shaded pixels per frame over the output's pixels, for the frames counted so far.
    double OverdrawPerFrame() const;

    // The area of triangle (a, b, c) inside [x0, x1] x [y0, y1], in square pixels.
    static double ClippedTriangleArea(const float* a, const float* b, const float* c, float x0, float y0, float x1, float y1);

private:
    Renderer* inner_ = nullptr;
    int width_ = 0, height_ = 0;
    bool clipped_ = false;
    Rect clip_;
    Counts counts_;
};

}  // namespace zq
