/*
 * Turns the text of a catalogue into an AssetsRegistry, and the text of a revision document into
 * one integer. Parse walks the root object member by member, handing each to a generic container
 * reader (StringDict, NumberDict, Record or Array) which calls a Parse function for each value. A
 * path string such as "skinUnknown.price" travels down with the data, so that a failure becomes a
 * std::runtime_error naming where it arose. The four kinds of wear are not spelled out in Parse:
 * the WearKinds table holds member pointers that both the parser and the lookup methods at the end
 * go through.
 */
#include "assets/AssetsRegistry.h"

#include <charconv>
#include <limits>

#include "runtime/Json.h"

namespace zq {

namespace {

using R = AssetsRegistry;

// Being noreturn lets callers use it as the last statement of a failing path: the At readers need
// no return after their catch, and the range checks can go straight on to a cast.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error("registry.json: " + where + ": " + what);
}

// Runs a member reader and names the member in any failure (the name is only built then).
template <class F>
auto At(const std::string& where, F&& f) -> decltype(f()) {
    // Only JsonError is translated. A std::runtime_error already raised by Fail further in passes
    // through unchanged, so a path is not prefixed twice when readers nest.
    try {
        return f();
    } catch (const JsonError& e) {
        Fail(where, e.what());
    }
}
// The form for a named member, which joins path and key with a dot: "skinUnknown" and "price" give
// "registry.json: skinUnknown.price: " before the reader's own message.
template <class F>
auto At(const std::string& where, const char* key, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const JsonError& e) {
        Fail(where + "." + key, e.what());
    }
}

// Callers that treat null as absent must test for it first, because null is not an object and
// fails here.
void RequireObject(const Json& j, const std::string& where) {
    if (!j.IsObject()) Fail(where, "expected object, got " + j.TypeName());
}
void RequireArray(const Json& j, const std::string& where) {
    if (!j.IsArray()) Fail(where, "expected array, got " + j.TypeName());
}

// Reads a whole key as a decimal number that fits T. For std::uint8_t, "255" passes, while "256",
// "-1", "7a" and an empty key all fail.
template <class T>
T ParseKey(const std::string& key, const std::string& where) {
    long long v = 0;
    const char* b = key.data();
    const char* e = key.data() + key.size();
    // from_chars takes no leading space or plus sign and reports overflow of long long through ec.
    // It stops at the first character it can't use, so p must equal e to rule out trailing text.
    auto [p, ec] = std::from_chars(b, e, v);
    if (key.empty() || ec != std::errc() || p != e || v < std::numeric_limits<T>::min() ||
        v > std::numeric_limits<T>::max())
        Fail(where, "key \"" + key + "\" is not a decimal number in " + std::to_string(+std::numeric_limits<T>::min()) +
                        ".." + std::to_string(+std::numeric_limits<T>::max()));
    // The cast can't lose anything, as the range test above has already rejected values outside T.
    return static_cast<T>(v);
}

// Reads as 32 bits first and then narrows, so that 40000 is reported as out of range instead of
// wrapping to a negative id.
std::int16_t ToInt16(const Json& j, const std::string& where) {
    std::int32_t v = At(where, [&] { return j.AsInt32(); });
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
        Fail(where, "id out of 16-bit range: " + std::to_string(v));
    return static_cast<std::int16_t>(v);
}

// Str, I32 and Bool are the lenient readers for optional members: each passes its default to the
// Json call and adds the member name to a type error.
std::string Str(const Json& obj, const char* key, const std::string& where) {
    return At(where, key, [&] { return obj.Get(key).StringOr(""); });
}
std::int32_t I32(const Json& obj, const char* key, const std::string& where) {
    return At(where, key, [&] { return obj.Get(key).Int32Or(0); });
}
bool Bool(const Json& obj, const char* key, const std::string& where) {
    return At(where, key, [&] { return obj.Get(key).BoolOr(false); });
}

std::vector<std::string> StrList(const Json& obj, const char* key, const std::string& where) {
    std::vector<std::string> out;
    Json a = obj.Get(key);
    if (a.IsNull()) return out;
    // The outer test repeats the one in RequireArray so that the joined path is built only when it
    // is going to be reported.
    if (!a.IsArray()) RequireArray(a, where + "." + key);
    out.reserve(a.Size());
    // Elements are read with AsString, which is given no default, unlike the members read through
    // Str.
    a.ForEachElement([&](const Json& v) { out.push_back(At(where, key, [&] { return v.AsString(); })); });
    return out;
}

