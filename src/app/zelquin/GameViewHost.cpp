#include "app/zelquin/GameViewHost.h"

#include "runtime/ui/Node.h"
#include "screens/ResultView.h"

namespace zq {

GameViewHost::GameViewHost(GameView::Context context) : BaseView("GameView", ViewType::STATIONARY) {
    context.resultView = &panel_;
    view_ = std::make_unique<GameView>(std::move(context));
}

void GameViewHost::Init() { view_->Init(); }

void GameViewHost::WillAppear() {
    shown_ = true;
    if (ViewNode()) ViewNode()->SetActive(true);
    view_->WillAppear();
}

void GameViewHost::WillDisappear() {
    shown_ = false;
    view_->WillDisappear();
    // The result panel sits under this node and goes with it.
    if (ViewNode()) ViewNode()->SetActive(false);
}

void GameViewHost::SetMode(Mode mode) {
    mode_ = mode;
    if (mode == Mode::Game) view_->SetStateGame();
    else view_->SetStateResult();
}

void GameViewHost::Render(Renderer& renderer) {
    if (!shown_) return;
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
