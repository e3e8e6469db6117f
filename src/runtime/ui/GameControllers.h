#pragma once
// GameControllers: the game controllers plugged in (SDL game-controller API), opened as they
// appear. Sample() writes the first controller's left stick, right trigger and south button
// into Input each frame; the Haptics side rumbles every controller that has a motor. With no
// controller (or no SDL joystick support on the machine) it reports no haptics and feeds
// nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/Haptics.h"
#include "runtime/Input.h"

namespace zq {

class GameControllers final : public Haptics {
public:
    GameControllers();
    ~GameControllers() override;
    GameControllers(const GameControllers&) = delete;
    GameControllers& operator=(const GameControllers&) = delete;

    // Opens newly attached controllers and drops detached ones, then feeds Input. Call once
    // per frame after the event pump.
    void Sample(Input& input);
    int Count() const { return static_cast<int>(controllers_.size()); }

    bool IsSupported() const override;
    void PlayPreset(Preset preset) override;
    void PlayEmphasis(float amplitude, float frequency) override;
    void PlayConstant(float amplitude, float frequency, float durationSec) override;

    // Motor strengths (0..65535) for an amplitude and frequency: the frequency shifts the
    // strength from the deep motor (low) to the sharp one (high).
    static void MotorStrengths(float amplitude, float frequency, std::uint16_t& low, std::uint16_t& high);

private:
    struct Controller;
    void Refresh();
    void Rumble(float amplitude, float frequency, float durationSec);

    bool initialised_ = false;
    std::vector<std::unique_ptr<Controller>> controllers_;
};

}  // namespace zq
