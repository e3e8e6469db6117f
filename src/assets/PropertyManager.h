#pragma once
// PropertyManager: the look the player wears (a skin and four wear items) and which catalogue
// items the player may wear now. Guests may wear items flagged guest; signed-in players free
// buyable items and the items they own. Listeners hear every change of the worn look. The look
// lives in memory only: its callers store what must survive (the guest's skin).
#include <cstdint>
#include <functional>
#include <vector>

#include "assets/Valuable.h"
#include "assets/WormLookDescriptor.h"
#include "shell/GameTypes.h"

namespace zq {

class AssetsManager;

class PropertyManager {
public:
    static constexpr std::int16_t NOT_CHOSEN = 32767;

    // What the wardrobe needs to know of the signed-in account (the user session provides it).
    struct Account {
        std::function<bool()> isSignedIn;
        std::function<bool(std::int16_t, PropertyType)> hasProperty;
    };

    explicit PropertyManager(const AssetsManager& assetsManager, Account account = {});

    std::int16_t GetCurrentItemId(PropertyType type) const;
    WormLookDescriptor GetCurrentLook() const { return {skinId, eyesId, mouthId, hatId, glassesId}; }
    void AddOnWearListener(std::function<void()> listener);
    void WearProperty(std::int16_t id, PropertyType type);
    void NextSkin() { StepSkin(+1); }
    void PrevSkin() { StepSkin(-1); }
    std::int16_t GetRandomFreeSkinId() const;
    bool IsAvailableProperty(std::int16_t id, PropertyType type) const;
    // The catalogue entry, or null (no catalogue, unknown skin, unknown type).
    const Valuable* GetValuable(std::int16_t id, PropertyType type) const;
    int GetSkinArrayDictPointer(std::int16_t id) const;
    void NotifyOnWear();

    void SetAccount(Account account) { account_ = std::move(account); }

private:
    using ItemIdMember = std::int16_t PropertyManager::*;
    // The worn-id field of a type inside the enumeration.
    static ItemIdMember ItemIdField(PropertyType type);
    void StepSkin(int direction);
    bool IsSignedIn() const { return account_.isSignedIn && account_.isSignedIn(); }

    const AssetsManager& assetsManager;
    Account account_;
    std::int16_t skinId = NOT_CHOSEN;
    std::int16_t eyesId = NOT_CHOSEN;
    std::int16_t mouthId = NOT_CHOSEN;
    std::int16_t hatId = NOT_CHOSEN;
    std::int16_t glassesId = NOT_CHOSEN;
    std::vector<std::function<void()>> onWearListenerArray;
};

}  // namespace zq
