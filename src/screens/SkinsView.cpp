#include "screens/SkinsView.h"

#include <algorithm>

#include "account/UserManager.h"
#include "assets/AssetsManager.h"
#include "assets/PropertyManager.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "screens/SkinGroupView.h"
#include "screens/StoreItemPanel.h"
#include "screens/StorePurchase.h"
#include "screens/WavingWormView.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/ScenesManager.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("SkinsView");
constexpr float PREVIEW_X = 130.0f;
}  // namespace

std::string SkinsView::SkinGroup::GetName() const {
    return AssetsRegistry::ChooseText(&groupAssetJson.name, parent.gameApp->GetLanguageCode());
}

std::optional<std::int16_t> SkinsView::SkinGroup::GetItemId() const {
    if (pointer < 0 || static_cast<std::size_t>(pointer) >= groupAssetJson.list.size()) return std::nullopt;
    return groupAssetJson.list[static_cast<std::size_t>(pointer)];
}

void SkinsView::SkinGroup::PrevItem() {
    const auto n = static_cast<std::int32_t>(groupAssetJson.list.size());
    pointer = pointer - 1 < 0 ? n - 1 : pointer - 1;
    parent.NotifyStoreItemChange(true);
}

void SkinsView::SkinGroup::NextItem() {
    const auto n = static_cast<std::int32_t>(groupAssetJson.list.size());
    pointer = pointer + 1 >= n ? 0 : pointer + 1;
    parent.NotifyStoreItemChange(true);
}

SkinsView::SkinsView(IGameApp& app, PropertyManager& properties, UserManager& users, AssetsManager& assets, FrameLoop& loop)
    : BasePopupView("SkinsView", ViewType::INTERRUPTABLE),
      propertyManager_(properties),
      userManager_(users),
      assetsManager_(assets),
      loop_(loop),
      itemPanel_(std::make_unique<StoreItemPanel>()) {
    gameApp = &app;
}

SkinsView::~SkinsView() = default;

void SkinsView::Build() {
    Node* root = ViewNode();
    canvasGroup_ = root->AddComponent<CanvasGroup>();

    // Group tabs down the left side.
    storeGroupsContainer = root->CreateChild("StoreGroupsContainer");
    UiKit::Place(storeGroupsContainer, {0, 1}, {230, 480}, {96, -140}, {0, 1});

    groupDescText = UiKit::Text(root, "GroupDescText", "", 24, Label::Alignment::MIDDLE_CENTER, UiKit::TextColor());
    UiKit::Place(&groupDescText->node(), {0.5f, 0.5f}, {700, 56}, {PREVIEW_X, 196});

    Node* preview = root->CreateChild("WavingWormView");
    UiKit::Place(preview, {0.5f, 0.5f}, {640, 170}, {PREVIEW_X, 60});
    wavingWormView = std::make_unique<WavingWormView>(*preview, assetsManager_);
    for (const auto& [name, text, x, prev] :
         {std::tuple{"ButtonPrev", "<", PREVIEW_X - 380.0f, true}, std::tuple{"ButtonNext", ">", PREVIEW_X + 380.0f, false}}) {
        Button* b = UiKit::MakeButton(root, name, text, UiKit::Hex(0x2c3147, 0.9f), 36);
        UiKit::Place(&b->node(), {0.5f, 0.5f}, {64, 96}, {x, 60});
        const bool isPrev = prev;
        b->onClick.AddListener([this, isPrev] { isPrev ? WormViewPrevClick() : WormViewNextClick(); });
    }

    itemPanel_->Build(root, PREVIEW_X);
    itemPanel_->buyButton->onClick.AddListener([this] { ButtonBuyClick(); });
}

void SkinsView::Init() {
    if (ViewNode()) Build();
    assetsManager_.AddUpdateListener([this] { RebuildGroups(); });
    RebuildGroups();
    NotifyStoreItemChange(false);
    propertyManager_.AddOnWearListener([this] { NotifyStoreItemChange(false); });
    if (wavingWormView) {
        wavingWormView->AddSwipeLeftListener([this] { WormViewPrevClick(); });
        wavingWormView->AddSwipeRightListener([this] { WormViewNextClick(); });
        update_ = loop_.Add(FrameStage::UPDATE, [this] {
            if (ViewNode() && ViewNode()->ActiveInHierarchy()) {
                wavingWormView->Tick(loop_.Clock().TimeSec(), loop_.Clock().DeltaTimeSec());
            }
        });
    }
}

void SkinsView::RebuildGroups() {
    // The tabs point into the groups: they go first.
    for (auto& v : groupViews_) Node::Destroy(&v->ViewNode());
    groupViews_.clear();
    currentSkinGroup = nullptr;
    skinGroupList.clear();
    const AssetsRegistry registry = assetsManager_.GetAssetsRegistry();
    if (registry.skinGroupArrayDict) {
        for (const auto& g : *registry.skinGroupArrayDict) skinGroupList.push_back(std::make_unique<SkinGroup>(*this, g));
    }
    ApplySkinsGroups();
}

