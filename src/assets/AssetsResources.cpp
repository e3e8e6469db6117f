/*
 * Turns a parsed catalogue into lookup tables of regions and colours, and serves looks from them
 * by id. NewFromRegistry resolves each region and colour name through the local Resolver, which
 * throws on a miss, so a finished object holds no dangling names. The getters go through FindOr,
 * which answers an unknown id with the fallback entry of its kind; the fallbacks must therefore be
 * filled by whichever factory builds the object. GetRandomLookSet draws on the same tables but
 * yields ids, not regions. Dispose empties the owned lists and leaves the tables in place.
 */
#include "assets/AssetsResources.h"

#include <algorithm>
#include <array>
#include <utility>

#include "runtime/gfx/Texture.h"
#include "shell/MathUtils.h"
#include "shell/Utils.h"

namespace zq {

namespace {

using RegionArray = AssetsResources::RegionArray;

RegionArray One(RegionPtr r) { return std::make_shared<const std::vector<RegionPtr>>(1, std::move(r)); }
RegionArray None() { return std::make_shared<const std::vector<RegionPtr>>(); }

// Resolves catalogue ids against the resolved regions and colours; every miss is a BuildError.
struct Resolver {
    // Borrowed from the caller of NewFromRegistry, so a Resolver must not outlive that call.
    const std::unordered_map<std::string, RegionPtr>& regions;
    std::unordered_map<std::string, Color> colors;

