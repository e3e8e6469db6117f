#pragma once
// The parsed catalogue (registry.json). A plain record passed by value: copies share the maps and
// lists, which are never changed after parsing. Absent members stay null (empty pointer, 0, false,
// empty text). Object-shaped members keep the document's key order.
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/Region.h"
#include "assets/Valuable.h"
#include "shell/GameTypes.h"

namespace zq {

class Json;

class AssetsRegistry {
public:
    static constexpr std::int32_t EMPTY_REVISION = -10000;

    // A map that remembers insertion (document) order.
    template <class K, class V>
    class Dict {
    public:
        using Entry = std::pair<K, V>;
        // False (and nothing stored) when the key is already present.
        bool Insert(K key, V value) {
            if (index_.count(key)) return false;
            index_.emplace(key, items_.size());
            items_.emplace_back(std::move(key), std::move(value));
            return true;
        }
        const V* Find(const K& key) const {
            auto it = index_.find(key);
            return it == index_.end() ? nullptr : &items_[it->second].second;
        }
        bool Contains(const K& key) const { return index_.count(key) != 0; }
        std::size_t size() const { return items_.size(); }
        bool empty() const { return items_.empty(); }
        auto begin() const { return items_.begin(); }
        auto end() const { return items_.end(); }
        const std::vector<Entry>& Items() const { return items_; }

    private:
        std::vector<Entry> items_;
        std::unordered_map<K, std::size_t> index_;
    };

    // Language code -> text.
    using LangMap = Dict<std::string, std::string>;

    struct Texture {
        std::string relativePath;
        std::int64_t fileSize = 0;  // 0 or less: not given, not checked
        std::string sha256;         // carried along, never verified
    };
    using Region = ::zq::Region::Descriptor;
    struct MagicRegion {
        std::string region;
    };
    // What a skin and a wear item share: price, buyability and the texts shown in the store.
    struct Property : Valuable {
        std::string description;
        bool guest = false;
        bool nonbuyable = false;
        std::string nonbuyableCause;
        std::int32_t price = 0;
        std::int32_t priceBefore = 0;
        std::string prime;

        std::int32_t GetPrice() const override { return price; }
        bool IsGuest() const override { return guest; }
        bool IsNonbuyable() const override { return nonbuyable; }
        const std::string& GetNonbuyableCause() const override { return nonbuyableCause; }
        const std::string& GetDescription() const override { return description; }
    };
    struct Wear : Property {
        std::vector<MagicRegion> base;
    };
    struct SkinGroup {
        std::string id;
        LangMap name;
        std::string description;
        std::vector<std::int16_t> list;
    };
    struct Skin : Property {
        std::int16_t id = 0;
        std::vector<std::string> base;
        std::vector<std::string> glow;
    };
    struct TeamSkin {
        std::string prime;
        std::vector<std::string> glow;
    };
    struct TeamPortion {
        std::string glow;
    };
    struct Team {
        std::string title;
        TeamSkin skin;
        TeamPortion portion;
    };
    struct Portion {
        std::string base;
        std::string glow;
    };
    struct Ability {
        std::string base;
    };

    using WearDict = Dict<std::int16_t, Wear>;
    using VariantArray = std::vector<std::vector<std::int16_t>>;

    std::int32_t revision = 0;
    std::shared_ptr<const Dict<std::string, Texture>> textureDict;
    std::shared_ptr<const Dict<std::string, std::string>> colorDict;
    std::shared_ptr<const Dict<std::string, LangMap>> textDict;
    std::shared_ptr<const Dict<std::string, Region>> regionDict;
    std::shared_ptr<const Dict<std::uint8_t, Team>> teamDict;
    std::shared_ptr<const Wear> eyesUnknown;
    std::shared_ptr<const WearDict> eyesDict;
    std::shared_ptr<const VariantArray> eyesVariantArray;
    std::shared_ptr<const Wear> mouthUnknown;
    std::shared_ptr<const WearDict> mouthDict;
    std::shared_ptr<const VariantArray> mouthVariantArray;
    std::shared_ptr<const Wear> hatUnknown;
    std::shared_ptr<const WearDict> hatDict;
    std::shared_ptr<const VariantArray> hatVariantArray;
    std::shared_ptr<const Wear> glassesUnknown;
    std::shared_ptr<const WearDict> glassesDict;
    std::shared_ptr<const VariantArray> glassesVariantArray;
    std::shared_ptr<const std::vector<SkinGroup>> skinGroupArrayDict;
    std::shared_ptr<const Skin> skinUnknown;
    std::shared_ptr<const std::vector<Skin>> skinArrayDict;
    std::shared_ptr<const Portion> portionUnknown;
    std::shared_ptr<const Dict<std::uint8_t, Portion>> portionDict;
    std::shared_ptr<const Ability> abilityUnknown;
    std::shared_ptr<const Dict<std::uint8_t, Ability>> abilityDict;

    // The empty catalogue: revision -10000, every other member null.
    static AssetsRegistry Empty();

    // Parses registry.json; throws std::runtime_error naming the offending member.
    static AssetsRegistry Parse(std::string_view jsonText);
    // Parses revision.json: the whole document is one 32-bit integer.
    static std::int32_t ParseRevision(std::string_view jsonText);

    // The text for `languageCode` from a language map: that entry, else "en", else the
    // language-neutral "x", else "?".
    static std::string ChooseText(const LangMap* texts, std::string_view languageCode);
    // The localised text of a `textDict` id, or nullptr when the id is unknown.
    const LangMap* FindText(const std::string& textId) const;

    // The members of one kind of wear, so code over all four kinds reads them as data.
    struct WearKind {
        PropertyType type;
        const char* name;  // prefix of the kind's member names ("eyes" for eyesDict)
        std::shared_ptr<const Wear> AssetsRegistry::*unknown;
        std::shared_ptr<const WearDict> AssetsRegistry::*dict;
        std::shared_ptr<const VariantArray> AssetsRegistry::*variantArray;
    };
    // Eyes, mouth, hat and glasses, in that order.
    static const std::array<WearKind, 4>& WearKinds();
    // The kind of a wear type, or null for SKIN and values outside the enumeration.
    static const WearKind* WearKindOf(PropertyType type);

    // The wear map, fallback and variant groups of one kind (EYES, MOUTH, HAT or GLASSES).
    const WearDict* WearDictOf(PropertyType type) const;
    const Wear* WearUnknownOf(PropertyType type) const;
    const VariantArray* WearVariantsOf(PropertyType type) const;
};

}  // namespace zq
