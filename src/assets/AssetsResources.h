#pragma once
// Every look of one catalogue as regions and colours, with a fallback for every unknown id, and
// the owner of that catalogue's textures and regions. Built once, immutable afterwards; Dispose
// destroys the textures and sprites (regions obtained earlier then draw nothing).
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/AssetsRegistry.h"
#include "assets/Region.h"
#include "assets/WormLookDescriptor.h"
#include "runtime/Color.h"

namespace zq {

class Texture;

class AssetsResources {
public:
    // A shared, never-changed list of regions.
    using RegionArray = std::shared_ptr<const std::vector<RegionPtr>>;

    struct WormSkinData {
        Color primeColor = Color::White();
        RegionArray baseRegion;
        RegionArray glowRegion;
    };
    struct WearSkinData {
        RegionArray baseRegion;
    };
    struct PortionSkinData {
        RegionPtr baseRegion;
        RegionPtr glowRegion;
    };
    struct AbilitySkinData {
        RegionPtr baseRegion;
    };
    struct TeamSkinData {
        std::string title;
        WormSkinData worm;
        PortionSkinData portion;
    };

    // Thrown by NewFromRegistry for a catalogue with dangling or repeated references.
    class BuildError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    AssetsResources(const AssetsResources&) = delete;
    AssetsResources& operator=(const AssetsResources&) = delete;
    ~AssetsResources();

    // Every region is the empty one.
    static std::shared_ptr<AssetsResources> NewEmpty();
    // The built-in look shown before any catalogue is loaded; the regions are not owned. Food
    // draws nothing unless `portion` names its regions (benchmarks that draw it).
    static std::shared_ptr<AssetsResources> NewDefault(RegionPtr skinBase, RegionPtr skinGlow, RegionPtr wearEyes,
                                                       RegionPtr wearMouth, PortionSkinData portion = {});
    // Takes ownership of the textures and regions; throws BuildError on a dangling reference, a
    // missing required member or a repeated id (the textures and regions are then destroyed).
    static std::shared_ptr<AssetsResources> NewFromRegistry(const AssetsRegistry& registry,
                                                            const std::unordered_map<std::string, RegionPtr>& regionDict,
                                                            std::vector<std::unique_ptr<Texture>> allTextureList,
                                                            std::vector<RegionPtr> allRegionList);

    const WormSkinData& GetWormSkinById(std::int16_t id) const;
    const TeamSkinData& GetTeamSkinById(std::uint8_t code) const;
    const RegionArray& GetEyesSkinById(std::int16_t id) const;
    const RegionArray& GetMouthSkinById(std::int16_t id) const;
    const RegionArray& GetHatSkinById(std::int16_t id) const;
    const RegionArray& GetGlassesSkinById(std::int16_t id) const;
    const PortionSkinData& GetPortionSkinById(std::uint8_t code) const;
    const RegionPtr& GetAbilitySkinById(std::uint8_t code) const;

    // `count` looks of shuffled catalogue ids. `randomInt(n)` must return a uniform integer in
    // [0, n - 1]. A kind with fewer than `count` ids repeats its shuffled ids; a kind with none
    // uses id 0 (which resolves to its fallback).
    std::vector<WormLookDescriptor> GetRandomLookSet(int count, const std::function<int(int)>& randomInt) const;
    // The same with the math utilities' shared generator.
    std::vector<WormLookDescriptor> GetRandomLookSet(int count) const;

    void Dispose();

    std::size_t TextureCount() const { return allTextureList.size(); }
    std::size_t RegionCount() const { return allRegionList.size(); }
    const std::vector<std::unique_ptr<Texture>>& Textures() const { return allTextureList; }

    // Catalogue colour text (hex without "#": RGB, RGBA, RRGGBB or RRGGBBAA); opaque white when
    // it does not parse.
    static Color ParseColor(std::string_view hex);

private:
    using WearSkinDict = std::unordered_map<std::int16_t, WearSkinData>;

    AssetsResources();

    std::vector<std::unique_ptr<Texture>> allTextureList;
    std::vector<RegionPtr> allRegionList;
    std::unordered_map<std::uint8_t, PortionSkinData> portionSkinDict;
    PortionSkinData portionSkinUnknown;
    std::unordered_map<std::uint8_t, AbilitySkinData> abilitySkinDict;
    AbilitySkinData abilitySkinUnknown;
    std::unordered_map<std::int16_t, WormSkinData> wormSkinDict;
    WormSkinData wormSkinUnknown;
    std::unordered_map<std::uint8_t, TeamSkinData> teamSkinDict;
    TeamSkinData teamSkinUnknown;
    WearSkinDict eyesSkinDict;  // NOLINT(readability-identifier-naming)
    WearSkinData eyesSkinUnknown;
    WearSkinDict mouthSkinDict;  // NOLINT(readability-identifier-naming)
    WearSkinData mouthSkinUnknown;
    WearSkinDict hatSkinDict;  // NOLINT(readability-identifier-naming)
    WearSkinData hatSkinUnknown;
    WearSkinDict glassesSkinDict;  // NOLINT(readability-identifier-naming)
    WearSkinData glassesSkinUnknown;
};

}  // namespace zq
