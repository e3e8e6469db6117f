#pragma once
// What a bot sees, with the whole in-round HUD: the game view of the first player in a window
// (--window, every frame) or on the headless renderer, saved as PNG every few seconds of the
// frame clock while the round is on (--screenshot-dir, --screenshot-every, --size WxH), with
// texts in the chosen language. With `human`, the person at the window steers that player
// with the game's own controls (mouse, keyboard, touch, controller). The program that owns
// the frame loop calls Update before the engine's step and Render in the world stage; with a
// window it also pumps SDL's events into Input().
#include <cstdint>
#include <memory>
#include <string>

#include "render/GameView.h"
#include "runtime/Input.h"
#include "runtime/Screen.h"
#include "runtime/gfx/Renderer.h"
#include "shell/Localisation.h"

namespace zq {

class AssetsManager;
class FontLibrary;

class BotViewer {
public:
    struct Options {
        bool window = false;
        bool human = false;               // the person at the window steers
        std::string screenshotDir;        // empty: no screenshots
        double screenshotEverySec = 5.0;  // > 0
        int width = 1280;
        int height = 720;
        std::string title = "zelquin-bot";
        std::string language;              // empty: the system's
        std::string font = "DejaVu Sans";  // fontconfig family or file; texts are left out without one
    };

    // "1280x720" -> 1280, 720; false for anything else (sides 16 .. 8192).
    static bool ParseSize(const std::string& text, int& width, int& height);

    // Throws std::runtime_error when the window cannot open (no display) or the screenshot
    // directory cannot be made, std::invalid_argument for bad options.
    BotViewer(const FrameClock& clock, AssetsManager& assets, Options options);
    ~BotViewer();

    void InstallInto(Engine::Scene& scene) { view_->InstallInto(scene); }
    void Attach(Engine& engine);

    // Input, camera, zoom, HUD and the engine's view rectangle; before the engine's step.
    void Update();
    // Draws the frame when a window shows it or a screenshot is due, and saves that screenshot.
    void Render();

    GameView& View() { return *view_; }
    Renderer& GetRenderer() { return *renderer_; }
    Input& GetInput() { return input_; }
    Screen& GetScreen() { return screen_; }
    const Localisation& I18n() const { return i18n_; }
    int ScreenshotsSaved() const { return saved_; }
    const std::string& LastScreenshot() const { return lastShot_; }

private:
    const FrameClock& clock_;
    Options options_;
    Localisation i18n_;
    Input input_;
    Screen screen_;
    std::unique_ptr<FontLibrary> fonts_;
    std::unique_ptr<GameView> view_;
    std::unique_ptr<Renderer> renderer_;
    Engine* engine_ = nullptr;
    bool playing_ = false;
    double nextShotSec_ = -1.0;
    int saved_ = 0;
    std::string lastShot_;
    bool shotFailed_ = false;
};

}  // namespace zq
