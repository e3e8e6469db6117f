/*
 * Shows and hides the round's screen; SetMode records the mode and resets world and result panel
 * for a new round, while WillAppear shows the panel if the mode is already Result.
 */
#include "app/zelquin/WorldGameView.h"

#include "runtime/ui/Node.h"
#include "screens/ResultView.h"

namespace zq {

void WorldGameView::WillAppear() {
    shown_ = true;
    if (backgroundFadeOut) backgroundFadeOut();
    if (ViewNode()) ViewNode()->SetActive(true);
    if (resultView && mode_ == Mode::Result) resultView->WillAppear();
}

void WorldGameView::WillDisappear() {
    shown_ = false;
    if (resultView) resultView->WillDisappear();
    if (ViewNode()) ViewNode()->SetActive(false);
}

void WorldGameView::SetMode(Mode mode) {
    mode_ = mode;
    if (mode == Mode::Game) {
        world_.ResetForRound();
        if (resultView) resultView->Reset();
    }
}

}  // namespace zq