    RegionPtr Region(const std::string& id, const std::string& where) const {
        auto it = regions.find(id);
        // A null pointer stored under the id counts as missing, which keeps null regions out of
        // the tables.
        if (it == regions.end() || !it->second)
            throw AssetsResources::BuildError(where + ": region \"" + id + "\" is not in regionDict");
        return it->second;
    }
    // The regions of a list's ids, in list order; `idOf` reads the id of one element.
    template <class List, class IdOf>
    RegionArray Regions(const List& list, IdOf idOf, const std::string& where) const {
        // The result has one region per id, repeats included, and an empty list gives an empty
        // array, not null. One unknown id throws and abandons the whole array.
        auto out = std::make_shared<std::vector<RegionPtr>>();
        out->reserve(list.size());
        for (const auto& element : list) out->push_back(Region(idOf(element), where));
        return out;
    }
    RegionArray Regions(const std::vector<std::string>& ids, const std::string& where) const {
        return Regions(
            ids, [](const std::string& id) -> const std::string& { return id; }, where);
    }
    Color Colour(const std::string& id, const std::string& where) const {
        auto it = colors.find(id);
        if (it == colors.end()) throw AssetsResources::BuildError(where + ": colour \"" + id + "\" is not in colorDict");
        return it->second;
    }
    // A wear item with no regions is accepted and keeps its empty array; unlike skins, it borrows
    // nothing from the fallback.
    AssetsResources::WearSkinData Wear(const AssetsRegistry::Wear& w, const std::string& where) const {
        return {Regions(
            w.base, [](const AssetsRegistry::MagicRegion& m) -> const std::string& { return m.region; }, where)};
    }
};

// The entry under `id`, or the fallback when the map lacks it.
template <class Map>
const typename Map::mapped_type& FindOr(const Map& map, const typename Map::key_type& id,
                                        const typename Map::mapped_type& fallback) {
    // Both outcomes are references into the caller's storage, so `fallback` must be a lasting
    // object such as a member, not a temporary.
    auto it = map.find(id);
    return it == map.end() ? fallback : it->second;
}

template <class T>
const T& Required(const std::shared_ptr<const T>& p, const char* name) {
    // Only an absent member is refused. A map that is present but empty passes, and then every id
    // of that kind resolves to the fallback.
    if (!p) throw AssetsResources::BuildError(std::string("registry has no ") + name);
    return *p;
}

}  // namespace

AssetsResources::AssetsResources() = default;
// Defined here because destroying the texture list needs the complete Texture type, which the
// header only forward-declares.
AssetsResources::~AssetsResources() = default;

Color AssetsResources::ParseColor(std::string_view hex) { return Utils::ParseHexColor(hex); }

std::shared_ptr<AssetsResources> AssetsResources::NewEmpty() {
    const RegionPtr& z = Region::Zero();
    return NewDefault(z, z, z, z);
}

std::shared_ptr<AssetsResources> AssetsResources::NewDefault(RegionPtr skinBase, RegionPtr skinGlow, RegionPtr wearEyes,
                                                             RegionPtr wearMouth, PortionSkinData portion) {
    // The dictionaries stay empty, so every lookup lands on the fallbacks set below. The regions
    // are not entered in allRegionList, which is why Dispose leaves them alone.
    std::shared_ptr<AssetsResources> r(new AssetsResources());
    const RegionPtr& z = Region::Zero();
    r->wormSkinUnknown = {Color::White(), One(std::move(skinBase)), One(std::move(skinGlow))};
    r->eyesSkinUnknown = {One(std::move(wearEyes))};
    r->mouthSkinUnknown = {One(std::move(wearMouth))};
    r->hatSkinUnknown = {One(z)};
    r->glassesSkinUnknown = {One(z)};
    // Each half is replaced on its own, so a portion given only a glow region still gets the empty
    // region as its base.
    r->portionSkinUnknown = {portion.baseRegion ? std::move(portion.baseRegion) : z,
                             portion.glowRegion ? std::move(portion.glowRegion) : z};
    r->abilitySkinUnknown = {z};
    // Copies the two fallbacks set above, so it has to come after them.
    r->teamSkinUnknown = {"", r->wormSkinUnknown, r->portionSkinUnknown};
    return r;
}

std::shared_ptr<AssetsResources> AssetsResources::NewFromRegistry(
    const AssetsRegistry& reg, const std::unordered_map<std::string, RegionPtr>& regionDict,
    std::vector<std::unique_ptr<Texture>> allTextureList, std::vector<RegionPtr> allRegionList) {
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<AssetsResources> r(new AssetsResources());
    // Owned from the start, so a failed build below destroys them with `r`.
    r->allTextureList = std::move(allTextureList);
    r->allRegionList = std::move(allRegionList);
    // Runs on every exit by exception until it is disarmed at the end. Being declared after `r`,
    // it is destroyed first, so its raw pointer is still valid when it calls Dispose.
    struct DisposeOnFailure {
        AssetsResources* res;
        ~DisposeOnFailure() {
            if (res) res->Dispose();
        }
    } guard{r.get()};

    Resolver res{regionDict, {}};
    // Colours must be loaded before the first skin is resolved. Text that does not parse becomes
    // opaque white, whereas an id missing from the map throws later in Colour.
    for (const auto& [id, text] : Required(reg.colorDict, "colorDict")) res.colors[id] = ParseColor(text);

    auto skin = [&](const AssetsRegistry::Skin& s, const std::string& where) {
        WormSkinData d{res.Colour(s.prime, where + " prime"), res.Regions(s.base, where + " base"),
                       res.Regions(s.glow, where + " glow")};
        return d;
    };
    // The fallback skin comes first because the loop below borrows its arrays, and the check that
    // follows ensures there is something to borrow.
    r->wormSkinUnknown = skin(Required(reg.skinUnknown, "skinUnknown"), "skinUnknown");
    if (r->wormSkinUnknown.baseRegion->empty() || r->wormSkinUnknown.glowRegion->empty())
        throw BuildError("skinUnknown needs at least one base and one glow region");
    for (const auto& s : Required(reg.skinArrayDict, "skinArrayDict")) {
        const std::string where = "skin " + std::to_string(s.id);
        WormSkinData d = skin(s, where);
        // The mesh builder needs a region in each pattern; an empty one borrows the fallback's.
        if (d.baseRegion->empty()) d.baseRegion = r->wormSkinUnknown.baseRegion;
        // The patterns are treated separately: a skin with two base regions and no glow keeps its
        // two and shares the fallback's glow array.
        if (d.glowRegion->empty()) d.glowRegion = r->wormSkinUnknown.glowRegion;
        // Skins arrive as a plain list, so ids can repeat here; the catalogue's other kinds come
        // from a Dict, which refuses a second entry under one key.
        if (!r->wormSkinDict.emplace(s.id, std::move(d)).second) throw BuildError("repeated skin id " + std::to_string(s.id));
    }

    // This object's members for each of the registry's kinds of wear, in the same order.
    const std::array<std::pair<WearSkinDict AssetsResources::*, WearSkinData AssetsResources::*>, 4> wearSkins{{
        {&AssetsResources::eyesSkinDict, &AssetsResources::eyesSkinUnknown},
        {&AssetsResources::mouthSkinDict, &AssetsResources::mouthSkinUnknown},
        {&AssetsResources::hatSkinDict, &AssetsResources::hatSkinUnknown},
        {&AssetsResources::glassesSkinDict, &AssetsResources::glassesSkinUnknown},
    }};
    // The two tables are matched by index alone, so a change of order in either one must be made
    // in both, or hats could end up among the eyes.
    for (std::size_t i = 0; i < wearSkins.size(); ++i) {
        const AssetsRegistry::WearKind& kind = AssetsRegistry::WearKinds()[i];
        const auto [dict, unknown] = wearSkins[i];
        const std::string name = kind.name;
        // The composed name, such as "eyesDict", lives only for the Required call. The map
        // returned belongs to the registry, so looping over it stays valid.
        for (const auto& [id, w] : Required(reg.*kind.dict, (name + "Dict").c_str()))
            (r.get()->*dict).emplace(id, res.Wear(w, name + " " + std::to_string(id)));
        r.get()->*unknown = res.Wear(Required(reg.*kind.unknown, (name + "Unknown").c_str()), name + "Unknown");
    }

    for (const auto& [code, p] : Required(reg.portionDict, "portionDict"))
        r->portionSkinDict[code] = {res.Region(p.base, "portion " + std::to_string(code) + " base"),
                                    res.Region(p.glow, "portion " + std::to_string(code) + " glow")};
    {
        const auto& p = Required(reg.portionUnknown, "portionUnknown");
        r->portionSkinUnknown = {res.Region(p.base, "portionUnknown base"), res.Region(p.glow, "portionUnknown glow")};
    }
    for (const auto& [code, a] : Required(reg.abilityDict, "abilityDict"))
        r->abilitySkinDict[code] = {res.Region(a.base, "ability " + std::to_string(code))};
    r->abilitySkinUnknown = {res.Region(Required(reg.abilityUnknown, "abilityUnknown").base, "abilityUnknown")};

    for (const auto& [code, t] : Required(reg.teamDict, "teamDict")) {
        const std::string where = "team " + std::to_string(code);
        TeamSkinData d;
        d.title = t.title;
        // A catalogue team has no base regions for its worm, so readers of team skins must accept
        // an empty base array. Its glow array may be empty too, as nothing is borrowed here.
        d.worm = {res.Colour(t.skin.prime, where + " skin.prime"), None(), res.Regions(t.skin.glow, where + " skin.glow")};
        d.portion = {Region::Zero(), res.Region(t.portion.glow, where + " portion.glow")};
        r->teamSkinDict[code] = std::move(d);
    }
    // The registry has no fallback team; it is assembled from the worm and portion fallbacks,
    // which must be complete by now.
    r->teamSkinUnknown = {"", r->wormSkinUnknown, r->portionSkinUnknown};
    // Disarms the guard, so any step that can throw belongs above this line.
    guard.res = nullptr;
    return r;
}

// The reference points into this object and is valid only while it lives.
// PropertyManager::NOT_CHOSEN gets the fallback too, unless a catalogue uses 32767 as a real id.
const AssetsResources::WormSkinData& AssetsResources::GetWormSkinById(std::int16_t id) const {
    return FindOr(wormSkinDict, id, wormSkinUnknown);
}
const AssetsResources::TeamSkinData& AssetsResources::GetTeamSkinById(std::uint8_t code) const {
    return FindOr(teamSkinDict, code, teamSkinUnknown);
}
const RegionArray& AssetsResources::GetEyesSkinById(std::int16_t id) const {
    return FindOr(eyesSkinDict, id, eyesSkinUnknown).baseRegion;
}
const RegionArray& AssetsResources::GetMouthSkinById(std::int16_t id) const {
    return FindOr(mouthSkinDict, id, mouthSkinUnknown).baseRegion;
}
const RegionArray& AssetsResources::GetHatSkinById(std::int16_t id) const {
    return FindOr(hatSkinDict, id, hatSkinUnknown).baseRegion;
}
const RegionArray& AssetsResources::GetGlassesSkinById(std::int16_t id) const {
    return FindOr(glassesSkinDict, id, glassesSkinUnknown).baseRegion;
}
const AssetsResources::PortionSkinData& AssetsResources::GetPortionSkinById(std::uint8_t code) const {
    return FindOr(portionSkinDict, code, portionSkinUnknown);
}
const RegionPtr& AssetsResources::GetAbilitySkinById(std::uint8_t code) const {
    return FindOr(abilitySkinDict, code, abilitySkinUnknown).baseRegion;
}

std::vector<WormLookDescriptor> AssetsResources::GetRandomLookSet(int count,
                                                                  const std::function<int(int)>& randomInt) const {
    std::vector<WormLookDescriptor> out;
    // Returns before any random number is drawn, and keeps a negative count from reaching the
    // unsigned reserve below.
    if (count <= 0) return out;
    auto shuffled = [&](const auto& map) {
        std::vector<std::int16_t> ids;
        ids.reserve(map.size());
        for (const auto& e : map) ids.push_back(static_cast<std::int16_t>(e.first));
        // Hash-map order is unspecified; sort first so one seed always gives one result.
        std::sort(ids.begin(), ids.end());
        // Fisher-Yates from the back: with ids 1, 2, 3, a draw of 0 for n = 3 gives 3, 2, 1, and a
        // draw of 1 for n = 2 then changes nothing. Lists of zero or one id draw no numbers.
        for (std::size_t n = ids.size(); n >= 2; --n) {
            const int k = randomInt(static_cast<int>(n));
            std::swap(ids[static_cast<std::size_t>(k)], ids[n - 1]);
        }
        return ids;
    };
    auto pick = [](const std::vector<std::int16_t>& ids, int i) -> std::int16_t {
        // Wraps around the list: shuffled ids 9, 4 and a count of 5 give 9, 4, 9, 4, 9.
        return ids.empty() ? 0 : ids[static_cast<std::size_t>(i) % ids.size()];
    };
    // The kinds are shuffled one after another from the same generator, so reordering them changes
    // the looks a given seed produces.
    const auto skins = shuffled(wormSkinDict), eyes = shuffled(eyesSkinDict), mouths = shuffled(mouthSkinDict),
               hats = shuffled(hatSkinDict), glasses = shuffled(glassesSkinDict);
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out.emplace_back(pick(skins, i), pick(eyes, i), pick(mouths, i), pick(hats, i), pick(glasses, i));
    return out;
}

std::vector<WormLookDescriptor> AssetsResources::GetRandomLookSet(int count) const {
    // The distribution includes both ends, hence n - 1. The shuffle asks only for n of 2 or more,
    // so the subtraction cannot go below 1.
    return GetRandomLookSet(count, [](int n) {
        return static_cast<int>(std::uniform_int_distribution<std::uint64_t>(0, static_cast<std::uint64_t>(n - 1))(
            MathUtils::RANDOM()));
    });
}

// Regions are disposed explicitly because the look tables, and possibly callers, still hold
// pointers to them; clearing the list alone would not reach those. Null entries are skipped, and a
// second call finds both lists empty and does nothing.
void AssetsResources::Dispose() {
    allTextureList.clear();
    for (const auto& region : allRegionList)
        if (region) region->Dispose();
    allRegionList.clear();
}

}  // namespace zq
