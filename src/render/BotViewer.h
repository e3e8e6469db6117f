#pragma once
// What a bot sees: a world view on a window (--window, every frame) or on the headless
// renderer, saved as PNG every few seconds of the frame clock while the round is on
// (--screenshot-dir, --screenshot-every, --size WxH). The program that owns the frame loop
// calls Update before the engine's step and Render in the world stage; with a window it also
// pumps SDL's events (runtime/ui/SdlEventPump).
#include <cstdint>
#include <memory>
#include <string>

#include "render/WorldView.h"
#include "runtime/gfx/Renderer.h"

namespace zq {

class AssetsManager;

class BotViewer {
public:
    struct Options {
        bool window = false;
        std::string screenshotDir;         // empty: no screenshots
        double screenshotEverySec = 5.0;   // > 0
        int width = 1280;
        int height = 720;
        std::string title = "zelquin-bot";
    };

    // "1280x720" -> 1280, 720; false for anything else (sides 16 .. 8192).
    static bool ParseSize(const std::string& text, int& width, int& height);

    // Throws std::runtime_error when the window cannot open (no display) or the screenshot
    // directory cannot be made, std::invalid_argument for bad options.
    BotViewer(const FrameClock& clock, AssetsManager& assets, Options options);
    ~BotViewer();

    void InstallInto(Engine::Scene& scene) { view_.InstallInto(scene); }
    void Attach(Engine& engine);

    // Camera, zoom and the engine's view rectangle; before the engine's step.
    void Update();
    // Draws the frame when a window shows it or a screenshot is due, and saves that screenshot.
    void Render();

    WorldView& View() { return view_; }
    Renderer& GetRenderer() { return *renderer_; }
    int ScreenshotsSaved() const { return saved_; }
    const std::string& LastScreenshot() const { return lastShot_; }

private:
    const FrameClock& clock_;
    Options options_;
    WorldView view_;
    std::unique_ptr<Renderer> renderer_;
    Engine* engine_ = nullptr;
    double nextShotSec_ = -1.0;
    int saved_ = 0;
    std::string lastShot_;
    bool shotFailed_ = false;
};

}  // namespace zq
