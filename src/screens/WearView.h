#pragma once
// WearView: the popup where the player picks eyes, a mouth, a hat and glasses. Four tabs pick
// the kind; swiping the waving worm moves between the catalogue's groups of variants and a row
// of tinted markers picks a variant. Available items are worn at once, the others can be
// bought with coins. It saves nothing itself.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/AssetsRegistry.h"
#include "runtime/Color.h"
#include "runtime/FrameLoop.h"
#include "screens/BaseStorePopupView.h"
#include "shell/GameTypes.h"

namespace zq {

class AssetsManager;
class Button;
class Logger;
class Node;
class PropertyManager;
class UserManager;
class WearVariantView;

class WearView final : public BaseStorePopupView {
public:
    static constexpr const char* CANVAS_GROUP = "b81e5d2f0c7a4936be4f1a8d6c2e9037";
    static constexpr std::int32_t NOTHING_SHOWN = -10;

    class WearType {
    public:
        WearType(WearView& owner, PropertyType kind) : parent(owner), type(kind) {}

        void SetVariantArray(AssetsRegistry::VariantArray variants) { variantArray = std::move(variants); }
        void SetDict(std::shared_ptr<const AssetsRegistry::WearDict> map) { dict = std::move(map); }
        // Shows the worn item of this kind, or the first variant of the first group.
        void Apply();
        void PrevGroup();
        void NextGroup();
        void SetGroupPointer(std::int32_t g);
        void SetVariantPointer(std::int32_t v);
        std::optional<std::int16_t> GetItemId() const;

        WearView& parent;
        const PropertyType type;
        Button* button = nullptr;
        std::shared_ptr<const AssetsRegistry::WearDict> dict;
        AssetsRegistry::VariantArray variantArray;
        std::int32_t grpPointer = NOTHING_SHOWN;
        std::int32_t varPointer = NOTHING_SHOWN;

    private:
        void StepGroup(int direction);
    };

    WearView(IGameApp& gameApp, PropertyManager& propertyManager, UserManager& userManager, AssetsManager& assetsManager,
             FrameLoop& loop);
    ~WearView() override;

    void WillAppear() override;

    void SetWearType(WearType* type);
    std::optional<Item> GetStoreItem() const override;
    void BuyStoreItem();
    void BuyWear(std::int16_t propertyId, PropertyType propertyType) { Buy(propertyId, propertyType); }

    void ButtonEyesClick() { TabClick(&EYES); }
    void ButtonMouthClick() { TabClick(&MOUTH); }
    void ButtonHatClick() { TabClick(&HAT); }
    void ButtonGlassesClick() { TabClick(&GLASSES); }

    // The groups of one kind as the screen uses them: ids that a group of two or more lists but
    // the kind's map lacks are left out (each with one warning), and groups left empty go.
    static AssetsRegistry::VariantArray CheckedVariantArray(PropertyType type, const AssetsRegistry::VariantArray* variants,
                                                            const AssetsRegistry::WearDict* dict, const Logger& log);

    WearType EYES{*this, PropertyType::EYES};
    WearType MOUTH{*this, PropertyType::MOUTH};
    WearType HAT{*this, PropertyType::HAT};
    WearType GLASSES{*this, PropertyType::GLASSES};
    const std::array<WearType*, 4> wearType{&EYES, &MOUTH, &HAT, &GLASSES};

    WearType* CurrentWearType() const { return currentWearType; }
    const std::vector<std::unique_ptr<WearVariantView>>& Markers() const { return markers_; }
    Node* WearVariantContainer() const { return wearVariantContainer; }

private:
    void Build() override;
    void AdoptCatalogue() override;
    bool CanStep() const override { return currentWearType != nullptr; }
    void StepItem(int direction) override;
    void ShowOnPreview(const WormLookDescriptor& worn, const Item& item, bool locked) override;
    void TabClick(WearType* type);
    // The colour of a variant's marker: its item's prime colour, white without one.
    Color MarkerColour(const WearType& type, std::int16_t id) const;

    Node* wearVariantContainer = nullptr;
    std::vector<std::unique_ptr<WearVariantView>> markers_;
    Button* buttonEyes = nullptr;
    Button* buttonMouth = nullptr;
    Button* buttonHat = nullptr;
    Button* buttonGlasses = nullptr;

    WearType* currentWearType = nullptr;
    std::shared_ptr<const AssetsRegistry::WearDict> eyesDict, mouthDict, hatDict, glassesDict;
    std::shared_ptr<const AssetsRegistry::Dict<std::string, std::string>> colorDict;
};

}  // namespace zq
