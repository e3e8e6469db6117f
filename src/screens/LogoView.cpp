/*
 * Builds an invisible tappable box with the translated wordmark inside it and counts taps on it.
 * The pointer handler set up in the constructor leads to the counting method, which compares the
 * frame clock with the time kept from the previous tap.
 */
#include "screens/LogoView.h"

#include "runtime/FrameClock.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/PointerEventData.h"
#include "runtime/ui/PointerHandler.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/UiKit.h"

namespace zq {
namespace {
const Logger& LOG = Logger::GetLogger("LogoView");
}  // namespace

LogoView::LogoView(Node& parent, IGameApp& gameApp, const FrameClock& clock) : gameApp_(gameApp), clock_(clock) {
    node_ = parent.CreateChild("LogoView");
    // An invisible face makes the whole box tappable, not only the letters.
    node_->AddComponent<Image>()->color = Color(0, 0, 0, 0);
    node_->AddComponent<PointerHandler>()->onClick = [this](PointerEventData&) { HandleClick(); };
    wordmark_ = UiKit::Text(node_, "Wordmark", gameApp_.GetI18n("index.game.logo"), 46, Label::Alignment::MIDDLE_CENTER,
                            UiKit::Hex(0x7ee081));
    wordmark_->bold = true;
    wordmark_->wrap = false;
    wordmark_->raycastTarget = false;
    wordmark_->node().Rect().SetStretch();
}

void LogoView::HandleClick() {
    const float now = clock_.TimeSec();
    // The gap is measured from the previous tap, not from the first of a run: taps at 1.0, 1.4 and
    // 1.8 s count 1, 2, 3, and one at 2.5 s counts 1 again.
    clickCount_ = now - lastClickTimeSec_ > QUICK_TAP_SEC ? 1 : clickCount_ + 1;
    lastClickTimeSec_ = now;
    LOG.Info("Logo click " + std::to_string(clickCount_));
}

}  // namespace zq