std::vector<std::int16_t> IdList(const Json& a, const std::string& where) {
    std::vector<std::int16_t> out;
    // Null counts as an empty list. Parse also uses this reader for the inner lists of the variant
    // arrays, so a null group there becomes an empty group and keeps its position.
    if (a.IsNull()) return out;
    RequireArray(a, where);
    out.reserve(a.Size());
    a.ForEachElement([&](const Json& v) { out.push_back(ToInt16(v, where)); });
    return out;
}

// Null gives an empty map rather than a failure, so a skin group without a name still parses, and
// ChooseText then yields "?" for it.
R::LangMap ParseLangMap(const Json& j, const std::string& where) {
    R::LangMap m;
    if (j.IsNull()) return m;
    RequireObject(j, where);
    j.ForEachMember([&](const std::string& k, const Json& v) {
        m.Insert(k, At(where, k.c_str(), [&] { return v.StringOr(""); }));
    });
    return m;
}

R::Texture ParseTexture(const Json& j, const std::string& w) {
    RequireObject(j, w);
    R::Texture t;
    t.relativePath = Str(j, "relativePath", w);
    t.fileSize = At(w, "fileSize", [&] { return j.Get("fileSize").Int64Or(0); });
    t.sha256 = Str(j, "sha256", w);
    return t;
}

R::Region ParseRegion(const Json& j, const std::string& w) {
    RequireObject(j, w);
    R::Region r;
    r.texture = Str(j, "texture", w);
    r.x = I32(j, "x", w);
    r.y = I32(j, "y", w);
    r.w = I32(j, "w", w);
    r.h = I32(j, "h", w);
    r.px = At(w, "px", [&] { return j.Get("px").FloatOr(0.0f); });
    r.py = At(w, "py", [&] { return j.Get("py").FloatOr(0.0f); });
    r.pw = I32(j, "pw", w);
    r.ph = I32(j, "ph", w);
    return r;
}

// The members every property has; absent ones stay at their defaults.
void ParseProperty(const Json& j, const std::string& w, R::Property& p) {
    // Writes into the shared Property base of a Wear or a Skin, so both parsers pass their own
    // object and keep these members in step.
    p.description = Str(j, "description", w);
    p.guest = Bool(j, "guest", w);
    p.nonbuyable = Bool(j, "nonbuyable", w);
    p.nonbuyableCause = Str(j, "nonbuyableCause", w);
    p.price = I32(j, "price", w);
    p.priceBefore = I32(j, "priceBefore", w);
    p.prime = Str(j, "prime", w);
}

R::Wear ParseWear(const Json& j, const std::string& w) {
    RequireObject(j, w);
    R::Wear x;
    ParseProperty(j, w, x);
    Json base = j.Get("base");
    if (!base.IsNull()) {
        if (!base.IsArray()) RequireArray(base, w + ".base");
        x.base.reserve(base.Size());
        base.ForEachElement([&](const Json& m) {
            if (!m.IsObject()) RequireObject(m, w + ".base[]");
            // The braces build a MagicRegion around the id. The id stays text here and is matched
            // to a real region only in AssetsResources.
            x.base.push_back({Str(m, "region", w)});
        });
    }
    return x;
}

R::Skin ParseSkin(const Json& j, const std::string& w) {
    RequireObject(j, w);
    R::Skin s;
    // A skin carries its id inside the object, since skins come as an array, whereas a wear item
    // gets its id from its dictionary key. No default is supplied for it.
    s.id = ToInt16(j.Get("id"), w + ".id");
    ParseProperty(j, w, s);
    s.base = StrList(j, "base", w);
    s.glow = StrList(j, "glow", w);
    return s;
}

R::SkinGroup ParseSkinGroup(const Json& j, const std::string& w) {
    RequireObject(j, w);
    R::SkinGroup g;
    g.id = Str(j, "id", w);
    g.name = ParseLangMap(j.Get("name"), w + ".name");
    g.description = Str(j, "description", w);
    g.list = IdList(j.Get("list"), w + ".list");
    return g;
}

R::Team ParseTeam(const Json& j, const std::string& w) {
    RequireObject(j, w);
    R::Team t;
    t.title = Str(j, "title", w);
    Json skin = j.Get("skin");
    // A null "skin" or "portion" leaves that part of the team at its defaults, but a value of
    // another type is an error.
    if (!skin.IsNull()) {
        RequireObject(skin, w + ".skin");
        t.skin.prime = Str(skin, "prime", w + ".skin");
        t.skin.glow = StrList(skin, "glow", w + ".skin");
    }
    Json portion = j.Get("portion");
    if (!portion.IsNull()) {
        RequireObject(portion, w + ".portion");
        t.portion.glow = Str(portion, "glow", w + ".portion");
    }
    return t;
}

