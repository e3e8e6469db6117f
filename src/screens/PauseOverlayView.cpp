/*
 * Builds a dimmed full-screen layer with a centred panel once, in the constructor, and afterwards
 * only switches its root node on and off. Whether the panel shows is read from that node's active
 * flag, so there is no second field to keep in step.
 */
#include "screens/PauseOverlayView.h"

#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/UiKit.h"

namespace zq {

PauseOverlayView::PauseOverlayView(Node& parent, const std::function<std::string(const std::string&)>& i18n) {
    root_ = parent.CreateChild("PauseOverlayView");
    root_->Rect().SetStretch();
    auto* dim = root_->AddComponent<Image>();
    dim->color = UiKit::Hex(0x0a0c16, 0.55f);  // the round shows through; taps stop here
    Node* box = root_->CreateChild("Box");
    UiKit::Place(box, {0.5f, 0.5f}, {600, 300}, {0, 0});
    UiKit::Panel(box, "Back", UiKit::PanelColor());
    title = UiKit::Text(box, "Title", i18n("index.game.pause.title"), 36);
    title->bold = true;
    UiKit::Place(&title->node(), {0.5f, 1}, {560, 56}, {0, -20});
    notice =
        UiKit::Text(box, "Notice", i18n("index.game.pause.notice"), 22, Label::Alignment::MIDDLE_CENTER, UiKit::DimTextColor());
    UiKit::Place(&notice->node(), {0.5f, 1}, {540, 100}, {0, -82});
    // The two buttons are 265 wide and set 280 apart (-140 and 140), which leaves a gap of 15
    // between them.
    buttonResume = UiKit::MakeButton(box, "ButtonResume", i18n("index.game.pause.resume"), UiKit::PlayColor(), 24);
    UiKit::Place(&buttonResume->node(), {0.5f, 0}, {265, 68}, {-140, 28});
    buttonLeave = UiKit::MakeButton(box, "ButtonLeave", i18n("index.game.pause.leave"), UiKit::WarnColor(), 24);
    UiKit::Place(&buttonLeave->node(), {0.5f, 0}, {265, 68}, {140, 28});
    // The callback is tested at click time, so the owner may set it after construction, and an
    // empty one does nothing.
    buttonResume->onClick.AddListener([this] {
        if (onResume) onResume();
    });
    buttonLeave->onClick.AddListener([this] {
        if (onLeave) onLeave();
    });
    root_->SetActive(false);
}

void PauseOverlayView::Show() {
    root_->SetActive(true);
    // Nodes added to the parent since the last showing come later in sibling order, so the root
    // moves behind them again each time.
    root_->SetAsLastSibling();
}

void PauseOverlayView::Hide() { root_->SetActive(false); }

bool PauseOverlayView::IsShown() const { return root_->ActiveSelf(); }

}  // namespace zq
