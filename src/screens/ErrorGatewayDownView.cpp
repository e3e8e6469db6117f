/*
 * Retries the connection from the error screen through a chain of callbacks: show the loading
 * view, wait, ping, reload the assets, then open the main menu. A failed ping or reload brings
 * this same view back, so the player can try again. The loadingView and mainMenuView pointers must
 * be set before the first click.
 */
#include "screens/ErrorGatewayDownView.h"

#include "account/GatewayBridgeManager.h"
#include "assets/AssetsDataLoader.h"
#include "assets/AssetsManager.h"
#include "screens/LoadingView.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/ScenesManager.h"
#include "shell/Scheduler.h"

namespace zq {
namespace {
const Logger& LOG = Logger::GetLogger("ErrorGatewayDownView");
}  // namespace

void ErrorGatewayDownView::ContinueClick() {
    gameApp.PlayFeedback(IGameApp::Cue::Click);
    // The bar stays hidden during the wait and the ping, as there is no progress to show until the
    // reload begins.
    loadingView->HideProgressBar();
    scenesManager->SetScene(loadingView);
    scheduler->Post(
        [this] {
            gatewayBridge.Pub_HealthCheck_Ping(
                [this](const std::string& error) {
                    gameApp.ReportGatewayCall("/pub/healthCheck/ping", error);
                    LOG.Warn("Gateway is down");
                    scenesManager->SetScene(this);
                },
                [this] {
                    gameApp.ReportGatewayCall("/pub/healthCheck/ping", "1200");
                    loadingView->ShowProgressBar();
                    assetsManager.Reload(
                        [this] {
                            // Called before the scene changes, so the listener can act before the
                            // menu is shown.
                            if (onReloaded) onReloaded();
                            scenesManager->SetScene(mainMenuView);
                        },
                                         [this](const std::string&) { scenesManager->SetScene(this); },
                                         [this](AssetsDataLoader::Step step, float value) {
                                             loadingView->SetProgressParams(AssetsDataLoader::StepName(step), value);
                                         });
                });
        },
        2.0f);
}

}  // namespace zq
