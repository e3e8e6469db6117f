// The generated practice catalogue: every reference resolves, every region lies on its
// picture, and the built-in atlases hold the built-in regions.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// ZQ_GENERATED_DIR has to be defined by the build as a string. The tests read the catalog and
// builtin folders beneath it.
const fs::path GENERATED = ZQ_GENERATED_DIR;

// Opens in binary mode so that the sizes and digests computed from the result match the bytes on
// disk. A file that can't be opened gives an empty string, which PngSize then turns into {0, 0}.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Width and height from a PNG's IHDR chunk.
std::pair<int, int> PngSize(const std::string& bytes) {
    // A PNG starts with 8 signature bytes, then the IHDR chunk's 4-byte length and its type at
    // offset 12, so width sits at 16 and height at 20, and 24 bytes are the least that hold both.
    // The {0, 0} result makes the callers' size checks fail instead of reading past the end.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
    // PNG integers are big-endian. The casts to unsigned char stop bytes of 0x80 and up from being
    // sign-extended: 00 00 01 00 gives 256.
    auto be = [&](std::size_t o) {
        return static_cast<int>(static_cast<unsigned char>(bytes[o]) << 24 | static_cast<unsigned char>(bytes[o + 1]) << 16 |
                                static_cast<unsigned char>(bytes[o + 2]) << 8 | static_cast<unsigned char>(bytes[o + 3]));
    };
    return {be(16), be(20)};
}

// Gives lower-case hex, two digits per byte, because the registry's sha256 field is compared with
// it as text.
std::string Sha256(const std::string& bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
    std::string hex;
    // Two hex digits and the terminating zero that snprintf writes.
    char buf[3];
    for (unsigned int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", d[i]);
        hex += buf;
    }
    return hex;
}

class CatalogueTest : public ::testing::Test {
protected:
    // Runs before each test, so each one parses its own copy of the registry. The assertion comes
    // before the parse so that an unbuilt tree reports the hint rather than a JSON exception.
    void SetUp() override {
        fs::path assets = GENERATED / "catalog/dynamic/assets";
        ASSERT_TRUE(fs::exists(assets / "registry.json")) << "build the zq_generated target first";
        doc = json::parse(ReadFile(assets / "registry.json"));
    }
    // The assertion returns from this helper only, and the calling test carries on. It must come
    // first because get<std::string>() throws on a value that isn't a string.
    void ExpectRegion(const json& id, const std::string& where) {
        ASSERT_TRUE(id.is_string()) << where;
        EXPECT_TRUE(doc["regionDict"].contains(id.get<std::string>())) << where << ": " << id;
    }
    json doc;
};

