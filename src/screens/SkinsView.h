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
#include "screens/BaseStorePopupView.h"

namespace zq {

class AssetsManager;
class Label;
class Node;
class PropertyManager;
class SkinGroupView;
class UserManager;

class SkinsView final : public BaseStorePopupView {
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

    void WillAppear() override;

    void SetSkinGroup(SkinGroup* group);
    void ApplySkinsGroups();
    std::optional<std::int16_t> GetStoreSkinId() const;
    std::optional<Item> GetStoreItem() const override;
    void BuyStoreSkin();
    void BuySkin(std::int16_t skinId) { Buy(skinId, PropertyType::SKIN); }

    const std::vector<std::unique_ptr<SkinGroup>>& SkinGroupList() const { return skinGroupList; }
    SkinGroup* CurrentSkinGroup() const { return currentSkinGroup; }
    Label* GroupDescText() const { return groupDescText; }

private:
    void Build() override;
    // The catalogue's skin groups, rebuilt with their tabs.
    void AdoptCatalogue() override;
    bool CanStep() const override { return currentSkinGroup != nullptr; }
    void StepItem(int direction) override;
    void ShowOnPreview(const WormLookDescriptor& worn, const Item& item, bool locked) override;

    Label* groupDescText = nullptr;
    Node* storeGroupsContainer = nullptr;
    std::vector<std::unique_ptr<SkinGroupView>> groupViews_;

    std::vector<std::unique_ptr<SkinGroup>> skinGroupList;
    SkinGroup* currentSkinGroup = nullptr;
};

}  // namespace zq
