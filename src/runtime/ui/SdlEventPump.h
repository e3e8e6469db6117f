#pragma once
// SdlEventPump: the frame loop's input stage. Each Poll() starts a new Input frame and turns
// every pending SDL event into it: fingers (with the platform's finger id; Input numbers them),
// the mouse (ignoring the mouse events SDL makes up from touches), keys, text entry and IME
// composition; a window resize or move updates the Screen (pixel size, dpi); focus loss
// cancels every touch; a quit request sets quitRequested. It also starts and stops SDL's text
// entry when Input.textInputWanted changes.
#include <functional>

#include "runtime/Input.h"
#include "runtime/Screen.h"

namespace zq {

class SdlEventPump {
public:
    // SDL's video (or events) subsystem must be initialised, e.g. by the WindowRenderer.
    SdlEventPump(Input& input, Screen& screen);

    void Poll();
    bool quitRequested = false;
    // Called with true when the window gains focus, false when it loses it.
    std::function<void(bool)> onFocusChanged;
    std::function<void(bool minimised)> onMinimised;  // the window was minimised or restored
    // Called with true when the application is paused (sent to the background), false on resume.
    std::function<void(bool)> onPause;

    // The mouse acts as a finger: its presses and drags arrive as touches (for trying touch
    // controls on a desktop).
    void SetMouseAsTouch(bool on);

    // Covers the whole screen with the window (at the desktop's resolution) or gives it back
    // its frame; false when the platform refused.
    bool SetFullscreen(bool on);
    bool IsFullscreen() const;

    // Re-reads the window's pixel size and density into the Screen.
    void RefreshScreen();

private:
    Input& input_;
    Screen& screen_;
    bool textInputOn_ = false;
    std::uint32_t windowId_ = 0;
    float pointScaleX_ = 1.0f, pointScaleY_ = 1.0f;  // window points to pixels
    int windowedWidth_ = 0, windowedHeight_ = 0;     // the size before fullscreen
};

}  // namespace zq
