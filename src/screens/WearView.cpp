/*
 * Lets the player browse eyes, mouths, hats and glasses, with one WearType per kind.
 * AdoptCatalogue fills each kind with groups of item ids, and two pointers, group and variant,
 * select one of them. Tabs, group steps and marker clicks all end in SetVariantPointer, which
 * announces the change; GetStoreItem then reads the selection back through the pointers. The four
 * kinds share one row of markers, so the row has to be set up again whenever the kind or group
 * changes.
 */
#include "screens/WearView.h"

#include <algorithm>

#include "assets/AssetsManager.h"
#include "assets/AssetsResources.h"
#include "assets/PropertyManager.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "screens/StoreItemPanel.h"
#include "screens/StorePurchase.h"
#include "screens/WavingWormView.h"
#include "screens/WearVariantView.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"

namespace zq {

namespace {

const Logger& LOG = Logger::GetLogger("WearView");
constexpr float MARKER_SIZE = 44.0f;
constexpr float MARKER_STEP = 58.0f;

}  // namespace

// --- one kind of wear ---

void WearView::WearType::Apply() {
    // Moves the pointers to the item worn now, so browsing starts from it. A worn id found in no
    // group falls back to the first item of the first group. The group is set before the variant
    // because SetVariantPointer checks its index against the current group.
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
    // The pointer moves even when there is no marker container yet. varPointer still belongs to
    // the old group here and nothing is announced, so callers follow up with SetVariantPointer.
    grpPointer = g;
    Node* container = parent.wearVariantContainer;
    if (!container) return;
    const auto& group = variantArray[static_cast<std::size_t>(g)];
    // With a single item there is nothing to choose between, so the whole row is hidden.
    if (group.size() < 2) {
        container->SetActive(false);
        return;
    }
    container->SetActive(true);
    auto& markers = parent.markers_;
    // The pool only grows: markers beyond the current group are switched off below and reused when
    // a longer group comes up.
    while (markers.size() < group.size()) {
        markers.push_back(std::make_unique<WearVariantView>(container, "Variant_" + std::to_string(markers.size())));
        UiKit::Place(&markers.back()->ViewNode(), {0.5f, 0.5f}, {MARKER_SIZE, MARKER_SIZE});
    }
    // Centres the row on the container: three markers give first = -58, hence positions -58, 0 and
    // 58.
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
        // Set anew each time because the marker may last have served another kind. The listener
        // holds this kind and its own copy of the index.
        marker.SetClickListener([this, index] {
            parent.gameApp->PlayFeedback(IGameApp::Cue::Click);
            SetVariantPointer(index);
        });
    }
}

void WearView::WearType::SetVariantPointer(std::int32_t v) {
    // A rejected index leaves the pointer, the markers and the announced item as they were.
    if (v < 0 || variantArray.empty()) return;
    if (grpPointer < 0 || static_cast<std::size_t>(grpPointer) >= variantArray.size()) return;
    const auto& group = variantArray[static_cast<std::size_t>(grpPointer)];
    if (static_cast<std::size_t>(v) >= group.size()) return;
    varPointer = v;
    for (std::size_t i = 0; i < parent.markers_.size(); ++i) parent.markers_[i]->SetFill(static_cast<std::int32_t>(i) == v);
    // Comes last, so whoever reacts finds both pointers already on the new item.
    parent.NotifyStoreItemChange(true);
}

void WearView::WearType::StepGroup(int direction) {
    const auto n = static_cast<std::int32_t>(variantArray.size());
    if (n == 0) return;
    // Wraps at both ends: with four groups, -1 from group 0 leads to 3 and +1 from group 3 leads
    // to 0.
    std::int32_t g = grpPointer + direction;
    if (g < 0) g = n - 1;
    if (g >= n) g = 0;
    SetGroupPointer(g);
    if (grpPointer != g) return;
    const auto length = static_cast<std::int32_t>(variantArray[static_cast<std::size_t>(g)].size());
    // The variant position carries over, reduced into the new group.
    std::int32_t v = varPointer;
    // Variant 4 carried into a group of three becomes 1. Adding length before the second remainder
    // keeps the result from being negative.
    if (length > 0) v = ((varPointer % length) + length) % length;
    SetVariantPointer(v);
}

void WearView::WearType::PrevGroup() { StepGroup(-1); }
void WearView::WearType::NextGroup() { StepGroup(+1); }

std::optional<std::int16_t> WearView::WearType::GetItemId() const {
    // Both pointers are checked on reading, as the arrays can be replaced while the pointers keep
    // their values. An empty catalogue therefore gives no item.
    if (grpPointer < 0 || static_cast<std::size_t>(grpPointer) >= variantArray.size()) return std::nullopt;
    const auto& group = variantArray[static_cast<std::size_t>(grpPointer)];
    if (varPointer < 0 || static_cast<std::size_t>(varPointer) >= group.size()) return std::nullopt;
    return group[static_cast<std::size_t>(varPointer)];
}

// --- the screen ---

AssetsRegistry::VariantArray WearView::CheckedVariantArray(PropertyType type, const AssetsRegistry::VariantArray* variants,
                                                           const AssetsRegistry::WearDict* dict, const Logger& log) {
    AssetsRegistry::VariantArray checked;
    // Copies the groups in order, dropping empty ones, so later group numbers can shift down. In a
    // group of several, ids missing from the dictionary are removed: {5, 6, 7} without 6 becomes
    // {5, 7}. With a null dictionary such groups vanish altogether, while single-item groups pass
    // unchecked.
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
                log.Warn("Variant group " + std::to_string(g) + " of " + StorePurchase::TypeName(type) + " names item " +
                         std::to_string(id) + ", which the catalogue lacks; skipped");
            }
        }
        if (!kept.empty()) checked.push_back(std::move(kept));
    }
    return checked;
}

