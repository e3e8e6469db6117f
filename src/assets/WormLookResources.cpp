/*
 * Gathers the region arrays for one worm by looking up each item id in the catalogue resources.
 * The arrays are shared, not rebuilt, and the atlas getters read the first region of an array.
 */
#include "assets/WormLookResources.h"

namespace zq {

namespace {
// Gives nullptr for a missing array, an empty one or a null first region.
const Texture* FirstAtlas(const AssetsResources::RegionArray& a) {
    if (!a || a->empty() || !a->front()) return nullptr;
    return a->front()->GetAtlas();
}
}  // namespace

WormLookResources WormLookResources::Create(std::int16_t skin, std::int16_t eyes, std::int16_t mouth, std::int16_t hat,
                                            std::int16_t glasses, std::uint8_t team, GameMode gameMode,
                                            const AssetsResources& r) {
    WormLookResources out;
    const auto& s = r.GetWormSkinById(skin);
    out.skinBaseRegions = s.baseRegion;
    out.skinGlowRegions = s.glowRegion;
    out.eyesRegions = r.GetEyesSkinById(eyes);
    out.mouthRegions = r.GetMouthSkinById(mouth);
    out.hatRegions = r.GetHatSkinById(hat);
    out.glassesRegions = r.GetGlassesSkinById(glasses);
    if (gameMode == GameMode::TEAM2) {
        const auto& glow = r.GetTeamSkinById(team).worm.glowRegion;
        // Done after the skin's glow is set, so a team whose glow is missing or empty leaves that
        // one in place.
        if (glow && !glow->empty()) out.skinGlowRegions = glow;
    }
    return out;
}

const Texture* WormLookResources::GetSkinTexture() const { return FirstAtlas(skinBaseRegions); }
const Texture* WormLookResources::GetWearTexture() const { return FirstAtlas(eyesRegions); }

}  // namespace zq
