#pragma once
// BasePopupView: a screen shown inside the shared popup frame. Subclasses call the base
// WillAppear/WillDisappear first, then slide themselves in (SlideIn/SlideOut).
//
// The please-wait badge is shared by all popups; each popup counts its own captures, and the
// badge hides when the popup that releases last has none left.
#include <cstdint>
#include <set>
#include <string>

#include "shell/BaseView.h"

namespace zq {

class CanvasGroup;
class IGameApp;
class PopupContainerView;

class BasePopupView : public BaseView {
public:
    class PleaseWaitCapture {
    public:
        PleaseWaitCapture() = default;
        PleaseWaitCapture(BasePopupView* parent, std::int32_t number) : parent_(parent), number_(number) {}
        void Release();
        std::int32_t Number() const { return number_; }

    private:
        BasePopupView* parent_ = nullptr;
        std::int32_t number_ = 0;
    };

    using BaseView::BaseView;

    IGameApp* gameApp = nullptr;
    PopupContainerView* popupContainerView = nullptr;
    std::set<std::int32_t> pleaseWaitCapturedBy;

    void WillAppear() override;
    void WillDisappear() override;

    void SetViewParams(const std::string& caption, bool showCoinsPanel);
    PleaseWaitCapture ShowPleaseWait(float autoReleaseAfterSeconds);
    void ReleasePleaseWait(std::int32_t number);

protected:
    // The popups' own motion: in from x = -500, out to x = 500, 0.2 s, under `subject`.
    void SlideIn(const std::string& subject, CanvasGroup* group);
    void SlideOut(const std::string& subject, CanvasGroup* group);
};

}  // namespace zq
