/*
 * Keeps one icon per enabled ability and spreads the icons in a centred row. UpdateFrom brings the
 * icon set in line with the given abilities, stores each one's progress and calls Layout; Update
 * then turns that progress into a pulsing alpha from the frame clock. entryDict_ and order_ share
 * their keys, so an icon must be added to or removed from both together.
 */
#include "render/AbilitiesRoot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/AssetsManager.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Node.h"

namespace zq {

AbilitiesRoot::AbilitiesRoot(Node& root, AssetsManager& assetsManager, const FrameClock& clock)
    : root_(&root), assetsManager_(assetsManager), clock_(clock) {}

AbilitiesRoot::~AbilitiesRoot() {
    for (auto& [type, entry] : entryDict_) Node::Destroy(&entry.image->node());
}

// Blends a steady 1 with a cosine wave between 0 and 1, weighted by p. At half a period (0.8 s)
// the wave is 0, so p = 0.5 gives alpha 0.5 and p = 0 still gives 1.
float AbilitiesRoot::IconAlpha(float p, float timeSec) {
    const float a = std::cos(6.2831853f * timeSec / PULSE_PERIOD_SEC);
    return 1.0f - p + p * (0.5f + 0.5f * a);
}

void AbilitiesRoot::SetSprite(Image& image, std::uint8_t type) {
    const RegionPtr& region = assetsManager_.GetResources().GetAbilitySkinById(type);
    const AssetSprite* sprite = region ? region->GetSprite() : nullptr;
    // Without a region, sprite or texture the image is left with no sprite, which also drops one
    // borrowed earlier.
    image.sprite = sprite && sprite->texture ? Sprite::Borrow(sprite->texture, sprite->UvRect()) : nullptr;
    image.preserveAspect = true;
}

void AbilitiesRoot::UpdateFrom(const AbilitiesDict& abilities) {
    // The keys are copied first because erasing from entryDict_ while iterating over it would
    // invalidate the loop's iterator.
    std::vector<std::uint8_t> types;
    for (const auto& [type, entry] : entryDict_) types.push_back(type);
    for (std::uint8_t type : types) {
        auto it = abilities.find(type);
        if (it == abilities.end() || !it->second.enabled) {
            Node::Destroy(&entryDict_[type].image->node());
            entryDict_.erase(type);
            order_.erase(type);
        }
    }
    for (const auto& [type, ability] : abilities) {
        if (!ability.enabled || type == Ability::SPAWN_GRACE_TYPE) continue;  // shown on the worm itself
        auto it = entryDict_.find(type);
        if (it == entryDict_.end()) {
            Node* icon = root_->CreateChild("ability_" + std::to_string(type));
            icon->Rect().SetFixed({0.5f, 1.0f}, {ICON_SIZE, ICON_SIZE}, {0, 0}, {0.5f, 1.0f});
            auto* image = icon->AddComponent<Image>();
            image->raycastTarget = false;
            SetSprite(*image, type);
            it = entryDict_.emplace(type, Entry{image, 0.0f}).first;
            // An ability that ends and comes back gets a fresh number, so its icon joins at the
            // right end and the others keep their order.
            order_[type] = created_++;
        }
        it->second.abilityParam = ability.percentDone;
    }
    Layout();
}

void AbilitiesRoot::Layout() {
    std::vector<std::pair<int, Image*>> icons;
    for (const auto& [type, entry] : entryDict_) icons.emplace_back(order_[type], entry.image);
    std::sort(icons.begin(), icons.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const float step = ICON_SIZE + ICON_GAP;
    // Centres the row on x = 0. With a step of 52, three icons sit at -52, 0 and 52, and two at
    // -26 and 26.
    const float start = -step * static_cast<float>(icons.size() - 1) / 2.0f;
    for (std::size_t i = 0; i < icons.size(); ++i)
        icons[i].second->node().Rect().anchoredPosition = {start + step * static_cast<float>(i), 0};
}

void AbilitiesRoot::Update() {
    // A reloaded catalogue replaces the textures the icons borrow.
    const AssetsResources* now = &assetsManager_.GetResources();
    // spritesFrom_ starts as null, so the first call sets the sprites too.
    if (now != spritesFrom_) {
        spritesFrom_ = now;
        for (auto& [type, entry] : entryDict_) SetSprite(*entry.image, type);
    }
    const float t = clock_.TimeSec();
    for (auto& [type, entry] : entryDict_) entry.image->color = {1, 1, 1, IconAlpha(entry.abilityParam, t)};
}

}  // namespace zq