WearView::WearView(IGameApp& app, PropertyManager& properties, UserManager& users, AssetsManager& assets, FrameLoop& loop)
    : BaseStorePopupView("WearView", CANVAS_GROUP, LOG, app, properties, users, assets, loop) {}

WearView::~WearView() = default;

void WearView::Build() {
    Node* root = ViewNode();
    BuildCanvasGroup(root);

    // The four kinds down the left side.
    const std::array<std::pair<const char*, const char*>, 4> tabs{{{"ButtonEyes", "index.game.popup.menu.wear.eyes"},
                                                                   {"ButtonMouth", "index.game.popup.menu.wear.mouth"},
                                                                   {"ButtonHat", "index.game.popup.menu.wear.hat"},
                                                                   {"ButtonGlasses", "index.game.popup.menu.wear.glasses"}}};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        Button* button = UiKit::MakeButton(root, tabs[i].first, gameApp->GetI18n(tabs[i].second), UiKit::Hex(0x4a5796), 24);
        // Pivot in the middle: the chosen tab grows about its centre.
        UiKit::Place(&button->node(), {0, 1}, {220, 60}, {96 + 110, -170 - 76.0f * static_cast<float>(i)}, {0.5f, 0.5f});
        UiKit::CaptionOf(button)->bold = true;
        // The tabs table and wearType must keep the same order, or a caption would open another
        // kind.
        WearType* kind = wearType[i];
        kind->button = button;
        button->onClick.AddListener([this, kind] { TabClick(kind); });
    }
    buttonEyes = EYES.button;
    buttonMouth = MOUTH.button;
    buttonHat = HAT.button;
    buttonGlasses = GLASSES.button;

    BuildPreview(root, 110);

    wearVariantContainer = root->CreateChild("WearVariantContainer");
    UiKit::Place(wearVariantContainer, {0.5f, 0.5f}, {600, MARKER_SIZE + 8}, {PREVIEW_X, -10});
    // Stays hidden until SetGroupPointer meets a group with at least two items.
    wearVariantContainer->SetActive(false);

    BuildItemPanel(root);
}

void WearView::AdoptCatalogue() {
    const AssetsRegistry registry = assetsManager_.GetAssetsRegistry();
    eyesDict = registry.eyesDict;
    mouthDict = registry.mouthDict;
    hatDict = registry.hatDict;
    glassesDict = registry.glassesDict;
    colorDict = registry.colorDict;
    for (WearType* kind : wearType) {
        // WearKindOf supplies a pointer to the registry member that holds this kind's dictionary.
        // It has to be set before the next line, which checks the groups against kind->dict.
        kind->SetDict(registry.*AssetsRegistry::WearKindOf(kind->type)->dict);
        kind->SetVariantArray(CheckedVariantArray(kind->type, registry.WearVariantsOf(kind->type), kind->dict.get(), LOG));
    }
}

Color WearView::MarkerColour(const WearType& type, std::int16_t id) const {
    // Two lookups lead to the colour: the id gives the item, and the item's prime is the key into
    // colorDict. If either fails, the marker stays white.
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
    // Set before Apply runs, so that GetStoreItem already answers for the new kind when the change
    // is announced. Null clears the selection and returns the tabs to normal size.
    currentWearType = type;
    for (WearType* kind : wearType) {
        if (kind->button)
            tweener->LocalScale("wear_button_" + StorePurchase::TypeName(kind->type), &kind->button->node(), {1, 1, 1}, 0.2f);
    }
    if (!type) return;
    if (type->button)
        tweener->LocalScale("wear_button_" + StorePurchase::TypeName(type->type), &type->button->node(), {1.1f, 1.1f, 1}, 0.2f);
    type->Apply();
}

std::optional<WearView::Item> WearView::GetStoreItem() const {
    if (!currentWearType) return std::nullopt;
    auto id = currentWearType->GetItemId();
    if (!id) return std::nullopt;
    return Item{*id, currentWearType->type};
}

void WearView::ShowOnPreview(const WormLookDescriptor& worn, const Item& item, bool locked) {
    // Shows the worn look with just this item's slot replaced. The locked flag selects the phantom
    // pulse, which dips to 0.2 alpha for wear, where the plain flicker stays at 0.8 or above.
    wavingWormView->SetLook(worn.With(item.type, item.id));
    switch (item.type) {
        case PropertyType::EYES: wavingWormView->FlickEyes(locked); break;
        case PropertyType::MOUTH: wavingWormView->FlickMouth(locked); break;
        case PropertyType::HAT: wavingWormView->FlickHat(locked); break;
        case PropertyType::GLASSES: wavingWormView->FlickGlasses(locked); break;
        case PropertyType::SKIN: break;
    }
}

void WearView::BuyStoreItem() {
    // Does nothing when no item is selected.
    if (auto item = GetStoreItem()) BuyWear(item->id, item->type);
}

void WearView::StepItem(int direction) {
    // Needs a current kind, which WillAppear provides.
    if (direction < 0) currentWearType->PrevGroup();
    else currentWearType->NextGroup();
}

void WearView::WillAppear() {
    Appear(gameApp->GetI18n("index.game.popup.menu.wear.tab"));
    // Reopens on the last used tab, or on eyes the first time. Applying the kind again also
    // returns the pointers to the worn item, so an item that was only browsed is not kept.
    SetWearType(currentWearType ? currentWearType : &EYES);
    SlideIn();
}

}  // namespace zq
