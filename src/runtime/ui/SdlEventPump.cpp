/*
 * Drains SDL's event queue into one frame of Input and keeps Screen matched to the window.
 * RefreshScreen measures the pixel size and the point scales, and Poll uses those scales to turn
 * SDL's top-left positions into bottom-left pixels. The remembered windowId_ ties the parts
 * together: window events and RefreshScreen set it, and the fullscreen calls look the window up by
 * it. Poll begins the Input frame before it feeds anything, and settles SDL's text entry after the
 * queue is empty.
 */
#include "runtime/ui/SdlEventPump.h"

#include <SDL.h>

namespace zq {

namespace {
// Works on keycodes, which follow the keyboard layout, not on key positions. For a key that is not
// listed it returns false and leaves `out` unset, so the result must be checked before `out` is
// read.
bool MapKey(SDL_Keycode k, Input::Key& out) {
    switch (k) {
        case SDLK_SPACE: out = Input::Key::Space; return true;
        case SDLK_BACKSPACE: out = Input::Key::Backspace; return true;
        case SDLK_DELETE: out = Input::Key::Delete; return true;
        case SDLK_LEFT: out = Input::Key::Left; return true;
        case SDLK_RIGHT: out = Input::Key::Right; return true;
        case SDLK_HOME: out = Input::Key::Home; return true;
        case SDLK_END: out = Input::Key::End; return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: out = Input::Key::Return; return true;
        case SDLK_ESCAPE: out = Input::Key::Escape; return true;
        case SDLK_TAB: out = Input::Key::Tab; return true;
        case SDLK_UP: out = Input::Key::Up; return true;
        case SDLK_DOWN: out = Input::Key::Down; return true;
        case SDLK_PAGEUP: out = Input::Key::PageUp; return true;
        case SDLK_PAGEDOWN: out = Input::Key::PageDown; return true;
        case SDLK_a: out = Input::Key::A; return true;
        case SDLK_d: out = Input::Key::D; return true;
        case SDLK_w: out = Input::Key::W; return true;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: out = Input::Key::Shift; return true;
        case SDLK_F11: out = Input::Key::F11; return true;
        default: return false;
    }
}

// Id 0 means that no window is known yet. Then, or when the id no longer names a window, the one
// with keyboard focus is taken, and after that the one under the mouse. The result can still be
// null, so callers have to test it.
SDL_Window* AnyWindow(std::uint32_t id) {
    if (SDL_Window* w = id ? SDL_GetWindowFromID(id) : nullptr) return w;
    return SDL_GetKeyboardFocus() ? SDL_GetKeyboardFocus() : SDL_GetMouseFocus();
}
}  // namespace

SdlEventPump::SdlEventPump(Input& input, Screen& screen) : input_(input), screen_(screen) {
    // Desktop SDL starts with text entry on; it is wanted only while a field has focus.
    SDL_StopTextInput();
    // Only a first answer: some platforms list a touch device once it has been used, so Poll sets
    // the flag again at a finger press.
    input_.touchSupported = SDL_GetNumTouchDevices() > 0;
    input_.mousePresent = true;
    // If no window has focus yet this does nothing: the scales stay at 1 until a window event in
    // Poll brings an id.
    RefreshScreen();
}

bool SdlEventPump::SetFullscreen(bool on) {
    SDL_Window* w = AnyWindow(windowId_);
    if (!w) return false;
    // The desktop fullscreen flag contains the bits of SDL_WINDOW_FULLSCREEN, so this test
    // recognises both kinds of fullscreen.
    const bool was = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
    // Stored only on the way from windowed to fullscreen. A second call with `on` would otherwise
    // overwrite the old size with the fullscreen one.
    if (on && !was) SDL_GetWindowSize(w, &windowedWidth_, &windowedHeight_);
    // The desktop's own resolution: no mode switch, the window just covers the screen.
    if (SDL_SetWindowFullscreen(w, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return false;
    // Without a window manager nothing gives the window its old size back.
    if (!on && was && windowedWidth_ > 0 && windowedHeight_ > 0) SDL_SetWindowSize(w, windowedWidth_, windowedHeight_);
    // Brings the Screen up to date at once, without waiting for the size event that the next Poll
    // would read.
    RefreshScreen();
    return true;
}

bool SdlEventPump::IsFullscreen() const {
    SDL_Window* w = AnyWindow(windowId_);
    return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
}

// With the hint on, SDL raises finger events from the mouse, and Poll takes them through the same
// cases as those of a real finger.
void SdlEventPump::SetMouseAsTouch(bool on) { SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, on ? "1" : "0"); }

void SdlEventPump::RefreshScreen() {
    SDL_Window* w = AnyWindow(windowId_);
    if (!w) return;
    // Writing the id back keeps later calls on this window even when it has neither keyboard nor
    // mouse focus.
    windowId_ = SDL_GetWindowID(w);
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GetWindowSizeInPixels(w, &pw, &ph);
    SDL_GetWindowSize(w, &ww, &wh);
    // An empty size is not passed on, so the Screen keeps its last usable one.
    if (pw > 0 && ph > 0) screen_.SetSize(pw, ph);
    // Mouse events come in window points, the Screen counts pixels. A window 800 points wide with
    // 1600 pixels gives 2, so a mouse x of 100 becomes pixel 200.
    pointScaleX_ = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
    pointScaleY_ = wh > 0 ? static_cast<float>(ph) / static_cast<float>(wh) : 1.0f;
    float ddpi = 0.0f;
    int display = SDL_GetWindowDisplayIndex(w);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0) screen_.SetDpi(ddpi);
    else screen_.SetDpi(0.0f);  // unknown: readers fall back
}

void SdlEventPump::Poll() {
    // Has to come before the first Feed call, since everything fed below belongs to the new frame.
    input_.BeginFrame();
    const float height = static_cast<float>(screen_.Height());
    // SDL counts y downwards from the top. With a height of 1200 pixels and a scale of 2, a mouse
    // y of 100 becomes 1200 - 200 = 1000.
    auto mousePos = [&](int x, int y) {
        return Vector2{static_cast<float>(x) * pointScaleX_, height - static_cast<float>(y) * pointScaleY_};
    };
    // Finger positions are fractions of the window, so they are multiplied by the pixel size and
    // need no point scale. An ny of 0.25 in 1200 pixels gives 900.
    auto fingerPos = [&](float nx, float ny) { return Vector2{nx * static_cast<float>(screen_.Width()), height - ny * height}; };
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: quitRequested = true; break;
            case SDL_APP_WILLENTERBACKGROUND:
                // Cancelled before the callback runs: once the application is in the background,
                // the release of a held finger may never be delivered.
                input_.CancelAll();
                if (onPause) onPause(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                if (onPause) onPause(false);
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // A move can take the window to a display with another density, so it needs
                    // the same refresh as a resize.
                    case SDL_WINDOWEVENT_MOVED:
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                        windowId_ = ev.window.windowID;
                        RefreshScreen();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // The release of a button or key held now may go to another window, so
                        // nothing may stay pressed here.
                        input_.CancelAll();
                        if (onFocusChanged) onFocusChanged(false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        if (onFocusChanged) onFocusChanged(true);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (onMinimised) onMinimised(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        if (onMinimised) onMinimised(false);
                        break;
                    default: break;
                }
                break;
            case SDL_FINGERDOWN:
                input_.touchSupported = true;
                input_.FeedTouchDown(static_cast<std::int64_t>(ev.tfinger.fingerId), fingerPos(ev.tfinger.x, ev.tfinger.y));
                break;
            case SDL_FINGERMOTION:
                input_.FeedTouchMove(static_cast<std::int64_t>(ev.tfinger.fingerId), fingerPos(ev.tfinger.x, ev.tfinger.y));
                break;
            case SDL_FINGERUP:
                input_.FeedTouchUp(static_cast<std::int64_t>(ev.tfinger.fingerId), fingerPos(ev.tfinger.x, ev.tfinger.y));
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;  // made up from a touch
                input_.FeedMouseMove(mousePos(ev.motion.x, ev.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (ev.button.which == SDL_TOUCH_MOUSEID) break;
                // Input's numbering differs from SDL's, which puts the middle button before the
                // right one. Other buttons become -1 and are dropped.
                int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
                        : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
                if (b >= 0) input_.FeedMouseButton(b, ev.type == SDL_MOUSEBUTTONDOWN, mousePos(ev.button.x, ev.button.y));
                break;
            }
            case SDL_MOUSEWHEEL: {
                if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
                // Flipped means that the system has reversed the wheel, and the factor turns it
                // back: a flipped preciseY of 0.5 is fed as -0.5. The precise values keep the
                // fractions of a notch that touchpads send.
                float dir = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                input_.FeedMouseWheel({ev.wheel.preciseX * dir, ev.wheel.preciseY * dir});
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool ctrl = (ev.key.keysym.mod & KMOD_CTRL) != 0;
                // Paste is fed as ordinary text, so it passes through the same filtering and limit
                // as typing. While text entry is off, Ctrl+V falls through to MapKey, which does
                // not know V.
                if (ev.type == SDL_KEYDOWN && ctrl && ev.key.keysym.sym == SDLK_v && textInputOn_) {
                    if (char* clip = SDL_GetClipboardText()) {
                        input_.FeedText(clip);
                        // SDL hands the clipboard string over to the caller, who must release it
                        // with SDL_free.
                        SDL_free(clip);
                    }
                    break;
                }
                Input::Key k;
                if (MapKey(ev.key.keysym.sym, k)) input_.FeedKey(k, ev.type == SDL_KEYDOWN, ctrl);
                break;
            }
            case SDL_TEXTINPUT: input_.FeedText(ev.text.text); break;
            case SDL_TEXTEDITING: input_.FeedComposition(ev.edit.text); break;
            default: break;
        }
    }
    // SDL is called only when the wish changes. A change made between two Polls is picked up here,
    // after that Poll's events have been read.
    if (input_.textInputWanted != textInputOn_) {
        textInputOn_ = input_.textInputWanted;
        if (textInputOn_) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
    if (textInputOn_) {
        // Sent on every Poll while entry is on, so the IME's window follows a field that moves.
        // Dividing by the scales turns pixels back into window points; y is passed on without the
        // flip that mousePos makes.
        SDL_Rect r{static_cast<int>(input_.textInputRect[0] / pointScaleX_), static_cast<int>(input_.textInputRect[1] / pointScaleY_),
                   static_cast<int>(input_.textInputRect[2] / pointScaleX_), static_cast<int>(input_.textInputRect[3] / pointScaleY_)};
        SDL_SetTextInputRect(&r);
    }
}

}  // namespace zq
