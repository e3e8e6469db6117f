#include "runtime/gfx/HeadlessRenderer.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <SDL.h>

#include "runtime/Log.h"
#include "runtime/gfx/SoftwareRenderer.h"
#include "runtime/gfx/WindowRenderer.h"

namespace zq {
namespace {

const LogChannel& Log() {
    static const std::shared_ptr<LogChannel> LOG = LogChannel::Get("HeadlessRenderer");
    return *LOG;
}

std::unique_ptr<Renderer> Offscreen(int width, int height) {
    // The video driver is chosen when video starts; one already started (a display) is kept.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    WindowRenderer::Options options;
    options.width = width;
    options.height = height;
    options.vsync = false;
    auto renderer = std::make_unique<WindowRenderer>(options);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    if (!renderer->Accelerated()) throw std::runtime_error("no accelerated renderer on the offscreen driver");
    if (renderer->Width() != width || renderer->Height() != height) throw std::runtime_error("offscreen size differs");
    return renderer;
}

}  // namespace

std::unique_ptr<Renderer> HeadlessRenderer::Create(int width, int height, Kind kind) {
    // ZQ_HEADLESS_RENDERER=software asks for the software renderer (the sanitizer runs use it:
    // Mesa's driver is unloaded before the leak check, so its own allocations read as leaks).
    if (const char* wanted = std::getenv("ZQ_HEADLESS_RENDERER"); wanted && std::string(wanted) == "software")
        kind = Kind::Software;
    if (kind == Kind::Best) {
        try {
            return Offscreen(width, height);
        } catch (const std::exception& e) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
            Log().Info(std::string("drawing in software: ") + e.what());
        }
    }
    return std::make_unique<SoftwareRenderer>(width, height);
}

}  // namespace zq