R::Portion ParsePortion(const Json& j, const std::string& w) {
    RequireObject(j, w);
    // The values are matched to Portion's fields by position, so changing the field order in the
    // struct would swap base and glow without an error.
    return {Str(j, "base", w), Str(j, "glow", w)};
}

R::Ability ParseAbility(const Json& j, const std::string& w) {
    RequireObject(j, w);
    return {Str(j, "base", w)};
}

// An object member of string keys, each value read by `parse`.
template <class V, class F>
std::shared_ptr<const R::Dict<std::string, V>> StringDict(const Json& root, const char* key, F parse) {
    Json j = root.Get(key);
    // A null member gives a null pointer, which stays distinct from a present but empty object;
    // AssetsResources rejects the first for the members it requires.
    if (j.IsNull()) return nullptr;
    RequireObject(j, key);
    auto d = std::make_shared<R::Dict<std::string, V>>();
    // One buffer is refilled for each member, so parse must use the path during its call and not
    // keep a reference to it.
    std::string where;
    j.ForEachMember([&](const std::string& k, const Json& v) {
        where.assign(key).append(".").append(k);
        // Insert's result is ignored: if a key came up twice, the first value would stay.
        d->Insert(k, parse(v, where));
    });
    return d;
}

// An object member whose keys are decimal numbers of type K; two keys naming one number fail.
template <class K, class V, class F>
std::shared_ptr<const R::Dict<K, V>> NumberDict(const Json& root, const char* key, F parse) {
    Json j = root.Get(key);
    if (j.IsNull()) return nullptr;
    RequireObject(j, key);
    auto d = std::make_shared<R::Dict<K, V>>();
    std::string where;
    j.ForEachMember([&](const std::string& k, const Json& v) {
        where.assign(key).append(".").append(k);
        K id = ParseKey<K>(k, key);
        // Different spellings can name one number: "7" and "07" both parse to 7, and the second
        // fails as a repeated id. The value is parsed before Insert runs, so an error inside it is
        // reported first. The plus sign promotes a small integer type so it prints as a number.
        if (!d->Insert(id, parse(v, where))) Fail(key, "repeated id " + std::to_string(+id));
    });
    return d;
}

// Reads a single object member, such as a fallback, and lets its parser check the type. The key
// serves as the path.
template <class V, class F>
std::shared_ptr<const V> Record(const Json& root, const char* key, F parse) {
    Json j = root.Get(key);
    if (j.IsNull()) return nullptr;
    return std::make_shared<const V>(parse(j, key));
}

// An array member, each element read by `parse`.
template <class V, class F>
std::shared_ptr<const std::vector<V>> Array(const Json& root, const char* key, F parse) {
    Json j = root.Get(key);
    if (j.IsNull()) return nullptr;
    RequireArray(j, key);
    auto out = std::make_shared<std::vector<V>>();
    out->reserve(j.Size());
    // All elements share one path without an index, for example "skinArrayDict[]".
    const std::string where = std::string(key) + "[]";
    j.ForEachElement([&](const Json& v) { out->push_back(parse(v, where)); });
    return out;
}

}  // namespace

AssetsRegistry AssetsRegistry::Empty() {
    AssetsRegistry r;
    r.revision = EMPTY_REVISION;
    return r;
}

std::int32_t AssetsRegistry::ParseRevision(std::string_view jsonText) {
    try {
        // The document must be a bare integer; syntax and type errors are both reported under
        // "revision.json" instead of the catalogue's name.
        return Json::Parse(jsonText).AsInt32();
    } catch (const JsonError& e) {
        throw std::runtime_error(std::string("revision.json: ") + e.what());
    }
}

