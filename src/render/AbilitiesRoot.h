#pragma once
// The icons of the powers the own worm has now, in a row; each blinks more strongly as its
// power runs out (steady when fresh, fully pulsing at the end, period 1.6 s).
#include <cstdint>
#include <map>

#include "runtime/FrameClock.h"
#include "session/IAbilitiesRoot.h"

namespace zq {

class AssetsManager;
class AssetsResources;
class Image;
class Node;

class AbilitiesRoot final : public IAbilitiesRoot {
public:
    static constexpr float ICON_SIZE = 44.0f;
    static constexpr float ICON_GAP = 8.0f;
    static constexpr float PULSE_PERIOD_SEC = 1.6f;

    struct Entry {
        Image* image = nullptr;
        float abilityParam = 0.0f;
    };

    AbilitiesRoot(Node& root, AssetsManager& assetsManager, const FrameClock& clock);
    ~AbilitiesRoot() override;

    void UpdateFrom(const AbilitiesDict& abilities) override;
    // Per frame while the game view is shown.
    void Update();
    // Alpha of an icon at ability progress p and frame time t.
    static float IconAlpha(float p, float timeSec);

    const std::map<std::uint8_t, Entry>& EntryDict() const { return entryDict_; }

private:
    void SetSprite(Image& image, std::uint8_t type);
    void Layout();

    Node* root_;
    AssetsManager& assetsManager_;
    const FrameClock& clock_;
    const AssetsResources* spritesFrom_ = nullptr;
    std::map<std::uint8_t, Entry> entryDict_;
    std::map<std::uint8_t, int> order_;  // creation order of the icons
    int created_ = 0;
};

}  // namespace zq
