#pragma once
// BaseErrorView: a stationary overlay that reports a failure with a caption, a message and one
// retry button. Subclasses decide what the retry does.
#include <string>

#include "shell/BaseOverlayView.h"

namespace zq {

class AssetsManager;
class Button;
class CanvasGroup;
class IGameApp;
class Label;

class BaseErrorView : public BaseOverlayView {
public:
    BaseErrorView(std::string name, IGameApp& gameApp, AssetsManager& assetsManager, std::string messageKey,
                  std::string tweenSubject);

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;
    virtual void ContinueClick() = 0;

protected:
    IGameApp& gameApp;
    AssetsManager& assetsManager;
    CanvasGroup* canvasGroup = nullptr;
    Label* labelCaption = nullptr;
    Label* textMessage = nullptr;
    Button* buttonContinue = nullptr;

private:
    std::string messageKey_;
    std::string tweenSubject_;
};

}  // namespace zq
