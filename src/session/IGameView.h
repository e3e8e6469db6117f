#pragma once
// Seam to the in-game view (GameView): round parameters, the player-name flag and labels.
#include <memory>

#include "session/GameParams.h"
#include "session/IWormLabel.h"
#include "session/WormConfig.h"

namespace zq {

class IGameView {
public:
    virtual ~IGameView() = default;
    // A round's parameters arrived; `shouldShowPlayerNames` is the player's setting.
    virtual void UpdateParams(const GameParams& gameParams, bool shouldShowPlayerNames) = 0;
    // Whether other worms get name labels (the flag UpdateParams stored).
    virtual bool IsShowPlayerNames() const = 0;
    // A label for a worm that just became visible; may return nullptr (no label).
    virtual std::unique_ptr<IWormLabel> CreateWormLabel(const WormConfig& wormConfig) = 0;
};

}  // namespace zq
