/*
 * Checks the choice of language, the loading of its texts and the helpers that format them, then
 * the real built-in bundles. Most tests feed Localisation from an in-memory map through
 * WithResources, so they depend on no shipped text. The key test instead scans the program's
 * sources for quoted keys and compares them with the embedded bundles, which ties code and
 * translations together.
 */
#include "shell/Localisation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "shell/BuiltInResources.h"
#include "shell/Utils.h"

namespace zq {
namespace {

// The map moves into the loader, which owns it from then on, so the returned object needs nothing
// from the caller. A path not in the map gives nullopt, which stands for a missing file.
Localisation WithResources(std::map<std::string, std::string> files) {
    return Localisation([files = std::move(files)](const std::string& path) -> std::optional<std::string> {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    });
}

// Only the language part counts, in either case and before "_" or "-": "RU-ru" gives "ru". Names
// without a language, such as "C", and languages outside the six give nullopt rather than English;
// the fallback to English comes later, in InitLanguage.
TEST(Localisation, SystemLanguageMapsToTheSixCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"en_US.UTF-8", "en"}, {"fr_FR.UTF-8", "fr"}, {"de_AT", "de"}, {"ru_RU.UTF-8", "ru"},
        {"es", "es"},          {"uk_UA@euro", "uk"},  {"RU-ru", "ru"},
    };
    for (auto [locale, code] : cases) EXPECT_EQ(Localisation::GetSystemLanguageCode(locale), code) << locale;
    for (const char* locale : {"", "C", "POSIX", "C.UTF-8", "it_IT.UTF-8", "pt_BR", "e"})
        EXPECT_EQ(Localisation::GetSystemLanguageCode(locale), std::nullopt) << locale;
}

TEST(Localisation, LanguageSettingOverridesTheSystem) {
    EXPECT_EQ(Localisation::ChooseLanguageCode("ru", "de_DE.UTF-8"), "ru");
    EXPECT_EQ(Localisation::ChooseLanguageCode("", "de_DE.UTF-8"), "de");
    // A setting that is not one of the six codes is passed over, and the system locale decides.
    EXPECT_EQ(Localisation::ChooseLanguageCode("klingon", "es_ES"), "es");
    EXPECT_EQ(Localisation::ChooseLanguageCode("", "ja_JP"), std::nullopt);
}

TEST(Localisation, MissingLanguageFileFallsBackToEnglish) {
    auto i18n = WithResources({{"i18n/en.props", "k = English"}, {"i18n/ru.props", "k = Русский"}});
    i18n.InitLanguage("ru");
    EXPECT_EQ(i18n.GetLanguageCode(), "ru");
    EXPECT_EQ(i18n.GetI18n("k"), "Русский");
    // The same object held the Russian texts before, so these cases also show that another
    // InitLanguage call replaces them. They cover a code without a file, no code at all, and a
    // code that is really a path.
    for (std::optional<std::string> code :
         {std::optional<std::string>("de"), std::optional<std::string>(), std::optional<std::string>("../en")}) {
        i18n.InitLanguage(code);
        EXPECT_EQ(i18n.GetLanguageCode(), "en");
        EXPECT_EQ(i18n.GetI18n("k"), "English");
    }
    // Without any resource every text is empty, but nothing throws.
    auto none = WithResources({});
    none.InitLanguage("fr");
    EXPECT_EQ(none.GetLanguageCode(), "en");
    EXPECT_EQ(none.GetI18n("k"), "");
}

TEST(Localisation, CustomBundlePicksLanguageThenEnglishThenNeutral) {
    // The files are empty but present, which is enough for "de" to stay the current language.
    auto i18n = WithResources({{"i18n/en.props", ""}, {"i18n/de.props", ""}});
    i18n.InitLanguage("de");
    using M = std::map<std::string, std::string>;
    EXPECT_EQ(i18n.I18nCustomBundle(M{{"de", "Drache"}, {"en", "Dragon"}}), "Drache");
    EXPECT_EQ(i18n.I18nCustomBundle(M{{"fr", "Dragon FR"}, {"en", "Dragon"}}), "Dragon");
    // Neither "de" nor "en" is in the map, so the neutral "x" entry is used; with an empty map the
    // result is "?".
    EXPECT_EQ(i18n.I18nCustomBundle(M{{"x", "Zed"}}), "Zed");
    EXPECT_EQ(i18n.I18nCustomBundle(M{}), "?");
}

