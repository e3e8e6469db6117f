/*
 * Accepts the session's eating, death, appearance and movement events and drops them, keeping no
 * state between calls.
 */
#pragma once
// Plays nothing.
#include "session/IFeedbackManager.h"

namespace zq {

class NullFeedbackManager : public IFeedbackManager {
public:
    void OnGameEat(float, bool, const Portion&) override {}
    void OnWormKilled(float, bool, float) override {}
    void OnWormDied(float, bool, float) override {}
    void OnWormAppeared(std::int16_t, float) override {}
    void OnWormDisappeared(std::int16_t) override {}
    void OnWormMoved(float, std::int16_t, bool) override {}
};

}  // namespace zq