void SkinsView::ApplySkinsGroups() {
    for (auto& v : groupViews_) Node::Destroy(&v->ViewNode());
    groupViews_.clear();
    if (!storeGroupsContainer) return;
    for (std::size_t i = 0; i < skinGroupList.size(); ++i) {
        SkinGroup* group = skinGroupList[i].get();
        auto view = std::make_unique<SkinGroupView>(storeGroupsContainer, "SkinGroup_" + std::to_string(i), *tweener);
        UiKit::Place(&view->ViewNode(), {0, 1}, {230, 60}, {0, -static_cast<float>(i) * 72.0f}, {0, 1});
        view->SetGroupIndex(static_cast<int>(i));
        view->SetLabel(group->GetName());
        view->SetActionListener([this, group] {
            gameApp->PlayFeedback(IGameApp::Cue::Click);
            SetSkinGroup(group);
        });
        group->view = view.get();
        groupViews_.push_back(std::move(view));
    }
    if (skinGroupList.empty()) return;
    const std::int16_t worn = propertyManager_.GetCurrentLook().skinId;
    for (auto& group : skinGroupList) {
        const auto& list = group->groupAssetJson.list;
        auto it = std::find(list.begin(), list.end(), worn);
        if (it != list.end()) {
            group->pointer = static_cast<std::int32_t>(it - list.begin());
            SetSkinGroup(group.get());
            return;
        }
    }
    SetSkinGroup(skinGroupList.front().get());
}

void SkinsView::SetSkinGroup(SkinGroup* group) {
    currentSkinGroup = group;
    for (auto& g : skinGroupList) {
        if (g->view) g->view->SetPressed(false);
    }
    if (group && group->view) group->view->SetPressed(true);
    if (groupDescText) {
        groupDescText->text.clear();
        if (group) {
            groupDescText->text = StoreItemPanel::CatalogueText(*gameApp, assetsManager_.GetAssetsRegistry(),
                                                                group->groupAssetJson.description, true);
        }
    }
    NotifyStoreItemChange(true);
}

std::optional<std::int16_t> SkinsView::GetStoreSkinId() const {
    if (!currentSkinGroup) return std::nullopt;
    return currentSkinGroup->GetItemId();
}

void SkinsView::NotifyStoreItemChange(bool shouldWear) {
    const WormLookDescriptor worn = propertyManager_.GetCurrentLook();
    const auto id = GetStoreSkinId();
    if (!id) return;
    const Valuable* valuable = propertyManager_.GetValuable(*id, PropertyType::SKIN);
    const bool available = propertyManager_.IsAvailableProperty(*id, PropertyType::SKIN);
    bool locked = !available && (!valuable || valuable->IsNonbuyable());
    if (ViewNode()) {
        const AssetsRegistry registry = assetsManager_.GetAssetsRegistry();
        locked = itemPanel_->ShowState(*gameApp, registry, valuable, available, userManager_.IsSignedIn());
        itemPanel_->ShowDescription(*gameApp, registry, valuable);
    }
    if (wavingWormView) {
        wavingWormView->SetLook(worn.WithSkin(*id));
        wavingWormView->FlickSkin(locked);
    }
    if (shouldWear) propertyManager_.WearProperty(*id, PropertyType::SKIN);
}

void SkinsView::BuyStoreSkin() {
    if (auto id = GetStoreSkinId()) BuySkin(*id);
}

void SkinsView::BuySkin(std::int16_t skinId) {
    StorePurchase::Buy(
        LOG, *this, propertyManager_, userManager_,
        [this] {
            if (scenesManager) scenesManager->SetScene(scenesManager->FindView("ErrorGatewayDownView"));
        },
        skinId, PropertyType::SKIN);
}

void SkinsView::ButtonBuyClick() {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    BuyStoreSkin();
}

void SkinsView::WormViewPrevClick() {
    if (!currentSkinGroup) return;
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    currentSkinGroup->PrevItem();
}

void SkinsView::WormViewNextClick() {
    if (!currentSkinGroup) return;
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    currentSkinGroup->NextItem();
}

void SkinsView::WillAppear() {
    BasePopupView::WillAppear();
    gameApp->SetAudioState(IGameApp::AudioState::MainMenu);
    gameApp->PlayFeedback(IGameApp::Cue::Swipe);
    SetViewParams(gameApp->GetI18n("index.game.popup.menu.skins.tab"), true);
    SlideIn(CANVAS_GROUP, canvasGroup_);
    ApplySkinsGroups();
}

void SkinsView::WillDisappear() {
    BasePopupView::WillDisappear();
    SlideOut(CANVAS_GROUP, canvasGroup_);
}

}  // namespace zq
