#include "assets/PropertyManager.h"

#include <random>

#include "assets/AssetsManager.h"
#include "shell/Utils.h"

namespace zq {
namespace {

// The catalogue's default wear item: free, buyable, not for guests.
const AssetsRegistry::Wear& DefaultWear() {
    static const AssetsRegistry::Wear WEAR;
    return WEAR;
}

const AssetsRegistry::WearDict* WearDictOf(const AssetsRegistry& registry, PropertyType type) {
    switch (type) {
        case PropertyType::EYES: return registry.eyesDict.get();
        case PropertyType::MOUTH: return registry.mouthDict.get();
        case PropertyType::HAT: return registry.hatDict.get();
        case PropertyType::GLASSES: return registry.glassesDict.get();
        case PropertyType::SKIN: break;
    }
    return nullptr;
}

bool IsKnownType(PropertyType type) { return static_cast<int>(type) <= 4; }

}  // namespace

PropertyManager::PropertyManager(const AssetsManager& manager, Account account)
    : assetsManager(manager), account_(std::move(account)) {}

std::int16_t PropertyManager::GetCurrentItemId(PropertyType type) const {
    switch (type) {
        case PropertyType::SKIN: return skinId;
        case PropertyType::EYES: return eyesId;
        case PropertyType::MOUTH: return mouthId;
        case PropertyType::HAT: return hatId;
        case PropertyType::GLASSES: return glassesId;
    }
    return 0;
}

void PropertyManager::AddOnWearListener(std::function<void()> listener) {
    onWearListenerArray.push_back(std::move(listener));
    NotifyOnWear();
}

void PropertyManager::NotifyOnWear() {
    // A listener may add another; index so the vector may grow meanwhile.
    for (std::size_t i = 0; i < onWearListenerArray.size(); ++i) {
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
    const AssetsRegistry::WearDict* dict = WearDictOf(registry, type);
    const AssetsRegistry::Wear* wear = dict ? dict->Find(id) : nullptr;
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
    if (valuable->GetPrice() != 0 || valuable->IsNonbuyable())
        return account_.hasProperty && account_.hasProperty(id, type);
    return true;
}

void PropertyManager::WearProperty(std::int16_t id, PropertyType type) {
    if (!IsKnownType(type)) return;
    if (assetsManager.IsLoaded() && !IsAvailableProperty(id, type)) return;
    std::int16_t* field = nullptr;
    switch (type) {
        case PropertyType::SKIN: field = &skinId; break;
        case PropertyType::EYES: field = &eyesId; break;
        case PropertyType::MOUTH: field = &mouthId; break;
        case PropertyType::HAT: field = &hatId; break;
        case PropertyType::GLASSES: field = &glassesId; break;
    }
    if (*field == id) return;
    *field = id;
    NotifyOnWear();
}

void PropertyManager::StepSkin(int direction) {
    const int a = GetSkinArrayDictPointer(skinId);
    if (a < 0) return;
    const auto& skins = *assetsManager.GetAssetsData().GetRegistry().skinArrayDict;
    const int n = static_cast<int>(skins.size());
    for (int step = 1; step < n; ++step) {
        const int i = ((a + direction * step) % n + n) % n;
        const std::int16_t id = skins[static_cast<std::size_t>(i)].id;
        if (IsAvailableProperty(id, PropertyType::SKIN)) {
            skinId = id;
            NotifyOnWear();
            return;
        }
    }
}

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