// Leading units that are zero are left out, but after the first unit shown the smaller ones all
// follow, even at zero. For example 90061 = 86400 + 3600 + 60 + 1 gives one of each, and 3600
// gives "1 H 0 M 0 S". Negative input counts as zero.
TEST(Localisation, IntervalTexts) {
    auto i18n = WithResources({{"i18n/en.props", "util.time.days=D\nutil.time.hours=H\nutil.time.min=M\nutil.time.sec=S"}});
    i18n.InitLanguage("en");
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 S"},
        {59, "59 S"},
        {60, "1 M 0 S"},
        {3599, "59 M 59 S"},
        {3600, "1 H 0 M 0 S"},
        {86399, "23 H 59 M 59 S"},
        {86400, "1 D 0 H 0 M 0 S"},
        {90061, "1 D 1 H 1 M 1 S"},
        {-5, "0 S"},
    };
    for (auto [seconds, text] : cases) EXPECT_EQ(i18n.TimeSecsToIntervalText(seconds), text) << seconds;
}

// Only href survives from the anchor's attributes, in single or double quotes, and an anchor
// without one gets an empty link. An anchor that is never closed is left as written.
TEST(Localisation, LinkMarkup) {
    const std::pair<const char*, const char*> cases[] = {
        {"Read <a href='rules'>terms</a> now", "Read <u><link=\"rules\">terms</link></u> now"},
        {"<a class=\"x\" href=\"https://a.b/c\">site</a>", "<u><link=\"https://a.b/c\">site</link></u>"},
        {"<a>nowhere</a> and <a href=\"1\">one</a>", "<u><link=\"\">nowhere</link></u> and <u><link=\"1\">one</link></u>"},
        {"no anchors <b>here</b>", "no anchors <b>here</b>"},
        {"<a href='x'>unclosed", "<a href='x'>unclosed"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(Utils::ConvertI18nStringToLinkMarkup(in), out) << in;
}

// Every key the code names must be in each of the six built-in bundles, and the bundles must
// hold the same keys with non-empty texts.
TEST(Localisation, EveryKeyUsedInTheCodeIsInAllSixBundles) {
    const char* root = std::getenv("ZQ_SOURCE_DIR");
    // The test must end here on null, because a path cannot be built from a null pointer.
    ASSERT_NE(root, nullptr) << "ZQ_SOURCE_DIR is set by the test runner";
    // Matches whole string literals only, and the capture leaves out the quotes. A key outside the
    // three prefixes is not collected, so a new prefix in the code has to be added here.
    const std::regex keyPattern(R"re("((?:index|notification|util)\.[A-Za-z0-9_.]+)")re");
    std::set<std::string> used;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / "src")) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        // The iterator points into s, so the text must be a named string that outlives the loop.
        for (std::sregex_iterator it(s.begin(), s.end(), keyPattern), end; it != end; ++it) used.insert((*it)[1].str());
    }
    // With nothing collected, the checks on used keys below would pass without testing anything.
    ASSERT_FALSE(used.empty());

    std::map<std::string, std::shared_ptr<const I18nBundle>> bundles;
    for (auto code : Localisation::LANGUAGE_CODES) {
        auto text = BuiltInResources::ReadEmbedded("i18n/" + std::string(code) + ".props");
        ASSERT_TRUE(text) << code;
        bundles[std::string(code)] = I18nBundle::ReadFromProperties(*text);
    }
    // English is the yardstick: if each bundle has the same keys as English, they all agree with
    // each other.
    std::set<std::string> english;
    for (const auto& [key, value] : bundles["en"]->Dictionary()) english.insert(key);
    for (const auto& [code, bundle] : bundles) {
        std::set<std::string> keys;
        for (const auto& [key, value] : bundle->Dictionary()) {
            keys.insert(key);
            EXPECT_FALSE(value.empty()) << code << ": " << key;
        }
        EXPECT_EQ(keys, english) << code << " and en differ in their keys";
        for (const std::string& key : used) {
            if (key.back() == '.' || key.ends_with(".i")) {
                // A prefix completed with a number in the code ("...place.i" + rank).
                const bool any = std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
                    // A digit must follow the prefix, so "place.i1" satisfies "place.i" but
                    // "place.info" does not.
                    return k.starts_with(key) && k.size() > key.size() && std::isdigit(static_cast<unsigned char>(k[key.size()]));
                });
                EXPECT_TRUE(any) << code << " has no key starting with " << key;
            } else {
                EXPECT_TRUE(keys.count(key)) << code << " lacks " << key;
            }
        }
    }
}

TEST(BuiltInResources, RefusesPathsOutsideTheProgram) {
    EXPECT_TRUE(BuiltInResources::Read("i18n/en.props"));
    EXPECT_FALSE(BuiltInResources::Read("../i18n/en.props"));
    EXPECT_FALSE(BuiltInResources::Read("/etc/passwd"));
    EXPECT_FALSE(BuiltInResources::Read("i18n/none.props"));
    // Kept in a variable so that begin and end below come from the same container.
    const auto paths = BuiltInResources::EmbeddedPaths();
    EXPECT_EQ(std::count_if(paths.begin(), paths.end(), [](const std::string& p) { return p.starts_with("i18n/"); }), 6);
}

}  // namespace
}  // namespace zq
