/*
 * Opens the SDL window and its renderer, and routes each frame either straight to the window or
 * through a window-sized texture that screenshots read. The constructor starts SDL video, creates
 * the window and then the renderer, and undoes those steps by hand if one fails. BeginFrame()
 * calls EnsureTarget() to follow the window's size and choose where drawing goes. Present() copies
 * the texture to the window when there is one, then binds it again, and SaveScreenshot() relies on
 * that binding.
 */
#include "runtime/gfx/WindowRenderer.h"

#include <stdexcept>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <stdlib.h>

#include <cstdlib>

#include "runtime/gfx/Texture.h"

#include "runtime/Log.h"

namespace zq {
namespace {

const LogChannel& Log() {
    static const std::shared_ptr<LogChannel> log = LogChannel::Get("WindowRenderer");
    return *log;
}

}  // namespace

void WindowRenderer::NameWindows(const std::string& appId) {
    if (appId.empty()) return;
    // SDL reads these when the video system starts; a value the user set wins. Only a missing
    // one touches the environment.
    for (const char* name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"})
        if (!std::getenv(name)) ::setenv(name, appId.c_str(), 0);
}

WindowRenderer::WindowRenderer(const Options& options) : readBack_(options.readBack) {
    NameWindows(options.appId);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw std::runtime_error(std::string("no display: ") + SDL_GetError());
    }
    videoInit_ = true;
    // Nothing is drawn with depth or stencil: a window without them spares a window-sized
    // buffer that a software GL would keep in memory.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width > 0 ? options.width : 1280, options.height > 0 ? options.height : 720,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        // The message is copied first because the cleanup calls into SDL, which may replace the
        // error text. A throwing constructor never reaches the destructor, so video is shut down
        // here.
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoInit_ = false;
        throw std::runtime_error("cannot open a window: " + why);
    }
    if (!options.iconPng.empty()) {
        // The 1 hands the stream to SDL_image, which closes it even when decoding fails. A bad
        // icon is only logged, and the window opens without one.
        SDL_RWops* bytes = SDL_RWFromConstMem(options.iconPng.data(), static_cast<int>(options.iconPng.size()));
        if (SDL_Surface* icon = bytes ? IMG_Load_RW(bytes, 1) : nullptr) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        } else {
            Log().Warn(std::string("window icon not decoded: ") + SDL_GetError());
        }
    }
    const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    SDL_Renderer* renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    // Recorded before the software fallback reuses the pointer, so it tells which of the two
    // attempts succeeded.
    accelerated_ = renderer != nullptr;
    if (!renderer) {
        Log().Warn(std::string("no accelerated renderer, drawing in software: ") + SDL_GetError());
        renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        const std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoInit_ = false;
        throw std::runtime_error("cannot create a renderer: " + why);
    }
    Attach(renderer);
    Log().Info("renderer " + DriverName() + (accelerated_ ? " (accelerated)" : " (software)"));
    EnsureTarget();
}

// Tears down in reverse order of creation: the texture belongs to the renderer, and the renderer
// draws into the window.
WindowRenderer::~WindowRenderer() {
    if (target_) SDL_DestroyTexture(target_);
    DestroyRenderer();
    if (window_) SDL_DestroyWindow(window_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowRenderer::EnsureTarget() {
    // SDL reports the bound texture's size as the output size, so the window must be the target
    // before the size is refreshed, or a resize would go unnoticed.
    SDL_SetRenderTarget(Sdl(), nullptr);
    RefreshOutputSize();
    if (!readBack_) return;
    if (target_ && targetWidth_ == Width() && targetHeight_ == Height()) {
        SDL_SetRenderTarget(Sdl(), target_);
        return;
    }
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
    // With no area or no target support, target_ stays null and frames go directly to the window.
    if (Width() <= 0 || Height() <= 0 || !SDL_RenderTargetSupported(Sdl())) return;
    target_ = SDL_CreateTexture(Sdl(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, Width(), Height());
    if (!target_) {
        Log().Warn(std::string("no target texture, screenshots disabled: ") + SDL_GetError());
        return;
    }
    // The copy in Present() must replace the window's pixels, whatever alpha the frame left in the
    // texture.
    SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
    // Stored only once the texture exists; after a failure target_ is null, so the next
    // BeginFrame() tries again.
    targetWidth_ = Width();
    targetHeight_ = Height();
    SDL_SetRenderTarget(Sdl(), target_);
}

void WindowRenderer::BeginFrame(Color clear) {
    EnsureTarget();
    SdlRenderer::BeginFrame(clear);
}

void WindowRenderer::Present() {
    if (target_) {
        SDL_SetRenderTarget(Sdl(), nullptr);
        // A clip rectangle left on the window would cut off part of the full-window copy.
        SDL_RenderSetClipRect(Sdl(), nullptr);
        SDL_RenderCopy(Sdl(), target_, nullptr, nullptr);
    }
    SDL_RenderPresent(Sdl());
    if (target_) SDL_SetRenderTarget(Sdl(), target_);
}

bool WindowRenderer::SaveScreenshot(const std::string& path, std::string* error) {
    if (!target_) {
        if (error) *error = readBack_ ? "this renderer cannot read back frames" : "this window keeps no frames to read back";
        return false;
    }
    // Widening before multiplying keeps the product out of int. A 1280x720 target needs 3,686,400
    // bytes, in rows of 5,120.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(targetWidth_) * targetHeight_ * 4);
    if (SDL_RenderReadPixels(Sdl(), nullptr, SDL_PIXELFORMAT_ABGR8888, pixels.data(), targetWidth_ * 4) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    return Texture::SaveRgbaPng(pixels.data(), targetWidth_, targetHeight_, path, error);
}

void WindowRenderer::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

std::uint32_t WindowRenderer::WindowId() const { return SDL_GetWindowID(window_); }

}  // namespace zq
