// The SDL event pump against SDL's own event queue (dummy video driver, no display needed).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "runtime/Input.h"
#include "runtime/Screen.h"
#include "runtime/ui/SdlEventPump.h"

namespace zq {
namespace {

struct SdlVideo {
    SDL_Window* window = nullptr;
    SdlVideo() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            window = SDL_CreateWindow("pump", 0, 0, 200, 100, SDL_WINDOW_HIDDEN);
        }
    }
    ~SdlVideo() {
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }

TEST(SdlEventPump, TurnsSdlEventsIntoTheInputModel) {
    SdlVideo video;
    ASSERT_NE(video.window, nullptr) << SDL_GetError();
    Input input;
    Screen screen;
    SdlEventPump pump(input, screen);
    screen.SetSize(200, 100);  // the dummy driver may not report a size before the first event

    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 77;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.1f;  // near the top: y up puts it at 90
    Push(e);
    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    m.button.which = SDL_TOUCH_MOUSEID;  // SDL's copy of the touch: ignored
    m.button.button = SDL_BUTTON_LEFT;
    Push(m);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_SPACE;
    Push(k);
    pump.Poll();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
    EXPECT_EQ(input.GetTouch(0).position, Vector2(50, 90));
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_TRUE(input.GetKey(Input::Key::Space));
    EXPECT_TRUE(input.touchSupported);

    SDL_Event up{};
    up.type = SDL_FINGERUP;
    up.tfinger.fingerId = 77;
    up.tfinger.x = 0.5f;
    up.tfinger.y = 0.5f;
    Push(up);
    SDL_Event q{};
    q.type = SDL_QUIT;
    Push(q);
    pump.Poll();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, Input::TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(0).position, Vector2(100, 50));
    EXPECT_TRUE(pump.quitRequested);
    pump.Poll();
    EXPECT_EQ(input.TouchCount(), 0);

    // Text entry follows the focus wish.
    input.textInputWanted = true;
    pump.Poll();
    EXPECT_TRUE(SDL_IsTextInputActive());
    input.textInputWanted = false;
    pump.Poll();
    EXPECT_FALSE(SDL_IsTextInputActive());
}

}  // namespace
}  // namespace zq
