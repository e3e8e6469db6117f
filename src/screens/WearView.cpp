#include "screens/WearView.h"

#include <algorithm>

#include "account/UserManager.h"
#include "assets/AssetsManager.h"
#include "assets/AssetsResources.h"
#include "assets/PropertyManager.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "screens/StoreItemPanel.h"
#include "screens/StorePurchase.h"
#include "screens/WavingWormView.h"
#include "screens/WearVariantView.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/ScenesManager.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"
#include "shell/Utils.h"

namespace zq {

namespace {

const Logger& LOG = Logger::GetLogger("WearView");
constexpr float PREVIEW_X = 130.0f;
constexpr float MARKER_SIZE = 44.0f;
constexpr float MARKER_STEP = 58.0f;

std::string EnumName(PropertyType type) {
    auto name = Utils::NameOfPropertyType(type);
    return name ? std::string(*name) : std::string();
}

}  // namespace

// --- one kind of wear ---

void WearView::WearType::Apply() {
    const std::int16_t worn = parent.propertyManager_.GetCurrentItemId(type);
    for (std::size_t g = 0; g < variantArray.size(); ++g) {
        const auto& group = variantArray[g];
        auto it = std::find(group.begin(), group.end(), worn);
        if (it != group.end()) {
            SetGroupPointer(static_cast<std::int32_t>(g));
            SetVariantPointer(static_cast<std::int32_t>(it - group.begin()));
            return;
        }
    }
    SetGroupPointer(0);
    SetVariantPointer(0);
}

void WearView::WearType::SetGroupPointer(std::int32_t g) {
    if (g < 0 || static_cast<std::size_t>(g) >= variantArray.size()) return;
    grpPointer = g;
    Node* container = parent.wearVariantContainer;
    if (!container) return;
    const auto& group = variantArray[static_cast<std::size_t>(g)];
    if (group.size() < 2) {
        container->SetActive(false);
        return;
    }
    container->SetActive(true);
    auto& markers = parent.markers_;
    while (markers.size() < group.size()) {
        markers.push_back(std::make_unique<WearVariantView>(container, "Variant_" + std::to_string(markers.size())));
        UiKit::Place(&markers.back()->ViewNode(), {0.5f, 0.5f}, {MARKER_SIZE, MARKER_SIZE});
    }
    const float first = -MARKER_STEP * static_cast<float>(group.size() - 1) / 2.0f;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        WearVariantView& marker = *markers[i];
        if (i >= group.size()) {
            marker.ViewNode().SetActive(false);
            continue;
        }
        marker.ViewNode().SetActive(true);
        marker.ViewNode().Rect().anchoredPosition = {first + MARKER_STEP * static_cast<float>(i), 0};
        marker.SetTint(parent.MarkerColour(*this, group[i]));
        const auto index = static_cast<std::int32_t>(i);
        marker.SetClickListener([this, index] {
            parent.gameApp->PlayFeedback(IGameApp::Cue::Click);
            SetVariantPointer(index);
        });
    }
}

void WearView::WearType::SetVariantPointer(std::int32_t v) {
    if (v < 0 || variantArray.empty()) return;
    if (grpPointer < 0 || static_cast<std::size_t>(grpPointer) >= variantArray.size()) return;
    const auto& group = variantArray[static_cast<std::size_t>(grpPointer)];
    if (static_cast<std::size_t>(v) >= group.size()) return;
    varPointer = v;
    for (std::size_t i = 0; i < parent.markers_.size(); ++i) parent.markers_[i]->SetFill(static_cast<std::int32_t>(i) == v);
    parent.NotifyStoreItemChange(true);
}

void WearView::WearType::StepGroup(int direction) {
    const auto n = static_cast<std::int32_t>(variantArray.size());
    if (n == 0) return;
    std::int32_t g = grpPointer + direction;
    if (g < 0) g = n - 1;
    if (g >= n) g = 0;
    SetGroupPointer(g);
    if (grpPointer != g) return;
    const auto length = static_cast<std::int32_t>(variantArray[static_cast<std::size_t>(g)].size());
    // The variant position carries over, reduced into the new group.
    std::int32_t v = varPointer;
    if (length > 0) v = ((varPointer % length) + length) % length;
    SetVariantPointer(v);
}

void WearView::WearType::PrevGroup() { StepGroup(-1); }
void WearView::WearType::NextGroup() { StepGroup(+1); }

std::optional<std::int16_t> WearView::WearType::GetItemId() const {
    if (grpPointer < 0 || static_cast<std::size_t>(grpPointer) >= variantArray.size()) return std::nullopt;
    const auto& group = variantArray[static_cast<std::size_t>(grpPointer)];
    if (varPointer < 0 || static_cast<std::size_t>(varPointer) >= group.size()) return std::nullopt;
    return group[static_cast<std::size_t>(varPointer)];
}

