#pragma once
// No view: remembers the player-name flag, makes no labels.
#include "session/IGameView.h"

namespace zq {

class NullGameView : public IGameView {
public:
    void UpdateParams(const GameParams&, bool shouldShowPlayerNames) override { showPlayerNames_ = shouldShowPlayerNames; }
    bool IsShowPlayerNames() const override { return showPlayerNames_; }
    std::unique_ptr<IWormLabel> CreateWormLabel(const WormConfig&) override { return nullptr; }

private:
    bool showPlayerNames_ = true;
};

}  // namespace zq
