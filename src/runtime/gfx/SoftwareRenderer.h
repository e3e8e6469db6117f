#pragma once
// Headless backend: SDL's software renderer drawing into an offscreen RGBA surface. Needs no
// video subsystem and no display, so tests, benchmarks and the screenshot bot run anywhere.
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/gfx/SdlRenderer.h"

struct SDL_Surface;

namespace zq {

class SoftwareRenderer final : public SdlRenderer {
public:
    // Throws std::invalid_argument for a size outside 1..16384 and std::runtime_error when SDL
    // cannot create the surface or the renderer.
    SoftwareRenderer(int width, int height);
    ~SoftwareRenderer() override;

    void Present() override;
    bool SaveScreenshot(const std::string& path, std::string* error) override;

    // The last presented frame, top row first (a copy taken at Present()).
    Color32 PresentedPixel(int x, int y) const;
    // The surface being drawn right now (before Present()).
    Color32 Pixel(int x, int y) const;

private:
    SDL_Surface* surface_ = nullptr;
    std::vector<std::uint8_t> presented_;
};

}  // namespace zq
