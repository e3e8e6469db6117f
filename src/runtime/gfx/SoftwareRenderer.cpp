/*
 * Draws into a surface in memory and keeps a packed copy of the last presented frame. The
 * constructor makes the surface, then an SDL renderer on it, and hands that to the base class.
 * Present copies the surface to `presented_`, which PresentedPixel and SaveScreenshot read, while
 * Pixel reads the surface itself.
 */
#include "runtime/gfx/SoftwareRenderer.h"

#include <cstring>
#include <stdexcept>

#include <SDL.h>

#include "runtime/gfx/Texture.h"

namespace zq {
namespace {

Color32 ReadRgba(const std::uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }

}  // namespace

SoftwareRenderer::SoftwareRenderer(int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        throw std::invalid_argument("renderer size out of range");
    }
    // ABGR8888 is R, G, B, A in memory order on little and big endian alike, as Texture is.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!surface_) throw std::runtime_error(std::string("offscreen surface: ") + SDL_GetError());
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer) {
        // The destructor does not run when the constructor throws, so the surface is freed here.
        SDL_FreeSurface(surface_);
        surface_ = nullptr;
        throw std::runtime_error(std::string("software renderer: ") + SDL_GetError());
    }
    Attach(renderer);
    // Until the first Present, reads and screenshots give transparent black.
    presented_.assign(static_cast<std::size_t>(width) * height * 4, 0);
}

SoftwareRenderer::~SoftwareRenderer() {
    // The renderer draws into the surface, so it goes first.
    DestroyRenderer();
    if (surface_) SDL_FreeSurface(surface_);
}

void SoftwareRenderer::Present() {
    // Comes before the copy because SDL may still hold queued draws, which this call carries out.
    SDL_RenderPresent(Sdl());
    const std::size_t row = static_cast<std::size_t>(surface_->w) * 4;
    const auto* src = static_cast<const std::uint8_t*>(surface_->pixels);
    for (int y = 0; y < surface_->h; ++y) {
        // Surface rows are `pitch` bytes apart and may be padded, while `presented_` is packed, so
        // rows are copied singly.
        std::memcpy(presented_.data() + y * row, src + static_cast<std::size_t>(y) * surface_->pitch, row);
    }
}

Color32 SoftwareRenderer::PresentedPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {};
    // At width 100, pixel (3, 2) starts at byte (2 * 100 + 3) * 4 = 812.
    return ReadRgba(presented_.data() + (static_cast<std::size_t>(y) * surface_->w + x) * 4);
}

Color32 SoftwareRenderer::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {};
    return ReadRgba(static_cast<const std::uint8_t*>(surface_->pixels) + static_cast<std::size_t>(y) * surface_->pitch +
                    static_cast<std::size_t>(x) * 4);
}

bool SoftwareRenderer::SaveScreenshot(const std::string& path, std::string* error) {
    return Texture::SaveRgbaPng(presented_.data(), surface_->w, surface_->h, path, error);
}

}  // namespace zq
