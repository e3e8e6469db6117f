#pragma once
// The regions one worm is drawn with, shared with the resources they came from.
#include <cstdint>

#include "assets/AssetsResources.h"
#include "shell/GameTypes.h"

namespace zq {

class Texture;

class WormLookResources {
public:
    AssetsResources::RegionArray skinBaseRegions;
    AssetsResources::RegionArray skinGlowRegions;
    AssetsResources::RegionArray eyesRegions;
    AssetsResources::RegionArray mouthRegions;
    AssetsResources::RegionArray hatRegions;
    AssetsResources::RegionArray glassesRegions;

    // In the team mode a team with a non-empty glow replaces the skin's glow; the arena mode
    // ignores the team.
    static WormLookResources Create(std::int16_t skin, std::int16_t eyes, std::int16_t mouth, std::int16_t hat,
                                    std::int16_t glasses, std::uint8_t team, GameMode gameMode,
                                    const AssetsResources& assetsResources);
    // Any worm configuration with the fields skin, eyes, mouth, hat, glasses and team.
    template <class WormConfig>
    static WormLookResources Create(const WormConfig& c, GameMode gameMode, const AssetsResources& resources) {
        return Create(static_cast<std::int16_t>(c.skin), static_cast<std::int16_t>(c.eyes),
                      static_cast<std::int16_t>(c.mouth), static_cast<std::int16_t>(c.hat),
                      static_cast<std::int16_t>(c.glasses), static_cast<std::uint8_t>(c.team), gameMode, resources);
    }

    // The atlas of the first body region (the whole body is drawn with it), or nullptr.
    const Texture* GetSkinTexture() const;
    // The atlas of the first eyes region (all wear is drawn with it), or nullptr.
    const Texture* GetWearTexture() const;
};

}  // namespace zq
