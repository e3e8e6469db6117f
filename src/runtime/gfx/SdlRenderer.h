#pragma once
// The SDL_Renderer drawing path both backends share: texture upload cache, geometry, clip.
// SDL types stay forward-declared so that game code never sees SDL headers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gfx/Renderer.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace zq {

class SdlRenderer : public Renderer {
public:
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void BeginFrame(Color clear) override;
    void DrawGeometry(const Texture* texture, const float* xy, int xyStride, const Vertex* attrs, int vertexCount,
                      const std::uint16_t* indices, int indexCount, BlendMode blend) override;
    void SetClip(const Rect* pixels) override;
    bool BeginLayer(const Texture& target) override;
    void EndLayer() override;
    bool HoldsLayer(const Texture& target) const override;

    // Number of texture uploads so far (tests and stats: a texture that did not change must not
    // be uploaded again).
    std::uint64_t UploadCount() const { return uploads_; }
    // Draws left out whole, and triangles left out of draws, because they could not change a
    // pixel (every tint fully transparent, or beside the output).
    std::uint64_t SkippedDraws() const { return skippedDraws_; }
    std::uint64_t DroppedTriangles() const { return droppedTriangles_; }
    // The driver SDL picked ("software", "opengl", ...).
    std::string DriverName() const;

protected:
    SdlRenderer() = default;
    // Takes ownership of `renderer`; output size comes from the renderer.
    void Attach(SDL_Renderer* renderer);
    void RefreshOutputSize();
    // Destroys the SDL renderer early (before the surface or window it draws into).
    void DestroyRenderer();
    SDL_Renderer* Sdl() const { return renderer_; }

private:
    SDL_Texture* Upload(const Texture& texture);
    SDL_Texture* WhiteTexture();
    // The number of `indices` worth drawing (0: none), in `kept_` when some were left out;
    // `opaqueTints` tells whether every kept tint is opaque.
    int KeepVisible(const float* xy, int xyStride, const Vertex* attrs, int vertexCount, const std::uint16_t* indices,
                    int indexCount, BlendMode blend, bool* opaqueTints);

    SDL_Renderer* renderer_ = nullptr;
    // Untextured geometry samples this white texture in SDL's software renderer, which turns
    // flat rectangles into fills (which ignore additive blending) and textured rectangles into
    // scaled blits (which round the clipped source to whole texels, so it must not be 1x1).
    // The GPU backends draw it untextured: the same colours, and no texture read per pixel.
    SDL_Texture* white_ = nullptr;
    bool software_ = false;
    bool layersWork_ = true;
    bool inLayer_ = false;
    SDL_Texture* frameTarget_ = nullptr;  // the frame's target while a layer is drawn
    // Texture cache entries hold a weak reference to this; once the renderer is gone they no
    // longer touch their SDL_Texture (SDL freed it with the renderer).
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::vector<std::uint8_t> staging_;  // rows flipped for upload, reused
    std::vector<float> flatUv_;          // texture coordinates of untextured draws, reused
    int width_ = 0;
    int height_ = 0;
    std::uint64_t uploads_ = 0;
    std::uint64_t skippedDraws_ = 0;
    std::uint64_t droppedTriangles_ = 0;
    std::vector<std::uint16_t> kept_;  // indices of the triangles kept, reused
    bool rejectionLogged_ = false;
};

}  // namespace zq
