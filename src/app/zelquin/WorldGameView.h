#pragma once
// WorldGameView: the round's screen, the world view of the session with the result panel on
// top. It stands first in the view list (stationary). Its world is drawn in the frame's world
// stage while it is the current view.
#include "render/WorldView.h"
#include "shell/BaseView.h"

namespace zq {

class ResultView;
class Renderer;

class WorldGameView final : public BaseView {
public:
    enum class Mode { Game, Result };

    WorldGameView(const FrameClock& clock, AssetsManager& assetsManager)
        : BaseView("GameView", ViewType::STATIONARY), world_(clock, assetsManager) {}

    ResultView* resultView = nullptr;
    // Fades the menu background out when the round shows (set by the scene).
    std::function<void()> backgroundFadeOut;

    void Init() override {}
    void WillAppear() override;
    void WillDisappear() override;
    // The game state shows the arena alone; the result state adds the result panel.
    void SetMode(Mode mode);
    Mode GetMode() const { return mode_; }
    bool IsShown() const { return shown_; }

    WorldView& World() { return world_; }
    void Update(int width, int height) {
        if (shown_) world_.Update(width, height);
    }
    void Render(Renderer& renderer) {
        if (shown_) world_.Render(renderer);
    }

private:
    WorldView world_;
    Mode mode_ = Mode::Game;
    bool shown_ = false;
};

}  // namespace zq
