/*
 * Keeps a list of open SDL controllers in step with what is plugged in and uses it both ways:
 * Sample copies the first one's state into Input, and the haptic calls all end in Rumble. Refresh
 * updates the list at construction and on each Sample, so a newly plugged controller is neither
 * read nor rumbled before the next Sample. If the SDL subsystem did not start, the list stays
 * empty, Input is told there is no controller and rumbles reach nothing.
 */
#include "runtime/ui/GameControllers.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "runtime/Log.h"

namespace zq {

// Owns the SDL handle, so removing an entry from the list closes the device.
struct GameControllers::Controller {
    SDL_GameController* handle = nullptr;
    SDL_JoystickID id = -1;
    bool rumble = false;
    ~Controller() {
        if (handle) SDL_GameControllerClose(handle);
    }
};

namespace {
float Axis(SDL_GameController* c, SDL_GameControllerAxis axis) {
    // The raw range is -32768 to 32767, so full negative travel would come out just below -1
    // without the clamp.
    return std::clamp(static_cast<float>(SDL_GameControllerGetAxis(c, axis)) / 32767.0f, -1.0f, 1.0f);
}
}  // namespace

GameControllers::GameControllers() {
    initialised_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!initialised_) LogChannel::Get("GameControllers")->Info(std::string("No game controller support: ") + SDL_GetError());
    Refresh();
}

GameControllers::~GameControllers() {
    // Controllers are closed before the subsystem that they belong to is shut down.
    controllers_.clear();
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void GameControllers::Refresh() {
    if (!initialised_) return;
    SDL_GameControllerUpdate();
    // Detached controllers go first and new ones are added at the end, so the one Sample reads
    // stays the same until it is unplugged; then the next in the list takes over.
    std::erase_if(controllers_, [](const std::unique_ptr<Controller>& c) { return !SDL_GameControllerGetAttached(c->handle); });
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        if (!SDL_IsGameController(i)) continue;
        // Device indices shift as controllers come and go, while an instance id stays with its
        // connection, so the id tells whether a device is already open.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (std::any_of(controllers_.begin(), controllers_.end(), [&](const auto& c) { return c->id == id; })) continue;
        auto c = std::make_unique<Controller>();
        c->handle = SDL_GameControllerOpen(i);
        if (!c->handle) continue;
        c->id = id;
        c->rumble = SDL_GameControllerHasRumble(c->handle) == SDL_TRUE;
        LogChannel::Get("GameControllers")
            ->Info(std::string("Controller: ") + (SDL_GameControllerName(c->handle) ? SDL_GameControllerName(c->handle) : "?") +
                   (c->rumble ? " (rumble)" : ""));
        controllers_.push_back(std::move(c));
    }
}

void GameControllers::Sample(Input& input) {
    Refresh();
    if (controllers_.empty()) {
        // A neutral state is fed explicitly, rather than the call being skipped, so that Input
        // hears of a controller being unplugged.
        input.FeedController(false, {}, 0.0f, false);
        return;
    }
    SDL_GameController* c = controllers_.front()->handle;
    // Stick y grows downwards on the device; Input's y is up.
    const Vector2 stick{Axis(c, SDL_CONTROLLER_AXIS_LEFTX), -Axis(c, SDL_CONTROLLER_AXIS_LEFTY)};
    const float trigger = std::max(0.0f, Axis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    const bool south = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A) != 0;
    input.FeedController(true, stick, trigger, south);
}

bool GameControllers::IsSupported() const {
    return std::any_of(controllers_.begin(), controllers_.end(), [](const auto& c) { return c->rumble; });
}

// Both inputs are clamped to 0..1. Each motor keeps at least 30% of the amplitude, and the
// frequency moves the other 70% between them. Amplitude 0.5 at frequency 1 gives 15% low and 50%
// high; at frequency 0 the two swap.
void GameControllers::MotorStrengths(float amplitude, float frequency, std::uint16_t& low, std::uint16_t& high) {
    const float a = std::clamp(amplitude, 0.0f, 1.0f), f = std::clamp(frequency, 0.0f, 1.0f);
    low = static_cast<std::uint16_t>(std::lround(65535.0f * a * (1.0f - 0.7f * f)));
    high = static_cast<std::uint16_t>(std::lround(65535.0f * a * (0.3f + 0.7f * f)));
}

void GameControllers::Rumble(float amplitude, float frequency, float durationSec) {
    std::uint16_t low = 0, high = 0;
    MotorStrengths(amplitude, frequency, low, high);
    // Clamped before the cast, since a negative float does not convert to an unsigned integer: -1
    // becomes 0 ms and 9 seconds become 5000 ms. In SDL a new rumble replaces the one still
    // running on that controller.
    const auto ms = static_cast<Uint32>(std::clamp(durationSec, 0.0f, 5.0f) * 1000.0f);
    for (const auto& c : controllers_)
        if (c->rumble) SDL_GameControllerRumble(c->handle, low, high, ms);
}

// Through MotorStrengths, Selection is a brief tick mostly on the high motor (about 8% low, 25%
// high), while Failure lasts longest and leans on the low one (about 84% low, 33% high).
void GameControllers::PlayPreset(Preset preset) {
    switch (preset) {
        case Preset::Selection: Rumble(0.25f, 1.0f, 0.03f); break;
        case Preset::Success: Rumble(0.6f, 0.6f, 0.15f); break;
        case Preset::Failure: Rumble(0.9f, 0.1f, 0.3f); break;
    }
}

void GameControllers::PlayEmphasis(float amplitude, float frequency) { Rumble(amplitude, frequency, 0.05f); }

// Rumble caps the duration at 5 seconds, so a longer effect has to be started again by the caller.
void GameControllers::PlayConstant(float amplitude, float frequency, float durationSec) {
    Rumble(amplitude, frequency, durationSec);
}

}  // namespace zq
