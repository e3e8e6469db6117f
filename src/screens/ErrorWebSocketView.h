#pragma once
// ErrorWebSocketView: the game connection was lost; retry returns to the main menu.
#include "screens/BaseErrorView.h"

namespace zq {

class ErrorWebSocketView final : public BaseErrorView {
public:
    ErrorWebSocketView(IGameApp& gameApp, AssetsManager& assetsManager)
        : BaseErrorView("ErrorWebSocketView", gameApp, assetsManager, "index.game.toaster.serverError",
                        "ErrorWebSocketView") {}

    BaseView* mainMenuView = nullptr;
    void ContinueClick() override;
};

}  // namespace zq
