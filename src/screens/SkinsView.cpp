/*
 * Keeps the skin groups, each with its own position in its list, and offers the skin at the
 * current group's position as the item to preview and buy. AdoptCatalogue rebuilds the groups and
 * then calls ApplySkinsGroups, which rebuilds the tabs and selects the group holding the worn
 * skin. Tab clicks go through SetSkinGroup and steps through PrevItem or NextItem, and both paths
 * end in NotifyStoreItemChange. Tabs and groups keep raw pointers to each other, so the order in
 * which they are torn down and rebuilt matters.
 */
#include "screens/SkinsView.h"

#include <algorithm>

#include "assets/AssetsManager.h"
#include "assets/PropertyManager.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "screens/SkinGroupView.h"
#include "screens/StoreItemPanel.h"
#include "screens/WavingWormView.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("SkinsView");
}  // namespace

std::string SkinsView::SkinGroup::GetName() const {
    return AssetsRegistry::ChooseText(&groupAssetJson.name, parent.gameApp->GetLanguageCode());
}

std::optional<std::int16_t> SkinsView::SkinGroup::GetItemId() const {
    // Covers an empty list too: there the pointer is 0, or -1 after PrevItem, and both give no
    // item.
    if (pointer < 0 || static_cast<std::size_t>(pointer) >= groupAssetJson.list.size()) return std::nullopt;
    return groupAssetJson.list[static_cast<std::size_t>(pointer)];
}

void SkinsView::SkinGroup::PrevItem() {
    const auto n = static_cast<std::int32_t>(groupAssetJson.list.size());
    // Wraps backwards: with three skins, 0 goes to 2. With an empty list the result is -1, which
    // GetItemId rejects.
    pointer = pointer - 1 < 0 ? n - 1 : pointer - 1;
    parent.NotifyStoreItemChange(true);
}

void SkinsView::SkinGroup::NextItem() {
    const auto n = static_cast<std::int32_t>(groupAssetJson.list.size());
    // Wraps forwards: with three skins, 2 goes to 0. An empty list also gives 0.
    pointer = pointer + 1 >= n ? 0 : pointer + 1;
    parent.NotifyStoreItemChange(true);
}

SkinsView::SkinsView(IGameApp& app, PropertyManager& properties, UserManager& users, AssetsManager& assets, FrameLoop& loop)
    : BaseStorePopupView("SkinsView", CANVAS_GROUP, LOG, app, properties, users, assets, loop) {}

SkinsView::~SkinsView() = default;

void SkinsView::Build() {
    Node* root = ViewNode();
    BuildCanvasGroup(root);

    // Group tabs down the left side.
    storeGroupsContainer = root->CreateChild("StoreGroupsContainer");
    UiKit::Place(storeGroupsContainer, {0, 1}, {230, 480}, {96, -140}, {0, 1});

    groupDescText = UiKit::Text(root, "GroupDescText", "", 24, Label::Alignment::MIDDLE_CENTER, UiKit::TextColor());
    UiKit::Place(&groupDescText->node(), {0.5f, 0.5f}, {700, 56}, {PREVIEW_X, 196});

    BuildPreview(root, 60);
    BuildItemPanel(root);
}

void SkinsView::AdoptCatalogue() {
    // The tabs point into the groups: they go first.
    for (auto& v : groupViews_) Node::Destroy(&v->ViewNode());
    groupViews_.clear();
    // The selection points into skinGroupList, so it is dropped before the groups are freed. If
    // the new catalogue has no groups it stays null, and CanStep then returns false.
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
    // Before Build has made the container there is nowhere to put tabs. The groups stay in the
    // list, and the next call, at the latest the one in WillAppear, makes their tabs.
    if (!storeGroupsContainer) return;
    for (std::size_t i = 0; i < skinGroupList.size(); ++i) {
        SkinGroup* group = skinGroupList[i].get();
        auto view = std::make_unique<SkinGroupView>(storeGroupsContainer, "SkinGroup_" + std::to_string(i), *tweener);
        // Tabs are 60 high and 72 apart, leaving a gap of 12; the third one (i = 2) sits at -144.
        UiKit::Place(&view->ViewNode(), {0, 1}, {230, 60}, {0, -static_cast<float>(i) * 72.0f}, {0, 1});
        view->SetGroupIndex(static_cast<int>(i));
        view->SetLabel(group->GetName());
        // The raw group pointer stays valid while the list changes size, because each group is a
        // separate heap object. It is only freed in AdoptCatalogue after the tabs are gone.
        view->SetActionListener([this, group] {
            gameApp->PlayFeedback(IGameApp::Cue::Click);
            SetSkinGroup(group);
        });
        // Replaces the pointer to the tab freed above. SetSkinGroup touches the view of every
        // group, so this loop must finish before a group is selected.
        group->view = view.get();
        groupViews_.push_back(std::move(view));
    }
    if (skinGroupList.empty()) return;
    const std::int16_t worn = propertyManager_.GetCurrentLook().skinId;
    // The first group containing the worn skin wins and moves to it: for a list of 7, 12, 30 and
    // worn skin 12 its pointer becomes 1. The other groups keep their positions. If no group has
    // the skin, the first group is selected wherever its pointer stands.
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
    // Every tab is released before the chosen one is pressed, so that the press is the last fade
    // requested for that tab.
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

std::optional<SkinsView::Item> SkinsView::GetStoreItem() const {
    const auto id = GetStoreSkinId();
    if (!id) return std::nullopt;
    return Item{*id, PropertyType::SKIN};
}

void SkinsView::ShowOnPreview(const WormLookDescriptor& worn, const Item& item, bool locked) {
    // The skin is only tried on: the preview gets a changed look, while the worn look is passed as
    // const and stays as it is.
    wavingWormView->SetLook(worn.WithSkin(item.id));
    wavingWormView->FlickSkin(locked);
}

void SkinsView::BuyStoreSkin() {
    if (auto id = GetStoreSkinId()) BuySkin(*id);
}

void SkinsView::StepItem(int direction) {
    // Needs a current group, which is what CanStep reports. A direction of 0 counts as forward.
    if (direction < 0) currentSkinGroup->PrevItem();
    else currentSkinGroup->NextItem();
}

void SkinsView::WillAppear() {
    Appear(gameApp->GetI18n("index.game.popup.menu.skins.tab"));
    SlideIn();
    // Rebuilding on each appearance brings the tab names into the current language and moves the
    // selection back to the worn skin.
    ApplySkinsGroups();
}

}  // namespace zq
