#include "app/zelquin/GameViewHost.h"

#include "runtime/ui/Node.h"
#include "screens/PauseOverlayView.h"
#include "screens/ResultView.h"
#include "shell/Localisation.h"

namespace zq {

GameViewHost::GameViewHost(GameView::Context context) : BaseView("GameView", ViewType::STATIONARY) {
    context.resultView = &panel_;
    i18n_ = context.i18n;
    view_ = std::make_unique<GameView>(std::move(context));
}

GameViewHost::~GameViewHost() = default;

void GameViewHost::Init() {
    view_->Init();
    if (!ViewNode() || !i18n_) return;
    pause_ = std::make_unique<PauseOverlayView>(*ViewNode(), [this](const std::string& key) { return i18n_->GetI18n(key); });
    pause_->onResume = [this] { Resume(); };
    pause_->onLeave = [this] {
        pause_->Hide();
        if (onLeaveRound) onLeaveRound();
    };
}

void GameViewHost::EscapePressed() {
    if (!pause_ || !shown_) return;
    if (pause_->IsShown()) {
        Resume();
    } else if (mode_ == Mode::Game) {
        pause_->Show();
        if (onPauseShown) onPauseShown();
    }
}

bool GameViewHost::EnterPressed() {
    if (!IsPaused()) return false;
    Resume();
    return true;
}

void GameViewHost::Resume() {
    pause_->Hide();
    if (onResume) onResume();
}

bool GameViewHost::IsPaused() const { return pause_ && pause_->IsShown(); }

Node* GameViewHost::NavigationRoot() const {
    if (IsPaused()) return &pause_->ViewNode();
    if (mode_ == Mode::Result && resultView) return resultView->ViewNode();
    return nullptr;
}

void GameViewHost::WillAppear() {
    shown_ = true;
    if (ViewNode()) ViewNode()->SetActive(true);
    view_->WillAppear();
}

void GameViewHost::WillDisappear() {
    fadingOut_ = shown_;
    shown_ = false;
    if (pause_) pause_->Hide();
    view_->WillDisappear();
    // The result panel sits under this node and goes with it.
    if (ViewNode()) ViewNode()->SetActive(false);
}

void GameViewHost::SetMode(Mode mode) {
    mode_ = mode;
    if (mode == Mode::Result && IsPaused()) Resume();  // the round is over: nothing to pause
    if (mode == Mode::Game) view_->SetStateGame();
    else view_->SetStateResult();
}

bool GameViewHost::IsDrawn() const {
    // The view's fade-out ends by deactivating its HUD root: until then the round stays drawn.
    return shown_ || (fadingOut_ && view_->HudCanvas().Root().ActiveSelf());
}

void GameViewHost::Render(Renderer& renderer) {
    if (!IsDrawn()) {
        fadingOut_ = false;
        return;
    }
    view_->Render(renderer);
    view_->RenderHud(renderer);
}

void GameViewHost::Panel::WillAppear() {
    if (host_.resultView) host_.resultView->WillAppear();
}

void GameViewHost::Panel::WillDisappear() {
    // Only a new round's game state hides the panel: a fade-in still pending from the last
    // result must not come over it.
    if (host_.resultView) host_.resultView->Reset();
}

}  // namespace zq