AssetsRegistry AssetsRegistry::Parse(std::string_view jsonText) {
    // Declared outside the try block so it outlives it. The block covers only the syntax of the
    // text, while later errors get a member path from At.
    Json root;
    try {
        root = Json::Parse(jsonText);
    } catch (const JsonError& e) {
        throw std::runtime_error(std::string("registry.json: ") + e.what());
    }
    RequireObject(root, "document");
    AssetsRegistry r;
    // An absent revision becomes 0, which differs from the EMPTY_REVISION that marks the empty
    // catalogue.
    r.revision = At("revision", [&] { return root.Get("revision").Int32Or(0); });
    r.textureDict = StringDict<Texture>(root, "textureDict", ParseTexture);
    // Colours stay as text in the registry; AssetsResources converts them when it builds the
    // looks.
    r.colorDict = StringDict<std::string>(root, "colorDict", [](const Json& v, const std::string& w) {
        return At(w, [&] { return v.StringOr(""); });
    });
    r.textDict = StringDict<LangMap>(root, "textDict", ParseLangMap);
    r.regionDict = StringDict<Region>(root, "regionDict", ParseRegion);
    r.teamDict = NumberDict<std::uint8_t, Team>(root, "teamDict", ParseTeam);
    // For the kind named "eyes" this fills eyesUnknown, eyesDict and eyesVariantArray. In
    // r.*kind.unknown the dot binds first, so the member pointer is read from kind and then
    // applied to r. The joined names are temporaries that live until the end of each statement,
    // which is long enough for the readers.
    for (const WearKind& kind : WearKinds()) {
        const std::string name = kind.name;
        r.*kind.unknown = Record<Wear>(root, (name + "Unknown").c_str(), ParseWear);
        r.*kind.dict = NumberDict<std::int16_t, Wear>(root, (name + "Dict").c_str(), ParseWear);
        r.*kind.variantArray = Array<std::vector<std::int16_t>>(root, (name + "VariantArray").c_str(), IdList);
    }
    r.skinGroupArrayDict = Array<SkinGroup>(root, "skinGroupArrayDict", ParseSkinGroup);
    r.skinUnknown = Record<Skin>(root, "skinUnknown", ParseSkin);
    r.skinArrayDict = Array<Skin>(root, "skinArrayDict", ParseSkin);
    r.portionUnknown = Record<Portion>(root, "portionUnknown", ParsePortion);
    r.portionDict = NumberDict<std::uint8_t, Portion>(root, "portionDict", ParsePortion);
    r.abilityUnknown = Record<Ability>(root, "abilityUnknown", ParseAbility);
    r.abilityDict = NumberDict<std::uint8_t, Ability>(root, "abilityDict", ParseAbility);
    return r;
}

std::string AssetsRegistry::ChooseText(const LangMap* texts, std::string_view languageCode) {
    if (texts) {
        // An entry whose text is empty still counts as found and ends the search. Null texts skip
        // it entirely, so the result of FindText can be passed straight in.
        for (std::string_view code : {languageCode, std::string_view("en"), std::string_view("x")}) {
            if (const std::string* s = texts->Find(std::string(code))) return *s;
        }
    }
    return "?";
}

const AssetsRegistry::LangMap* AssetsRegistry::FindText(const std::string& textId) const {
    // The pointer leads into the shared map, so it stays valid only while this registry or a copy
    // still holds textDict.
    return textDict ? textDict->Find(textId) : nullptr;
}

const std::array<AssetsRegistry::WearKind, 4>& AssetsRegistry::WearKinds() {
    // The order matters beyond this file: AssetsResources pairs its own wear members with these
    // entries by index. The static storage keeps pointers returned by WearKindOf valid for the
    // rest of the program.
    static const std::array<WearKind, 4> KINDS{{
        {PropertyType::EYES, "eyes", &R::eyesUnknown, &R::eyesDict, &R::eyesVariantArray},
        {PropertyType::MOUTH, "mouth", &R::mouthUnknown, &R::mouthDict, &R::mouthVariantArray},
        {PropertyType::HAT, "hat", &R::hatUnknown, &R::hatDict, &R::hatVariantArray},
        {PropertyType::GLASSES, "glasses", &R::glassesUnknown, &R::glassesDict, &R::glassesVariantArray},
    }};
    return KINDS;
}

const AssetsRegistry::WearKind* AssetsRegistry::WearKindOf(PropertyType type) {
    for (const WearKind& kind : WearKinds())
        if (kind.type == type) return &kind;
    return nullptr;
}

namespace {
template <class T>
using RegistryMember = std::shared_ptr<const T> R::*;

// One member of the kind of `type`, or null.
template <class T>
const T* WearMember(const R& r, PropertyType type, RegistryMember<T> R::WearKind::*member) {
    const R::WearKind* kind = R::WearKindOf(type);
    // Two steps of member pointers: the first picks a field of the kind, the second applies it to
    // the registry to reach the shared pointer.
    return kind ? (r.*(kind->*member)).get() : nullptr;
}
}  // namespace

// This and the next two return borrowed pointers. Null means either that the type is not a kind of
// wear or that the catalogue has no such member.
const AssetsRegistry::WearDict* AssetsRegistry::WearDictOf(PropertyType type) const {
    return WearMember(*this, type, &WearKind::dict);
}
const AssetsRegistry::Wear* AssetsRegistry::WearUnknownOf(PropertyType type) const {
    return WearMember(*this, type, &WearKind::unknown);
}
const AssetsRegistry::VariantArray* AssetsRegistry::WearVariantsOf(PropertyType type) const {
    return WearMember(*this, type, &WearKind::variantArray);
}

}  // namespace zq
