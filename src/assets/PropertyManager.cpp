/*
 * Holds the ids of the worn items and decides which catalogue items may be worn. WearProperty and
 * StepSkin consult IsAvailableProperty, which finds the item with GetValuable and asks the account
 * callbacks about sign-in and ownership; a change then reaches the listeners. Without a loaded
 * catalogue no item counts as available, yet WearProperty accepts any id of a known type and skin
 * stepping does nothing.
 */
#include "assets/PropertyManager.h"

#include <array>
#include <random>

#include "assets/AssetsManager.h"
#include "shell/Utils.h"

namespace zq {
namespace {

// The catalogue's default wear item: free, buyable, not for guests.
const AssetsRegistry::Wear& DefaultWear() {
    // Static, because GetValuable hands its address to callers.
    static const AssetsRegistry::Wear WEAR;
    return WEAR;
}

// Keeps types above 4 from indexing past the five entries in ItemIdField.
bool IsKnownType(PropertyType type) { return static_cast<int>(type) <= 4; }

}  // namespace

PropertyManager::PropertyManager(const AssetsManager& manager, Account account)
    : assetsManager(manager), account_(std::move(account)) {}

// The index isn't checked here, so callers test IsKnownType first. Glasses come before the hat,
// unlike in WormLookDescriptor.
PropertyManager::ItemIdMember PropertyManager::ItemIdField(PropertyType type) {
    // Indexed by the type's value.
    static constexpr std::array<ItemIdMember, 5> FIELDS{&PropertyManager::skinId, &PropertyManager::eyesId,
                                                        &PropertyManager::mouthId, &PropertyManager::glassesId,
                                                        &PropertyManager::hatId};
    return FIELDS[static_cast<std::size_t>(type)];
}

std::int16_t PropertyManager::GetCurrentItemId(PropertyType type) const {
    return IsKnownType(type) ? this->*ItemIdField(type) : 0;
}

void PropertyManager::AddOnWearListener(std::function<void()> listener) {
    onWearListenerArray.push_back(std::move(listener));
    // Runs the whole list: the new listener learns the current look at once, and the earlier ones
    // are called again.
    NotifyOnWear();
}

void PropertyManager::NotifyOnWear() {
    // A listener may add another; index so the vector may grow meanwhile.
    for (std::size_t i = 0; i < onWearListenerArray.size(); ++i) {
        // Called through a copy, because a listener that adds another may make the vector
        // reallocate and destroy the stored function while it runs.
        auto listener = onWearListenerArray[i];
        if (listener) listener();
    }
}

const Valuable* PropertyManager::GetValuable(std::int16_t id, PropertyType type) const {
    if (!assetsManager.IsLoaded()) return nullptr;
    const AssetsRegistry& registry = assetsManager.GetAssetsData().GetRegistry();
    if (type == PropertyType::SKIN) {
        if (!registry.skinArrayDict) return nullptr;
        for (const auto& skin : *registry.skinArrayDict)
            if (skin.id == id) return &skin;
        return nullptr;
    }
    if (!IsKnownType(type)) return nullptr;
    const AssetsRegistry::WearDict* dict = registry.WearDictOf(type);
    const AssetsRegistry::Wear* wear = dict ? dict->Find(id) : nullptr;
    // A wear id missing from the catalogue counts as the default item, whereas an unknown skin
    // gives null and is unavailable.
    return wear ? wear : &DefaultWear();
}

int PropertyManager::GetSkinArrayDictPointer(std::int16_t id) const {
    if (!assetsManager.IsLoaded()) return -1;
    const auto& skins = assetsManager.GetAssetsData().GetRegistry().skinArrayDict;
    if (!skins) return -1;
    for (std::size_t i = 0; i < skins->size(); ++i)
        if ((*skins)[i].id == id) return static_cast<int>(i);
    return -1;
}

bool PropertyManager::IsAvailableProperty(std::int16_t id, PropertyType type) const {
    const Valuable* valuable = GetValuable(id, type);
    if (!valuable) return false;
    if (!IsSignedIn()) return valuable->IsGuest();
    // A price or the nonbuyable flag calls for ownership; with no hasProperty callback such an
    // item is unavailable.
    if (valuable->GetPrice() != 0 || valuable->IsNonbuyable())
        return account_.hasProperty && account_.hasProperty(id, type);
    return true;
}

void PropertyManager::WearProperty(std::int16_t id, PropertyType type) {
    if (!IsKnownType(type)) return;
    if (assetsManager.IsLoaded() && !IsAvailableProperty(id, type)) return;
    std::int16_t& field = this->*ItemIdField(type);
    if (field == id) return;
    field = id;
    NotifyOnWear();
}

void PropertyManager::StepSkin(int direction) {
    const int a = GetSkinArrayDictPointer(skinId);
    if (a < 0) return;
    const auto& skins = *assetsManager.GetAssetsData().GetRegistry().skinArrayDict;
    const int n = static_cast<int>(skins.size());
    for (int step = 1; step < n; ++step) {
        // Adding n keeps the index in range when stepping back: with 5 skins, from index 0, -1 % 5
        // is -1 and -1 + 5 gives 4. The loop ends at n - 1 steps, so it doesn't come back to the
        // worn skin.
        const int i = ((a + direction * step) % n + n) % n;
        const std::int16_t id = skins[static_cast<std::size_t>(i)].id;
        if (IsAvailableProperty(id, PropertyType::SKIN)) {
            skinId = id;
            NotifyOnWear();
            return;
        }
    }
}

// Draws from the skins IsAvailableProperty allows, which for a signed-in player include paid ones
// they own. The result is 0 when there are none.
std::int16_t PropertyManager::GetRandomFreeSkinId() const {
    if (!assetsManager.IsLoaded()) {
        static constexpr std::int16_t FALLBACK[] = {32, 33, 34, 35};
        return FALLBACK[Utils::Rand(4)];
    }
    std::vector<std::int16_t> available;
    const auto& skins = assetsManager.GetAssetsData().GetRegistry().skinArrayDict;
    if (skins)
        for (const auto& skin : *skins)
            if (IsAvailableProperty(skin.id, PropertyType::SKIN)) available.push_back(skin.id);
    if (available.empty()) return 0;
    return available[static_cast<std::size_t>(Utils::Rand(static_cast<int>(available.size())))];
}

}  // namespace zq
