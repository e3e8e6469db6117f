/*
 * Shows two cards with animated worms and opens another screen when a card or its worm is tapped.
 * Init builds the cards and registers a per-frame update that derives a step number from the
 * clock; when the number changes, ShowLook dresses the worms in the next skin and hat. Wearing
 * something redraws the current step on top of the new look. The cards lead nowhere until their
 * target views and the scenes manager are set.
 */
#include "screens/StoreView.h"

#include "assets/AssetsManager.h"
#include "assets/PropertyManager.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "screens/WavingWormView.h"
#include "shell/IGameApp.h"
#include "shell/ScenesManager.h"
#include "shell/UiKit.h"

namespace zq {

StoreView::StoreView(IGameApp& app, PropertyManager& properties, AssetsManager& assets, FrameLoop& loop)
    : BasePopupView("StoreView", ViewType::INTERRUPTABLE), propertyManager_(properties), assetsManager_(assets), loop_(loop) {
    gameApp = &app;
}

StoreView::~StoreView() = default;

void StoreView::Build() {
    Node* root = ViewNode();
    canvasGroup_ = root->AddComponent<CanvasGroup>();
    // Builds one card and hands its worm back through `preview`, so both cards share a layout and
    // differ in name, caption, position and worm.
    auto card = [&](const char* name, const char* key, float x, std::unique_ptr<WavingWormView>& preview) {
        Button* b = UiKit::MakeButton(root, name, gameApp->GetI18n(key), UiKit::Hex(0x2c3550), 34);
        UiKit::Place(&b->node(), {0.5f, 0.5f}, {480, 400}, {x, -20});
        Label* caption = UiKit::CaptionOf(b);
        caption->bold = true;
        UiKit::Place(&caption->node(), {0.5f, 0}, {440, 70}, {0, 36}, {0.5f, 0});
        Node* worm = b->node().CreateChild("WavingWormView");
        UiKit::Place(worm, {0.5f, 0.5f}, {420, 120}, {0, 50});
        preview = std::make_unique<WavingWormView>(*worm, assetsManager_);
        return b;
    };
    // Offsets of -270 and 270 put the cards 540 apart; at 480 wide that leaves a gap of 60.
    buttonSkins = card("ButtonSkins", "index.game.popup.menu.skins.tab", -270, skinsPreview_);
    buttonWear = card("ButtonWear", "index.game.popup.menu.wear.tab", 270, wearPreview_);
    buttonSkins->onClick.AddListener([this] { ButtonSkinsClick(); });
    buttonWear->onClick.AddListener([this] { ButtonWearClick(); });
    // Taps on the worms open the cards too.
    skinsPreview_->onClick = [this] { ButtonSkinsClick(); };
    wearPreview_->onClick = [this] { ButtonWearClick(); };
    // The wear card shows off the headgear, the skins card the body.
    skinsPreview_->FlickSkin(false);
    wearPreview_->FlickHat(false);
}

void StoreView::ShowLook(int step) {
    // The previews exist only after Build, so a call before that does nothing and leaves the step
    // unchanged.
    if (!skinsPreview_) return;
    showcaseStep_ = step;
    const WormLookDescriptor worn = propertyManager_.GetCurrentLook();
    // Both cards start from the worn look, which is what they show when the catalogue has no skins
    // or no hats.
    WormLookDescriptor skinLook = worn, wearLook = worn;
    const AssetsRegistry registry = assetsManager_.GetAssetsRegistry();
    if (registry.skinArrayDict && !registry.skinArrayDict->empty()) {
        const auto& skins = *registry.skinArrayDict;
        // The step grows without limit, and the remainder brings it back into the list: step 7
        // with five skins gives index 2. Hats use their own count, so the two cards repeat at
        // different rates when the counts differ.
        skinLook = worn.WithSkin(skins[static_cast<std::size_t>(step) % skins.size()].id);
    }
    if (registry.hatDict && !registry.hatDict->empty()) {
        const auto& hats = registry.hatDict->Items();
        wearLook = worn.WithHat(hats[static_cast<std::size_t>(step) % hats.size()].first);
    }
    skinsPreview_->SetLook(skinLook);
    wearPreview_->SetLook(wearLook);
}

void StoreView::Init() {
    if (!ViewNode()) return;
    Build();
    // Repeats the current step, so a change of clothes shows at once and does not wait for the
    // next one.
    propertyManager_.AddOnWearListener([this] { ShowLook(showcaseStep_); });
    update_ = loop_.Add(FrameStage::Update, [this] {
        // Nothing is drawn while the screen is hidden. The step comes from the clock's time and
        // not from a running count, so on return the showcase picks up at the step for that
        // moment.
        if (!ViewNode()->ActiveInHierarchy()) return;
        const float t = loop_.Clock().TimeSec(), dt = loop_.Clock().DeltaTimeSec();
        // At 4.0 s, 4.0 / 1.6 = 2.5 gives step 2; step 3 begins at 4.8 s.
        const int step = static_cast<int>(t / SHOWCASE_STEP_SEC);
        // ShowLook fetches the registry and sets both looks, so it runs once per step, while the
        // worms are ticked every frame.
        if (step != showcaseStep_) ShowLook(step);
        skinsPreview_->Tick(t, dt);
        wearPreview_->Tick(t, dt);
    });
}

void StoreView::ButtonSkinsClick() {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    // The click is heard even if there is no screen to open.
    if (scenesManager && skinsView) scenesManager->SetScene(skinsView);
}

void StoreView::ButtonWearClick() {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    if (scenesManager && wearView) scenesManager->SetScene(wearView);
}

void StoreView::WillAppear() {
    BasePopupView::WillAppear();
    gameApp->SetAudioState(IGameApp::AudioState::MainMenu);
    gameApp->PlayFeedback(IGameApp::Cue::Swipe);
    SetViewParams(gameApp->GetI18n("index.game.popup.menu.store.tab"), true);
    // Reads the worn look and the catalogue again before the slide starts, so the cards do not
    // come in with outdated looks.
    ShowLook(showcaseStep_);
    SlideIn(CANVAS_GROUP, canvasGroup_);
}

void StoreView::WillDisappear() {
    BasePopupView::WillDisappear();
    SlideOut(CANVAS_GROUP, canvasGroup_);
}

}  // namespace zq
