/*
 * Keeps a store screen in step with the item that GetStoreItem names. Arrows and swipes go through
 * StepClick to the subclass's StepItem, while NotifyStoreItemChange passes the item to the panel
 * and the preview worm and can wear it. The buy button leads through a coin check to
 * StorePurchase. Init builds the widgets before it connects listeners and shows the first item;
 * without a view node the listeners still work, but the panel is left alone.
 */
#include "screens/BaseStorePopupView.h"

#include <tuple>

#include "account/UserManager.h"
#include "assets/AssetsManager.h"
#include "assets/PropertyManager.h"
#include "assets/Valuable.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Node.h"
#include "screens/StoreItemPanel.h"
#include "screens/StorePurchase.h"
#include "screens/WavingWormView.h"
#include "shell/IGameApp.h"
#include "shell/ScenesManager.h"
#include "shell/UiKit.h"

namespace zq {

// `slideSubject` is kept as a bare pointer and `log` as a reference, so both must outlive the
// view.
BaseStorePopupView::BaseStorePopupView(const std::string& name, const char* slideSubject, const Logger& log, IGameApp& app,
                                       PropertyManager& properties, UserManager& users, AssetsManager& assets, FrameLoop& loop)
    : BasePopupView(name, ViewType::INTERRUPTABLE),
      propertyManager_(properties),
      userManager_(users),
      assetsManager_(assets),
      loop_(loop),
      itemPanel_(std::make_unique<StoreItemPanel>()),
      slideSubject_(slideSubject),
      log_(log) {
    gameApp = &app;
}

// Defined here because the header only declares the preview and panel classes, and their
// unique_ptrs need the full types to delete them.
BaseStorePopupView::~BaseStorePopupView() = default;

void BaseStorePopupView::BuildCanvasGroup(Node* root) { canvasGroup_ = root->AddComponent<CanvasGroup>(); }

void BaseStorePopupView::BuildPreview(Node* root, float y) {
    Node* preview = root->CreateChild("WavingWormView");
    UiKit::Place(preview, {0.5f, 0.5f}, {640, 170}, {PREVIEW_X, y});
    wavingWormView = std::make_unique<WavingWormView>(*preview, assetsManager_);
    for (const auto& [name, text, x, prev] :
         {std::tuple{"ButtonPrev", "<", PREVIEW_X - 380.0f, true}, std::tuple{"ButtonNext", ">", PREVIEW_X + 380.0f, false}}) {
        Button* b = UiKit::MakeButton(root, name, text, UiKit::Hex(0x2c3147, 0.9f), 36);
        UiKit::Place(&b->node(), {0.5f, 0.5f}, {64, 96}, {x, y});
        // The listener outlives the loop's tuple, so it captures a copy of the flag.
        const bool isPrev = prev;
        b->onClick.AddListener([this, isPrev] { isPrev ? WormViewPrevClick() : WormViewNextClick(); });
    }
}

void BaseStorePopupView::BuildItemPanel(Node* root) {
    // Build comes first because the listener below is attached to the panel's buy button.
    itemPanel_->Build(root, PREVIEW_X);
    itemPanel_->buyButton->onClick.AddListener([this] { ButtonBuyClick(); });
}

void BaseStorePopupView::Init() {
    if (ViewNode()) Build();
    assetsManager_.AddUpdateListener([this] { AdoptCatalogue(); });
    // The listener covers later reloads; this call takes the catalogue as it is now, so that the
    // first item can be shown.
    AdoptCatalogue();
    NotifyStoreItemChange(false);
    // Passing false only refreshes the display; true would call WearProperty again from inside the
    // wear notification.
    propertyManager_.AddOnWearListener([this] { NotifyStoreItemChange(false); });
    if (wavingWormView) {
        wavingWormView->AddSwipeLeftListener([this] { WormViewPrevClick(); });
        wavingWormView->AddSwipeRightListener([this] { WormViewNextClick(); });
        update_ = loop_.Add(FrameStage::Update, [this] {
            // The worm is animated only while the screen is active in the hierarchy.
            if (ViewNode() && ViewNode()->ActiveInHierarchy()) {
                wavingWormView->Tick(loop_.Clock().TimeSec(), loop_.Clock().DeltaTimeSec());
            }
        });
    }
}

void BaseStorePopupView::NotifyStoreItemChange(bool shouldWear) {
    const WormLookDescriptor worn = propertyManager_.GetCurrentLook();
    const auto item = GetStoreItem();
    if (!item) return;
    const Valuable* valuable = propertyManager_.GetValuable(item->id, item->type);
    const bool available = propertyManager_.IsAvailableProperty(item->id, item->type);
    // An item counts as locked when it is neither available nor buyable: an unavailable one with
    // no catalogue entry is locked, one with a buyable entry is not. When there is a node, the
    // panel's answer replaces this value.
    bool locked = !available && (!valuable || valuable->IsNonbuyable());
    if (ViewNode()) {
        const AssetsRegistry registry = assetsManager_.GetAssetsRegistry();
        locked = itemPanel_->ShowState(*gameApp, registry, valuable, available, userManager_.IsSignedIn());
        itemPanel_->ShowDescription(*gameApp, registry, valuable);
    }
    if (wavingWormView) ShowOnPreview(worn, *item, locked);
    if (shouldWear) propertyManager_.WearProperty(item->id, item->type);
}

void BaseStorePopupView::Buy(std::int16_t id, PropertyType type) {
    StorePurchase::Buy(
        log_, *this, propertyManager_, userManager_,
        [this] {
            // The view may have no scenes manager, in which case the gateway error screen is
            // skipped.
            if (scenesManager) scenesManager->SetScene(scenesManager->FindView("ErrorGatewayDownView"));
        },
        id, type);
}

void BaseStorePopupView::ButtonBuyClick() {
    auto item = GetStoreItem();
    const Valuable* valuable = item ? propertyManager_.GetValuable(item->id, item->type) : nullptr;
    // A buy the player cannot pay for says so instead of doing nothing.
    if (valuable && userManager_.GetCoins() < valuable->GetPrice()) {
        gameApp->PlayFeedback(IGameApp::Cue::Error);
        itemPanel_->ShowTooFewCoins(*gameApp, valuable->GetPrice() - userManager_.GetCoins());
        return;
    }
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    if (item) Buy(item->id, item->type);
}

void BaseStorePopupView::StepClick(int direction) {
    // Checked before the cue, so an arrow with nothing to step through stays silent.
    if (!CanStep()) return;
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    StepItem(direction);
}

void BaseStorePopupView::Appear(const std::string& caption) {
    BasePopupView::WillAppear();
    gameApp->SetAudioState(IGameApp::AudioState::MainMenu);
    gameApp->PlayFeedback(IGameApp::Cue::Swipe);
    SetViewParams(caption, true);
}

void BaseStorePopupView::WillDisappear() {
    BasePopupView::WillDisappear();
    // Uses the same subject and canvas group as SlideIn, so both slides act on one target under
    // one name.
    BasePopupView::SlideOut(slideSubject_, canvasGroup_);
}

}  // namespace zq
