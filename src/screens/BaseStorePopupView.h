#pragma once
// BaseStorePopupView: what the skins and wear screens share. A waving worm shows the item on
// offer over the worn look, arrows and swipes step through the items, and the item panel tells
// the price or why the item is locked. Available items are worn as soon as they are shown, the
// others are bought through StorePurchase. Subclasses say which item is on show, how the
// arrows step and how the item appears on the worm.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "assets/WormLookDescriptor.h"
#include "runtime/FrameLoop.h"
#include "shell/BasePopupView.h"
#include "shell/GameTypes.h"

namespace zq {

class AssetsManager;
class CanvasGroup;
class Logger;
class Node;
class PropertyManager;
class StoreItemPanel;
class UserManager;
class WavingWormView;

class BaseStorePopupView : public BasePopupView {
public:
    struct Item {
        std::int16_t id = 0;
        PropertyType type = PropertyType::EYES;
    };

    ~BaseStorePopupView() override;

    void Init() override;
    void WillDisappear() override;

    // The item on show, or none.
    virtual std::optional<Item> GetStoreItem() const = 0;
    // Shows the item on show in the panel and on the worm, and wears it when `shouldWear`.
    void NotifyStoreItemChange(bool shouldWear);

    void ButtonBuyClick();
    void WormViewPrevClick() { StepClick(-1); }
    void WormViewNextClick() { StepClick(+1); }

    WavingWormView& Preview() { return *wavingWormView; }
    const StoreItemPanel& ItemPanel() const { return *itemPanel_; }

protected:
    // `slideSubject` names the screen's own slide tween; `log` is the screen's logger.
    BaseStorePopupView(const std::string& name, const char* slideSubject, const Logger& log, IGameApp& gameApp,
                       PropertyManager& propertyManager, UserManager& userManager, AssetsManager& assetsManager, FrameLoop& loop);

    // Builds the screen under ViewNode(); Init calls it once, when there is a node.
    virtual void Build() = 0;
    // Takes the current catalogue; Init calls it, and every catalogue reload.
    virtual void AdoptCatalogue() = 0;
    // Whether the arrows have anything to step through, and the step itself.
    virtual bool CanStep() const = 0;
    virtual void StepItem(int direction) = 0;
    // Puts the item on the preview worm over the worn look; `locked` items flicker as phantoms.
    virtual void ShowOnPreview(const WormLookDescriptor& worn, const Item& item, bool locked) = 0;

    // The canvas group every popup fades and slides.
    void BuildCanvasGroup(Node* root);
    // The waving worm and its two arrows, centred at height `y`.
    void BuildPreview(Node* root, float y);
    void BuildItemPanel(Node* root);
    // The common part of appearing: the popup frame titled `caption`, the menu music, the swipe cue.
    void Appear(const std::string& caption);
    void SlideIn() { BasePopupView::SlideIn(slideSubject_, canvasGroup_); }
    void Buy(std::int16_t id, PropertyType type);

    static constexpr float PREVIEW_X = 130.0f;

    PropertyManager& propertyManager_;
    UserManager& userManager_;
    AssetsManager& assetsManager_;
    FrameLoop& loop_;

    CanvasGroup* canvasGroup_ = nullptr;
    std::unique_ptr<WavingWormView> wavingWormView;  // NOLINT(readability-identifier-naming)
    std::unique_ptr<StoreItemPanel> itemPanel_;

private:
    void StepClick(int direction);

    const char* slideSubject_;
    const Logger& log_;
    FrameLoop::Registration update_;
};

}  // namespace zq
