/*
 * Feeds JSON text to the static parsers of AssetsRegistry and checks either the fields they bind
 * or that std::runtime_error comes out. Catalogue maps are optional, so the tests check that one
 * is present before they look inside it. The last two tests cover steps that follow parsing:
 * picking a text for a language, and turning a colour string into a colour. These two never fail
 * on bad input; they answer with a fallback value instead.
 */
#include <gtest/gtest.h>

#include "common/CatalogueFixtures.h"
#include "assets/AssetsRegistry.h"
#include "assets/AssetsResources.h"

namespace zq {
namespace {

TEST(AssetsRegistryTest, RevisionDocumentIsOneInteger) {
    EXPECT_EQ(AssetsRegistry::ParseRevision("57"), 57);
    EXPECT_EQ(AssetsRegistry::ParseRevision(" -3 \n"), -3);
    // White space around the number is accepted above, but a string, fraction, array, null or
    // object is not. 4294967296 is 2 to the power 32, one more than even an unsigned 32-bit
    // integer holds, so it must be refused rather than wrap to 0.
    for (const char* bad : {"", "57x", "\"57\"", "57.5", "[57]", "null", "4294967296", "{\"revision\":57}"})
        EXPECT_THROW(AssetsRegistry::ParseRevision(bad), std::runtime_error) << bad;
}

TEST(AssetsRegistryTest, BindsExactKeyFirstThenIgnoringCaseAndSkipsUnknownKeys) {
    // Both spellings are present, and the exact one wins although it comes second: 7, not 3. The
    // keys "ColorDict" and, further down, a lone "REVISION" still bind because no exact match
    // competes with them.
    auto r = AssetsRegistry::Parse(R"({"REVISION": 3, "revision": 7, "ColorDict": {"a": "fff"}, "whatever": [1, {}]})");
    EXPECT_EQ(r.revision, 7);
    ASSERT_TRUE(r.colorDict);
    EXPECT_EQ(*r.colorDict->Find("a"), "fff");
    auto r2 = AssetsRegistry::Parse(R"({"REVISION": 3})");
    EXPECT_EQ(r2.revision, 3);
}

TEST(AssetsRegistryTest, AbsentMembersStayEmptyAndEmptyHasTheSentinelRevision) {
    // An empty object is a valid document. Its revision is 0 while Empty() carries -10000, so a
    // catalogue that names no revision can be told apart from having no catalogue.
    auto r = AssetsRegistry::Parse("{}");
    EXPECT_EQ(r.revision, 0);
    EXPECT_FALSE(r.textureDict);
    EXPECT_FALSE(r.skinArrayDict);
    EXPECT_FALSE(r.eyesUnknown);
    EXPECT_EQ(AssetsRegistry::Empty().revision, -10000);
    EXPECT_FALSE(AssetsRegistry::Empty().regionDict);
}

TEST(AssetsRegistryTest, ParsesAFullCatalogueInDocumentOrder) {
    auto r = AssetsRegistry::Parse(test::SmallRegistryJson(12, 12));
    EXPECT_EQ(r.revision, 12);
    ASSERT_EQ(r.regionDict->size(), 12u);
    // Key order of the document, not sorted order (r10 would sort before r2).
    EXPECT_EQ(r.regionDict->Items()[10].first, "r10");
    EXPECT_EQ(r.regionDict->Items()[2].first, "r2");
    // The JSON key is text, but the lookup takes the numeric team code.
    ASSERT_TRUE(r.teamDict->Find(1));
    EXPECT_EQ(r.teamDict->Find(1)->skin.glow, std::vector<std::string>{"r3"});
    ASSERT_EQ(r.skinArrayDict->size(), 2u);
    const auto& skin = (*r.skinArrayDict)[0];
    EXPECT_EQ(skin.id, 1);
    EXPECT_TRUE(skin.IsGuest());
    EXPECT_EQ(skin.GetPrice(), 5);
    EXPECT_EQ(r.eyesDict->Find(5)->base.size(), 2u);
    EXPECT_EQ((*r.skinGroupArrayDict)[0].list, (std::vector<std::int16_t>{1, 2}));
    // A copy shares the parsed maps.
    AssetsRegistry copy = r;
    EXPECT_EQ(copy.regionDict.get(), r.regionDict.get());
}

TEST(AssetsRegistryTest, MalformedDocumentsFailToParse) {
    const char* cases[] = {
        "",                                                       // empty body
        "[1,2]",                                                  // not an object
        "{\"revision\": 1",                                       // truncated
        "{\"revision\": \"1\"}",                                  // wrong type
        "{\"revision\": 1} trailing",                             // trailing content
        "{\"teamDict\": {\"256\": {}}}",                          // team code out of byte range
        "{\"teamDict\": {\"-1\": {}}}",                           //
        "{\"teamDict\": {\"7\": {}, \"07\": {}}}",                // two keys naming one code
        "{\"eyesDict\": {\"40000\": {}}}",                        // wear id out of int16
        "{\"portionDict\": {\"x\": {}}}",                         // not a decimal key
        "{\"skinArrayDict\": [{\"id\": 70000}]}",                 // skin id out of int16
        "{\"skinArrayDict\": {\"1\": {}}}",                       // object where an array belongs
        "{\"regionDict\": {\"a\": {\"x\": 1.5}}}",                // float where an integer belongs
        "{\"textureDict\": {\"a\": {\"fileSize\": true}}}",       //
        "{\"eyesVariantArray\": [[1, \"two\"]]}",                 //
    };
    // The text is streamed into the failure message, because the loop would otherwise not tell
    // which document was accepted.
    for (const char* text : cases) EXPECT_THROW(AssetsRegistry::Parse(text), std::runtime_error) << text;
    // Deep nesting is refused instead of recursing without bound.
    std::string deep = "{\"x\":" + std::string(10000, '[') + std::string(10000, ']') + "}";
    EXPECT_THROW(AssetsRegistry::Parse(deep), std::runtime_error);
}

TEST(AssetsRegistryTest, TeamKeySevenBindsCodeSeven) {
    auto r = AssetsRegistry::Parse(R"({"teamDict": {"7": {"title": "t"}}})");
    ASSERT_TRUE(r.teamDict->Find(7));
    EXPECT_EQ(r.teamDict->Find(7)->title, "t");
}

TEST(AssetsRegistryTest, LanguageMapChoice) {
    // The three maps separate the steps of the choice: the requested language, then "en", then
    // "x", and "?" when none of them exists. So "ru" on the full map gives "Hello", and a map
    // holding just "de" gives "?" for "fr" rather than a text in a language nobody asked for. A
    // null map also gives "?".
    AssetsRegistry::LangMap full, onlyX, none;
    full.Insert("fr", "Bonjour");
    full.Insert("en", "Hello");
    full.Insert("x", "Hi");
    onlyX.Insert("x", "Neutral");
    none.Insert("de", "Hallo");
    struct Case {
        const AssetsRegistry::LangMap* map;
        const char* lang;
        const char* expected;
    } cases[] = {
        {&full, "fr", "Bonjour"}, {&full, "ru", "Hello"}, {&onlyX, "fr", "Neutral"}, {&onlyX, "en", "Neutral"},
        {&none, "fr", "?"},       {nullptr, "en", "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(AssetsRegistry::ChooseText(c.map, c.lang), c.expected) << c.lang;
}

TEST(AssetsRegistryTest, ColourParsing) {
    // Six digits give an opaque colour and eight add alpha. In the short forms each digit is
    // doubled: "f008" reads as ff, 00, 00, 88, so alpha is 136, and "ff00" is yellow with alpha 0,
    // not a truncated six-digit colour. Text that does not parse, including a leading '#', becomes
    // opaque white.
    struct Case {
        const char* text;
        Color32 expected;
    } cases[] = {
        {"ff0000", {255, 0, 0, 255}}, {"ff000080", {255, 0, 0, 128}}, {"f00", {255, 0, 0, 255}},
        {"f008", {255, 0, 0, 136}},   {"zzzzzz", {255, 255, 255, 255}}, {"#ff0000", {255, 255, 255, 255}},
        {"", {255, 255, 255, 255}},   {"ff00", {255, 255, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(AssetsResources::ParseColor(c.text).ToColor32(), c.expected) << c.text;
}

}  // namespace
}  // namespace zq