// The order of the sections matters: the texture loop fills sizes for the region checks, and the
// skin loop fills skinIds for the group checks.
TEST_F(CatalogueTest, EveryReferenceResolves) {
    EXPECT_EQ(std::stoi(ReadFile(GENERATED / "catalog/dynamic/assets/revision.json")), doc["revision"].get<int>());
    std::map<std::string, std::pair<int, int>> sizes;
    for (const auto& [id, tex] : doc["textureDict"].items()) {
        // relativePath is joined to "catalog" as text before the path join, so it must bring its
        // own leading slash. Joined as a path, a leading slash would discard GENERATED.
        std::string bytes = ReadFile(GENERATED / ("catalog" + tex["relativePath"].get<std::string>()));
        EXPECT_EQ(bytes.size(), tex["fileSize"].get<std::size_t>()) << id;
        EXPECT_EQ(Sha256(bytes), tex["sha256"]) << id;
        sizes[id] = PngSize(bytes);
    }
    for (const auto& [id, r] : doc["regionDict"].items()) {
        // Has to come before the lookup below, since operator[] on a map would add an unknown
        // texture with size 0 by 0.
        ASSERT_TRUE(sizes.count(r["texture"])) << id;
        auto [w, h] = sizes[r["texture"]];
        // One pixel around every region is sampled too.
        EXPECT_GE(r["x"].get<int>(), 1) << id;
        EXPECT_GE(r["y"].get<int>(), 1) << id;
        // With the one-pixel margin, a region at x = 1 that is 42 wide needs a texture at least 1
        // + 42 + 1 = 44 wide.
        EXPECT_LE(r["x"].get<int>() + r["w"].get<int>() + 1, w) << id;
        EXPECT_LE(r["y"].get<int>() + r["h"].get<int>() + 1, h) << id;
    }
    std::set<int> skinIds;
    // Checks one skin. The assertions leave only this lambda, so a skin with an empty base or glow
    // list doesn't keep the following skins from being checked.
    auto skin = [&](const json& s, const std::string& where) {
        EXPECT_TRUE(doc["colorDict"].contains(s["prime"].get<std::string>())) << where;
        ASSERT_FALSE(s["base"].empty()) << where;
        ASSERT_FALSE(s["glow"].empty()) << where;
        std::string texture;
        for (const char* key : {"base", "glow"}) {
            for (const auto& r : s[key]) {
                ExpectRegion(r, where);
                // The whole body is drawn with one texture.
                std::string t = doc["regionDict"][r.get<std::string>()]["texture"];
                // The first region fixes the texture for the skin; later base and glow regions are
                // compared with it.
                if (texture.empty()) texture = t;
                EXPECT_EQ(t, texture) << where;
            }
        }
        // These two texts are optional: a value that isn't a string is passed over, while a string
        // must name an entry in textDict.
        for (const char* key : {"description", "nonbuyableCause"}) {
            if (s[key].is_string()) {
                EXPECT_TRUE(doc["textDict"].contains(s[key].get<std::string>())) << where << " " << key;
            }
        }
    };
    // The fallback skin passes the same checks, but its id isn't put into skinIds, so this call
    // doesn't make it a valid group member.
    skin(doc["skinUnknown"], "skinUnknown");
    for (const auto& s : doc["skinArrayDict"]) {
        // insert() returns false in second when the id is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(skinIds.insert(s["id"].get<int>()).second) << "duplicate skin " << s["id"];
        skin(s, "skin " + s["id"].dump());
    }
    for (const auto& g : doc["skinGroupArrayDict"]) {
        for (const char* lang : {"en", "fr", "de", "ru", "es", "uk"}) EXPECT_TRUE(g["name"].contains(lang)) << g["id"];
        for (const auto& id : g["list"]) EXPECT_TRUE(skinIds.count(id.get<int>())) << g["id"];
    }
    // Declared outside the loop over kinds, so eyes, mouths, hats and glasses must all share one
    // texture. For skins the rule holds only within each skin.
    std::string wearTexture;
    for (const char* kind : {"eyes", "mouth", "hat", "glasses"}) {
        std::string k = kind;
        for (const auto& [id, w] : doc[k + "Dict"].items()) {
            for (const auto& layer : w["base"]) {
                ExpectRegion(layer["region"], k + " " + id);
                std::string t = doc["regionDict"][layer["region"].get<std::string>()]["texture"];
                if (wearTexture.empty()) wearTexture = t;
                EXPECT_EQ(t, wearTexture) << "all wear is drawn with one texture: " << k << " " << id;
            }
        }
        for (const auto& group : doc[k + "VariantArray"])
            for (const auto& id : group) EXPECT_TRUE(doc[k + "Dict"].contains(id.dump())) << k << " variant " << id;
    }
    // Portion codes run from 0 to 86 without gaps. JSON object keys are strings, hence the
    // to_string.
    for (int code = 0; code < 87; ++code) {
        ASSERT_TRUE(doc["portionDict"].contains(std::to_string(code))) << code;
        const auto& p = doc["portionDict"][std::to_string(code)];
        ExpectRegion(p["base"], "portion");
        ExpectRegion(p["glow"], "portion");
    }
    for (int type = 0; type < 7; ++type) ExpectRegion(doc["abilityDict"][std::to_string(type)]["base"], "ability");
    ASSERT_EQ(doc["teamDict"].size(), 2u);
    for (const auto& [code, t] : doc["teamDict"].items()) {
        EXPECT_TRUE(doc["textDict"].contains(t["title"].get<std::string>()));
        EXPECT_TRUE(doc["colorDict"].contains(t["skin"]["prime"].get<std::string>()));
        for (const auto& g : t["skin"]["glow"]) ExpectRegion(g, "team " + code);
        ExpectRegion(t["portion"]["glow"], "team " + code);
    }
    for (const auto& [key, langs] : doc["textDict"].items()) {
        // A text with an "x" entry is exempt from having all six languages.
        if (langs.contains("x")) continue;
        for (const char* lang : {"en", "fr", "de", "ru", "es", "uk"}) EXPECT_TRUE(langs.contains(lang)) << key << " " << lang;
    }
}

TEST_F(CatalogueTest, BuiltInAtlasesHoldTheBuiltInRegions) {
    struct Box { const char* file; int x, y, w, h; };
    // Each rectangle must fit its picture, so the furthest edges decide: the wear atlas needs at
    // least 133 + 86 = 219 by 116 pixels, the default atlas 46 + 64 = 110 by 52 + 64 = 116.
    for (const Box& b : std::vector<Box>{{"wear_ability_atlas.png", 0, 0, 42, 116},
                                         {"wear_ability_atlas.png", 133, 0, 86, 76},
                                         {"wear_ability_atlas.png", 46, 0, 83, 23},
                                         {"wear_ability_atlas.png", 46, 27, 83, 23},
                                         {"default_regions_atlas.png", 0, 0, 42, 80},
                                         {"default_regions_atlas.png", 46, 0, 20, 48},
                                         {"default_regions_atlas.png", 70, 0, 32, 32},
                                         {"default_regions_atlas.png", 46, 52, 64, 64}}) {
        auto [w, h] = PngSize(ReadFile(GENERATED / "builtin" / b.file));
        EXPECT_GE(w, b.x + b.w) << b.file;
        EXPECT_GE(h, b.y + b.h) << b.file;
    }
    EXPECT_GT(PngSize(ReadFile(GENERATED / "builtin/guest_avatar.png")).first, 0);
}

}  // namespace
}  // namespace zq::test
