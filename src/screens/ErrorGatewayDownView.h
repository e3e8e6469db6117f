#pragma once
// ErrorGatewayDownView: the gateway or the catalogue could not be reached. Retry waits 2 s on
// the loading screen, pings the gateway, and on an answer reloads the catalogue.
#include <functional>

#include "screens/BaseErrorView.h"

namespace zq {

class GatewayBridgeManager;
class LoadingView;

class ErrorGatewayDownView final : public BaseErrorView {
public:
    ErrorGatewayDownView(IGameApp& gameApp, AssetsManager& assetsManager, GatewayBridgeManager& gatewayBridge)
        : BaseErrorView("ErrorGatewayDownView", gameApp, assetsManager, "index.game.toaster.gatewayError",
                        "ErrorGatewayDownView"),
          gatewayBridge(gatewayBridge) {}

    LoadingView* loadingView = nullptr;
    BaseView* mainMenuView = nullptr;
    // Told when the retry's reload succeeded (the controller may not have seen a catalogue yet).
    std::function<void()> onReloaded;
    void ContinueClick() override;

private:
    GatewayBridgeManager& gatewayBridge;
};

}  // namespace zq