// --- the screen ---

AssetsRegistry::VariantArray WearView::CheckedVariantArray(PropertyType type, const AssetsRegistry::VariantArray* variants,
                                                           const AssetsRegistry::WearDict* dict, const Logger& log) {
    AssetsRegistry::VariantArray checked;
    if (!variants) return checked;
    for (std::size_t g = 0; g < variants->size(); ++g) {
        const auto& group = (*variants)[g];
        if (group.size() < 2) {
            // A single item needs no marker: an unknown id reads as a free item.
            if (!group.empty()) checked.push_back(group);
            continue;
        }
        std::vector<std::int16_t> kept;
        for (std::int16_t id : group) {
            if (dict && dict->Contains(id)) {
                kept.push_back(id);
            } else {
                log.Warn("Variant group " + std::to_string(g) + " of " + EnumName(type) + " names item " + std::to_string(id) +
                         ", which the catalogue lacks; skipped");
            }
        }
        if (!kept.empty()) checked.push_back(std::move(kept));
    }
    return checked;
}

WearView::WearView(IGameApp& app, PropertyManager& properties, UserManager& users, AssetsManager& assets, FrameLoop& loop)
    : BasePopupView("WearView", ViewType::INTERRUPTABLE),
      propertyManager_(properties),
      userManager_(users),
      assetsManager_(assets),
      loop_(loop),
      itemPanel_(std::make_unique<StoreItemPanel>()) {
    gameApp = &app;
}

WearView::~WearView() = default;

void WearView::Build() {
    Node* root = ViewNode();
    canvasGroup_ = root->AddComponent<CanvasGroup>();

    // The four kinds down the left side.
    const std::array<std::pair<const char*, const char*>, 4> tabs{{{"ButtonEyes", "index.game.popup.menu.wear.eyes"},
                                                                   {"ButtonMouth", "index.game.popup.menu.wear.mouth"},
                                                                   {"ButtonHat", "index.game.popup.menu.wear.hat"},
                                                                   {"ButtonGlasses", "index.game.popup.menu.wear.glasses"}}};
    std::array<Button*, 4> buttons{};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        buttons[i] = UiKit::MakeButton(root, tabs[i].first, gameApp->GetI18n(tabs[i].second), UiKit::Hex(0x4a5796), 24);
        // Pivot in the middle: the chosen tab grows about its centre.
        UiKit::Place(&buttons[i]->node(), {0, 1}, {220, 60}, {96 + 110, -170 - 76.0f * static_cast<float>(i)}, {0.5f, 0.5f});
        UiKit::CaptionOf(buttons[i])->bold = true;
    }
    buttonEyes = buttons[0];
    buttonMouth = buttons[1];
    buttonHat = buttons[2];
    buttonGlasses = buttons[3];
    buttonEyes->onClick.AddListener([this] { ButtonEyesClick(); });
    buttonMouth->onClick.AddListener([this] { ButtonMouthClick(); });
    buttonHat->onClick.AddListener([this] { ButtonHatClick(); });
    buttonGlasses->onClick.AddListener([this] { ButtonGlassesClick(); });

    Node* preview = root->CreateChild("WavingWormView");
    UiKit::Place(preview, {0.5f, 0.5f}, {640, 170}, {PREVIEW_X, 110});
    wavingWormView = std::make_unique<WavingWormView>(*preview, assetsManager_);
    for (const auto& [name, text, x, prev] :
         {std::tuple{"ButtonPrev", "<", PREVIEW_X - 380.0f, true}, std::tuple{"ButtonNext", ">", PREVIEW_X + 380.0f, false}}) {
        Button* b = UiKit::MakeButton(root, name, text, UiKit::Hex(0x2c3147, 0.9f), 36);
        UiKit::Place(&b->node(), {0.5f, 0.5f}, {64, 96}, {x, 110});
        const bool isPrev = prev;
        b->onClick.AddListener([this, isPrev] { isPrev ? WormViewPrevClick() : WormViewNextClick(); });
    }

    wearVariantContainer = root->CreateChild("WearVariantContainer");
    UiKit::Place(wearVariantContainer, {0.5f, 0.5f}, {600, MARKER_SIZE + 8}, {PREVIEW_X, -10});
    wearVariantContainer->SetActive(false);

    itemPanel_->Build(root, PREVIEW_X);
    itemPanel_->buyButton->onClick.AddListener([this] { ButtonBuyClick(); });
}

