#pragma once
// GameViewHost: the round's screen in the view stack ("GameView", stationary, first in the
// list). It hosts the in-round GameView (world, HUD and steering controls) and serves as its
// result panel, which is the ResultView over the round in the menu canvas. The world and the
// HUD are updated and drawn only while this view is current. On a desktop, Escape in the
// round opens the pause panel (the server plays on; the player may resume or leave).
#include <functional>
#include <memory>

#include "render/GameView.h"
#include "shell/BaseView.h"

namespace zq {

class Node;
class PauseOverlayView;
class ResultView;
class Renderer;

class GameViewHost final : public BaseView {
public:
    enum class Mode { Game, Result };

    // The context's result panel is replaced by the host's; `resultView` is set by the app.
    explicit GameViewHost(GameView::Context context);
    ~GameViewHost() override;

    ResultView* resultView = nullptr;
    // The pause panel's choices; the panel is already hidden when they run.
    std::function<void()> onPauseShown;
    std::function<void()> onResume;
    std::function<void()> onLeaveRound;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;
    // The game state shows the controls; the result state hides them and shows the result panel.
    void SetMode(Mode mode);
    Mode GetMode() const { return mode_; }
    bool IsShown() const { return shown_; }
    // Shown, or still fading out after it was left.
    bool IsDrawn() const;

    // Escape: opens the pause panel during play, resumes from it.
    void EscapePressed();
    // Enter: resumes while the panel shows (false when there is nothing to do).
    bool EnterPressed();
    bool IsPaused() const;
    PauseOverlayView* Pause() const { return pause_.get(); }
    // Where keyboard navigation runs: the pause panel, else the result panel, else nowhere.
    Node* NavigationRoot() const;

    GameView& View() { return *view_; }
    // Before the engine's step: HUD input, camera, labels, controls.
    void Update() {
        if (shown_) view_->Update();
    }
    // The world, then the HUD over it.
    void Render(Renderer& renderer);

private:
    // The round's result panel as GameView drives it; the app initialises ResultView itself.
    class Panel final : public GameView::ResultPanel {
    public:
        explicit Panel(GameViewHost& host) : host_(host) {}
        void WillAppear() override;
        void WillDisappear() override;

    private:
        GameViewHost& host_;
    };

    void Resume();

    Panel panel_{*this};
    const Localisation* i18n_ = nullptr;
    std::unique_ptr<GameView> view_;
    std::unique_ptr<PauseOverlayView> pause_;
    Mode mode_ = Mode::Game;
    bool shown_ = false;
    bool fadingOut_ = false;
};

}  // namespace zq
