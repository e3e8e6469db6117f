#include "runtime/gfx/Texture.h"

#include <cstring>
#include <stdexcept>

#include <SDL.h>
#include <SDL_image.h>

namespace zq {
namespace {
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
}  // namespace

Texture::Texture(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        throw std::invalid_argument("texture size out of range");
    }
    pixels_.assign(static_cast<std::size_t>(width) * height * 4, 0);
}

std::unique_ptr<Texture> Texture::Decode(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.empty()) {
        if (error) *error = "empty image data";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SurfacePtr decoded(rw ? IMG_Load_RW(rw, 1) : nullptr);
    if (!decoded) {
        if (error) *error = IMG_GetError();
        return nullptr;
    }
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ABGR8888, 0));
    if (!rgba) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    if (rgba->w <= 0 || rgba->h <= 0 || rgba->w > 16384 || rgba->h > 16384) {
        if (error) *error = "image size out of range";
        return nullptr;
    }
    auto tex = std::make_unique<Texture>(rgba->w, rgba->h);
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(tex->pixels_.data() + y * row, src + static_cast<std::size_t>(y) * rgba->pitch, row);
    }
    return tex;
}

bool Texture::SavePng(const std::string& path, std::string* error) const {
    return SaveRgbaPng(pixels_.data(), width_, height_, path, error);
}

bool Texture::SaveRgbaPng(const std::uint8_t* rgba, int width, int height, const std::string& path,
                          std::string* error) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), width, height, 32, width * 4,
                                                    SDL_PIXELFORMAT_ABGR8888));
    if (!s) {
        if (error) *error = SDL_GetError();
        return false;
    }
    if (IMG_SavePNG(s.get(), path.c_str()) != 0) {
        if (error) *error = IMG_GetError();
        return false;
    }
    return true;
}

void Texture::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
}

Color32 Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Texture::Fill(Color32 c) {
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = c.r; pixels_[i + 1] = c.g; pixels_[i + 2] = c.b; pixels_[i + 3] = c.a;
    }
}

}  // namespace zq
