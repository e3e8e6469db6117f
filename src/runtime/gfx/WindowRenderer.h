#pragma once
// On-screen backend: a resizable SDL window with an accelerated, vsynced renderer (SDL's
// software renderer when no accelerated driver exists). With read-back on, frames are drawn into
// a target texture the size of the window so that a screenshot always reads the frame that was
// last presented; without it they are drawn straight into the window, which saves copying every
// pixel once more per frame (a software GL stack spends most of its time on pixels).
#include <cstdint>
#include <string>

#include "runtime/gfx/SdlRenderer.h"

struct SDL_Window;

namespace zq {

class WindowRenderer final : public SdlRenderer {
public:
    struct Options {
        std::string title;  // the program names itself
        // The desktop's id for the window (X11 WM_CLASS, Wayland app id): the desktop entry's
        // name, so that the shell shows the entry's icon and name; empty: SDL's default.
        std::string appId;
        std::string iconPng;  // the window icon as PNG bytes; empty: none
        int width = 1280;
        int height = 720;
        bool vsync = true;
        // Screenshots of presented frames (automation and tests); a player's window has none.
        bool readBack = true;
    };

    // Names the program's windows for the desktop after its application id. It changes the
    // environment, which no other thread may read meanwhile: call it before starting threads
    // (the constructor does it too, and then finds nothing left to change).
    static void NameWindows(const std::string& appId);

    // Throws std::runtime_error with SDL's reason when there is no display or no renderer.
    explicit WindowRenderer(const Options& options);
    ~WindowRenderer() override;

    // Picks up a new window size; called by BeginFrame, so the output follows resizes.
    void BeginFrame(Color clear) override;
    void Present() override;
    bool SaveScreenshot(const std::string& path, std::string* error) override;

    void SetTitle(const std::string& title);
    // SDL's id of the window, to match window events.
    std::uint32_t WindowId() const;
    bool Accelerated() const { return accelerated_; }

private:
    void EnsureTarget();

    SDL_Window* window_ = nullptr;
    SDL_Texture* target_ = nullptr;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    bool accelerated_ = false;
    bool videoInit_ = false;
    bool readBack_ = true;
};

}  // namespace zq
