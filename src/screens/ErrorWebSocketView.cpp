/*
 * Sends the player to mainMenuView on a click; that pointer must be set beforehand.
 */
#include "screens/ErrorWebSocketView.h"

#include "shell/IGameApp.h"
#include "shell/ScenesManager.h"

namespace zq {

void ErrorWebSocketView::ContinueClick() {
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    scenesManager->SetScene(mainMenuView);
}

}  // namespace zq
