/*
 * Builds AssetsResources from a small parsed catalogue and checks what the lookups hand out:
 * shared region lists, colours and team records, with a fallback for unknown ids. The same
 * resources then feed WormLookResources, which combines a worm's skin with its team's glow, and
 * the random look sets. Ownership is the other theme: resources own their textures, regions merely
 * point at them, and both Dispose and a failed build must cut that link. Many checks compare
 * pointers, because sharing the same list is part of what is tested.
 */
#include <gtest/gtest.h>

#include <random>

#include "common/CatalogueFixtures.h"
#include "assets/AssetsResources.h"
#include "assets/WormLookDescriptor.h"
#include "assets/WormLookResources.h"
#include "runtime/gfx/Texture.h"

namespace zq {
namespace {

// Builds resources the way the loader does: one texture, every region resolved on it.
std::shared_ptr<AssetsResources> Build(const AssetsRegistry& reg, std::vector<RegionPtr>* regionsOut = nullptr) {
    std::vector<std::unique_ptr<Texture>> textures;
    textures.push_back(std::make_unique<Texture>(64, 64));
    // The raw pointer stays valid after the vector is moved below, since the move transfers
    // ownership and leaves the Texture at its address.
    const Texture* atlas = textures.back().get();
    std::unordered_map<std::string, RegionPtr> dict;
    std::vector<RegionPtr> all;
    for (const auto& [id, rec] : *reg.regionDict) {
        // The region's name is the texture name, a colon and the id, which is why the tests expect
        // names such as "atlas:r1".
        auto r = Region::NewFromDescriptor(rec.texture + ":" + id, atlas, rec);
        dict[id] = r;
        all.push_back(r);
    }
    // Copied before the build, which moves the list away and may throw. A test of a failing build
    // can then still inspect the regions.
    if (regionsOut) *regionsOut = all;
    return AssetsResources::NewFromRegistry(reg, dict, std::move(textures), std::move(all));
}

TEST(AssetsResourcesTest, LookupsReturnCatalogueEntriesOrFallbacks) {
    auto reg = AssetsRegistry::Parse(test::SmallRegistryJson(3));
    auto res = Build(reg);
    const auto& skin = res->GetWormSkinById(1);
    // ASSERT rather than EXPECT: the next line indexes the list, and a shorter one would make that
    // access undefined.
    ASSERT_EQ(skin.baseRegion->size(), 2u);
    EXPECT_EQ((*skin.baseRegion)[1]->name, "atlas:r1");
    EXPECT_EQ(skin.primeColor.ToColor32(), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(res->GetWormSkinById(2).primeColor.ToColor32(), (Color32{255, 0, 0, 128}));
    // Addresses are compared, so equal contents would not be enough: two different unknown ids
    // must return the very same object.
    EXPECT_EQ(&res->GetWormSkinById(999), &res->GetWormSkinById(-5));  // both the fallback
    EXPECT_EQ((*res->GetWormSkinById(999).baseRegion)[0]->name, "atlas:r0");
    EXPECT_EQ(res->GetEyesSkinById(5)->size(), 2u);
    EXPECT_EQ((*res->GetEyesSkinById(6))[0]->name, "atlas:r0");
    EXPECT_EQ(res->GetPortionSkinById(0).glowRegion->name, "atlas:r2");
    EXPECT_EQ(res->GetPortionSkinById(9).baseRegion->name, "atlas:r0");
    EXPECT_EQ(res->GetAbilitySkinById(3)->name, "atlas:r3");
    EXPECT_EQ(res->GetAbilitySkinById(4)->name, "atlas:r0");
    // A team missing from the catalogue still gets a complete record, put together from the
    // fallback skin and the fallback portion, with an empty title.
    const auto& unknownTeam = res->GetTeamSkinById(200);
    EXPECT_EQ(unknownTeam.title, "");
    EXPECT_EQ(unknownTeam.worm.baseRegion, res->GetWormSkinById(999).baseRegion);
    EXPECT_EQ(unknownTeam.portion.baseRegion, res->GetPortionSkinById(9).baseRegion);
    EXPECT_EQ(res->GetTeamSkinById(1).title, "t_team1");
    EXPECT_EQ(res->TextureCount(), 1u);
}

TEST(AssetsResourcesTest, DanglingOrMissingReferencesFailTheBuild) {
    const std::string base = test::SmallRegistryJson(3);
    // Makes one edit to a copy of the good document. If the fragment is not in the fixture, the
    // expectation reports it and std::string::replace then throws out_of_range at npos, so a stale
    // pattern cannot slip through as an unchanged document.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string s = base;
        auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    const std::string cases[] = {
        replace(R"("id":1,"prime":"red")", R"("id":1,"prime":"nocolour")"),  // skin colour
        replace(R"("prime":"blue")", R"("prime":"nocolour")"),                // team colour
        replace(R"("base":["r3"])", R"("base":["r99"])"),                     // skin region
        replace(R"("abilityDict":{"3":{"base":"r3"}})", R"("abilityDict":{"3":{"base":"nope"}})"),
        replace(R"("portionUnknown":{"base":"r0","glow":"r1"},)", ""),        // missing required record
        replace(R"("id":2,"prime")", R"("id":1,"prime")"),                    // repeated skin id
    };
    for (const auto& json : cases) {
        // Parsing stays outside the expectation because these documents are well formed. Their
        // faults lie in references between records, which are resolved during the build.
        auto reg = AssetsRegistry::Parse(json);
        std::vector<RegionPtr> regions;
        EXPECT_THROW(Build(reg, &regions), AssetsResources::BuildError);
        // The failed build disposed what it was given.
        for (const auto& r : regions) EXPECT_EQ(r->GetAtlas(), nullptr);
    }
}

TEST(AssetsResourcesTest, DefaultAndEmptyResources) {
    auto eyes = std::make_shared<Region>("def_eyes", nullptr, 0, 0, 42, 80, 75.0f, 64.0f, 128, 128);
    auto mouth = std::make_shared<Region>("def_mouth", nullptr, 46, 0, 20, 48, 109.0f, 63.0f, 128, 128);
    auto glow = std::make_shared<Region>("def_skin_glow", nullptr, 70, 0, 32, 32, 0.0f, 0.0f, 0, 0);
    auto body = std::make_shared<Region>("def_skin_base", nullptr, 46, 52, 64, 64, 0.0f, 0.0f, 0, 0);
    // These regions have no atlas and belong to the test. A default set answers any eyes id with
    // the given region and uses Region::Zero() for kinds it was given nothing for, such as hats
    // and abilities.
    auto def = AssetsResources::NewDefault(body, glow, eyes, mouth);
    ASSERT_EQ(def->GetEyesSkinById(4)->size(), 1u);
    EXPECT_EQ((*def->GetEyesSkinById(4))[0], eyes);
    EXPECT_EQ((*def->GetWormSkinById(1).glowRegion)[0], glow);
    EXPECT_EQ((*def->GetHatSkinById(1))[0], Region::Zero());
    EXPECT_EQ(def->GetAbilitySkinById(1), Region::Zero());
    def->Dispose();
    EXPECT_EQ(eyes->name, "def_eyes");  // not owned: untouched by Dispose
    auto empty = AssetsResources::NewEmpty();
    EXPECT_EQ((*empty->GetEyesSkinById(0))[0], Region::Zero());
    // A look set can still be drawn after Dispose and without a catalogue, and it has the
    // requested length.
    EXPECT_TRUE(def->GetRandomLookSet(3).size() == 3u);
}

TEST(AssetsResourcesTest, DisposeDestroysTexturesAndDetachesRegions) {
    auto reg = AssetsRegistry::Parse(test::SmallRegistryJson(3));
    auto res = Build(reg);
    // The shared list keeps the Region objects alive after Dispose, but their texture is
    // destroyed. Detaching them turns what would be a dangling atlas pointer into null, which a
    // holder can test for.
    auto kept = res->GetWormSkinById(1).baseRegion;  // a caller holding on across a reload
    ASSERT_NE((*kept)[0]->GetAtlas(), nullptr);
    res->Dispose();
    EXPECT_EQ(res->TextureCount(), 0u);
    EXPECT_EQ((*kept)[0]->GetAtlas(), nullptr);
    EXPECT_EQ((*kept)[0]->GetSprite(), nullptr);
}

TEST(AssetsResourcesTest, WormLookResourcesInArenaAndTeamModes) {
    auto reg = AssetsRegistry::Parse(test::SmallRegistryJson(3));
    auto res = Build(reg);
    // Team 1 is passed here too, yet its glow is ignored in the arena: the worm keeps the glow of
    // skin 1. With the same arguments in TEAM2 the glow becomes the team's "atlas:r3" while the
    // base regions still come from the skin.
    auto arena = WormLookResources::Create(1, 5, 5, 0, 0, 1, GameMode::ARENA, *res);
    EXPECT_EQ(arena.skinGlowRegions, res->GetWormSkinById(1).glowRegion);
    EXPECT_EQ(arena.GetSkinTexture(), res->Textures()[0].get());
    EXPECT_EQ(arena.GetWearTexture(), res->Textures()[0].get());
    auto team1 = WormLookResources::Create(1, 5, 5, 0, 0, 1, GameMode::TEAM2, *res);
    EXPECT_EQ(team1.skinBaseRegions, res->GetWormSkinById(1).baseRegion);
    EXPECT_EQ((*team1.skinGlowRegions)[0]->name, "atlas:r3");
    // Team 2 has an empty glow list: the worm keeps its own glow.
    auto team2 = WormLookResources::Create(1, 5, 5, 0, 0, 2, GameMode::TEAM2, *res);
    EXPECT_EQ(team2.skinGlowRegions, res->GetWormSkinById(1).glowRegion);
    // Without any regions there is no texture to report, so the getter must return null instead of
    // reading the first element of a missing list.
    WormLookResources none;
    EXPECT_EQ(none.GetSkinTexture(), nullptr);
}

TEST(AssetsResourcesTest, DescriptorsAndRandomLookSets) {
    const WormLookDescriptor d(1, 2, 3, 4, 5);
    // The constructor takes skin, eyes, mouth, hat, glasses, so the hat is the fourth value. Each
    // With call returns a changed copy, and the next line checks that d itself kept its values.
    EXPECT_EQ(d.WithHat(7), WormLookDescriptor(1, 2, 3, 7, 5));
    EXPECT_EQ(d, WormLookDescriptor(1, 2, 3, 4, 5));
    EXPECT_EQ(d.WithSkin(9).WithEyes(8).WithMouth(7).WithGlasses(6), WormLookDescriptor(9, 8, 7, 4, 6));
    // By type: the enumeration's order (glasses before hat) is not the descriptor's.
    const struct {
        PropertyType type;
        WormLookDescriptor changed;
        std::int16_t id;
    } kinds[] = {{PropertyType::SKIN, d.WithSkin(9), 1},
                 {PropertyType::EYES, d.WithEyes(9), 2},
                 {PropertyType::MOUTH, d.WithMouth(9), 3},
                 {PropertyType::HAT, d.WithHat(9), 4},
                 {PropertyType::GLASSES, d.WithGlasses(9), 5}};
    for (const auto& k : kinds) {
        EXPECT_EQ(d.With(k.type, 9), k.changed) << static_cast<int>(k.type);
        EXPECT_EQ(d.Get(k.type), k.id) << static_cast<int>(k.type);
    }
    // A value outside the enumeration is harmless: With returns an equal descriptor and Get
    // returns 0.
    EXPECT_EQ(d.With(static_cast<PropertyType>(7), 9), d);
    EXPECT_EQ(d.Get(static_cast<PropertyType>(7)), 0);

    auto reg = AssetsRegistry::Parse(test::SmallRegistryJson(3));
    auto res = Build(reg);
    std::mt19937 rng(42);
    // uniform_int_distribution includes both bounds, hence n - 1: the result must be an index into
    // n choices. The fixed seed makes the draws repeatable.
    auto rand = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    EXPECT_TRUE(res->GetRandomLookSet(0, rand).empty());
    // Two skins and one of each wear, five looks asked for: ids repeat, fallbacks never appear.
    auto set = res->GetRandomLookSet(5, rand);
    ASSERT_EQ(set.size(), 5u);
    for (const auto& look : set) {
        EXPECT_TRUE(look.skinId == 1 || look.skinId == 2);
        EXPECT_EQ(look.eyesId, 5);
        EXPECT_EQ(look.glassesId, 5);
    }
    EXPECT_NE(set[0].skinId, set[1].skinId);  // the first two take both skins
}

}  // namespace
}  // namespace zq
