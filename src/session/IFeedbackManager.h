#pragma once
// Seam to the sound and haptic cues of a round (FeedbackManager). Volumes are 0..1 loudness
// by distance from the own worm's head; pans are -1 (left of it in the view) .. +1 (right).
#include <cstdint>

namespace zq {

class Portion;

class IFeedbackManager {
public:
    virtual ~IFeedbackManager() = default;
    virtual void OnGameEat(float volume, bool isThisWorm, const Portion& portion) = 0;
    virtual void OnWormKilled(float volume, bool isHeadShot, float pan) = 0;
    virtual void OnWormDied(float volume, bool isThis, float pan) = 0;
    virtual void OnWormAppeared(std::int16_t wormId, float volume) = 0;
    virtual void OnWormDisappeared(std::int16_t wormId) = 0;
    virtual void OnWormMoved(float volume, std::int16_t wormId, bool haste) = 0;
};

}  // namespace zq
