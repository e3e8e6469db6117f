#pragma once
// SkinsView: the popup where the player browses the catalogue's skins by group on a waving
// worm, wears the available ones and buys the others with coins. What is worn is the
// wardrobe's decision; this screen asks it to wear and runs the purchase, and saves nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assets/AssetsRegistry.h"
#include "runtime/FrameLoop.h"
#include "shell/BasePopupView.h"

namespace zq {

class AssetsManager;
class CanvasGroup;
class Label;
class Node;
class PropertyManager;
class SkinGroupView;
class StoreItemPanel;
class UserManager;
class WavingWormView;

class SkinsView final : public BasePopupView {
public:
    static constexpr const char* CANVAS_GROUP = "3f6c1d0a9b8e4f27a5d2c8e1b7f04a69";

    class SkinGroup {
    public:
        SkinGroup(SkinsView& owner, AssetsRegistry::SkinGroup group) : parent(owner), groupAssetJson(std::move(group)) {}
        std::string GetName() const;
        // The skin at `pointer`, or none when the pointer is past the list.
        std::optional<std::int16_t> GetItemId() const;
        void PrevItem();
        void NextItem();

        SkinsView& parent;
        AssetsRegistry::SkinGroup groupAssetJson;
        std::int32_t pointer = 0;
        SkinGroupView* view = nullptr;
    };

    SkinsView(IGameApp& gameApp, PropertyManager& propertyManager, UserManager& userManager, AssetsManager& assetsManager,
              FrameLoop& loop);
    ~SkinsView() override;

    void Init() override;
    void WillAppear() override;
    void WillDisappear() override;

    void SetSkinGroup(SkinGroup* group);
    void ApplySkinsGroups();
    void NotifyStoreItemChange(bool shouldWear);
    std::optional<std::int16_t> GetStoreSkinId() const;
    void BuyStoreSkin();
    void BuySkin(std::int16_t skinId);

    void ButtonBuyClick();
    void WormViewPrevClick();
    void WormViewNextClick();

    const std::vector<std::unique_ptr<SkinGroup>>& SkinGroupList() const { return skinGroupList; }
    SkinGroup* CurrentSkinGroup() const { return currentSkinGroup; }
    WavingWormView& Preview() { return *wavingWormView; }
    const StoreItemPanel& ItemPanel() const { return *itemPanel_; }
    Label* GroupDescText() const { return groupDescText; }

private:
    void Build();
    void RebuildGroups();

    PropertyManager& propertyManager_;
    UserManager& userManager_;
    AssetsManager& assetsManager_;
    FrameLoop& loop_;

    CanvasGroup* canvasGroup_ = nullptr;
    std::unique_ptr<WavingWormView> wavingWormView;
    Label* groupDescText = nullptr;
    std::unique_ptr<StoreItemPanel> itemPanel_;
    Node* storeGroupsContainer = nullptr;
    std::vector<std::unique_ptr<SkinGroupView>> groupViews_;

    std::vector<std::unique_ptr<SkinGroup>> skinGroupList;
    SkinGroup* currentSkinGroup = nullptr;
    FrameLoop::Registration update_;
};

}  // namespace zq