void WearView::Init() {
    if (ViewNode()) Build();
    EYES.button = buttonEyes;
    MOUTH.button = buttonMouth;
    HAT.button = buttonHat;
    GLASSES.button = buttonGlasses;
    assetsManager_.AddUpdateListener([this] { AdoptCatalogue(); });
    AdoptCatalogue();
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

void WearView::AdoptCatalogue() {
    const AssetsRegistry registry = assetsManager_.GetAssetsRegistry();
    eyesDict = registry.eyesDict;
    mouthDict = registry.mouthDict;
    hatDict = registry.hatDict;
    glassesDict = registry.glassesDict;
    colorDict = registry.colorDict;
    for (WearType* kind : wearType) {
        kind->SetDict(kind == &EYES ? eyesDict : kind == &MOUTH ? mouthDict : kind == &HAT ? hatDict : glassesDict);
        kind->SetVariantArray(CheckedVariantArray(kind->type, registry.WearVariantsOf(kind->type), kind->dict.get(), LOG));
    }
}

Color WearView::MarkerColour(const WearType& type, std::int16_t id) const {
    std::string hex = "ffffff";
    if (type.dict) {
        if (const auto* item = type.dict->Find(id); item && !item->prime.empty() && colorDict) {
            if (const auto* colour = colorDict->Find(item->prime)) hex = *colour;
        }
    }
    return AssetsResources::ParseColor(hex);
}

void WearView::TabClick(WearType* type) {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    SetWearType(type);
}

void WearView::SetWearType(WearType* type) {
    currentWearType = type;
    for (WearType* kind : wearType) {
        if (kind->button) tweener->LocalScale("wear_button_" + EnumName(kind->type), &kind->button->node(), {1, 1, 1}, 0.2f);
    }
    if (!type) return;
    if (type->button) tweener->LocalScale("wear_button_" + EnumName(type->type), &type->button->node(), {1.1f, 1.1f, 1}, 0.2f);
    type->Apply();
}

std::optional<WearView::Item> WearView::GetStoreItem() const {
    if (!currentWearType) return std::nullopt;
    auto id = currentWearType->GetItemId();
    if (!id) return std::nullopt;
    return Item{*id, currentWearType->type};
}

void WearView::NotifyStoreItemChange(bool shouldWear) {
    const WormLookDescriptor worn = propertyManager_.GetCurrentLook();
    const auto item = GetStoreItem();
    if (!item) return;
    const Valuable* valuable = propertyManager_.GetValuable(item->id, item->type);
    const bool available = propertyManager_.IsAvailableProperty(item->id, item->type);
    bool locked = !available && (!valuable || valuable->IsNonbuyable());
    if (ViewNode()) {
        const AssetsRegistry registry = assetsManager_.GetAssetsRegistry();
        locked = itemPanel_->ShowState(*gameApp, registry, valuable, available, userManager_.IsSignedIn());
        itemPanel_->ShowDescription(*gameApp, registry, valuable);
    }
    if (wavingWormView) {
        switch (item->type) {
            case PropertyType::EYES:
                wavingWormView->SetLook(worn.WithEyes(item->id));
                wavingWormView->FlickEyes(locked);
                break;
            case PropertyType::MOUTH:
                wavingWormView->SetLook(worn.WithMouth(item->id));
                wavingWormView->FlickMouth(locked);
                break;
            case PropertyType::HAT:
                wavingWormView->SetLook(worn.WithHat(item->id));
                wavingWormView->FlickHat(locked);
                break;
            case PropertyType::GLASSES:
                wavingWormView->SetLook(worn.WithGlasses(item->id));
                wavingWormView->FlickGlasses(locked);
                break;
            case PropertyType::SKIN: break;
        }
    }
    if (shouldWear) propertyManager_.WearProperty(item->id, item->type);
}

void WearView::BuyStoreItem() {
    if (auto item = GetStoreItem()) BuyWear(item->id, item->type);
}

void WearView::BuyWear(std::int16_t propertyId, PropertyType propertyType) {
    StorePurchase::Buy(
        LOG, *this, propertyManager_, userManager_,
        [this] {
            if (scenesManager) scenesManager->SetScene(scenesManager->FindView("ErrorGatewayDownView"));
        },
        propertyId, propertyType);
}

void WearView::ButtonBuyClick() {
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    BuyStoreItem();
}

void WearView::WormViewPrevClick() {
    if (!currentWearType) return;
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    currentWearType->PrevGroup();
}

void WearView::WormViewNextClick() {
    if (!currentWearType) return;
    gameApp->PlayFeedback(IGameApp::Cue::Click);
    currentWearType->NextGroup();
}

void WearView::WillAppear() {
    BasePopupView::WillAppear();
    gameApp->SetAudioState(IGameApp::AudioState::MainMenu);
    gameApp->PlayFeedback(IGameApp::Cue::Swipe);
    SetViewParams(gameApp->GetI18n("index.game.popup.menu.wear.tab"), true);
    SetWearType(currentWearType ? currentWearType : &EYES);
    SlideIn(CANVAS_GROUP, canvasGroup_);
}

void WearView::WillDisappear() {
    BasePopupView::WillDisappear();
    SlideOut(CANVAS_GROUP, canvasGroup_);
}

}  // namespace zq
