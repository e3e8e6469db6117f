/*
 * Maps a locale or setting to a supported language code, loads that language's texts through the
 * injected reader, and words durations with them. InitLanguage is what fills the bundle; until it
 * runs, each text is empty. The stored code follows the bundle that was really loaded, so
 * catalogue texts picked by it match the fixed ones.
 */
#include "shell/Localisation.h"

#include <algorithm>
#include <cctype>

#include "shell/BuiltInResources.h"
#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("I18nBundle");

std::optional<std::string> KnownCode(std::string code) {
    for (auto known : Localisation::LANGUAGE_CODES)
        if (code == known) return code;
    return std::nullopt;
}
}  // namespace

Localisation::Localisation() : Localisation([](const std::string& path) { return BuiltInResources::Read(path); }) {}

// Starting with an empty bundle instead of a null pointer lets texts be asked for before
// InitLanguage.
Localisation::Localisation(ResourceReader reader) : reader_(std::move(reader)), bundle_(I18nBundle::ReadFromProperties("")) {}

std::optional<std::string> Localisation::GetSystemLanguageCode(std::string_view locale) {
    // Without a separator the position is npos and the whole locale is taken; "de-AT" is cut to
    // "de".
    const std::size_t end = locale.find_first_of("_.@-");
    std::string language(locale.substr(0, end));
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return KnownCode(std::move(language));
}

std::optional<std::string> Localisation::ChooseLanguageCode(std::string_view setting, std::string_view systemLocale) {
    if (!setting.empty()) {
        // A setting goes through the same reduction as a locale, so "ru_RU" is accepted too.
        if (auto code = GetSystemLanguageCode(setting)) return code;
        LOG.Warn("Unknown language setting '" + std::string(setting) + "', using the system language");
    }
    return GetSystemLanguageCode(systemLocale);
}

void Localisation::InitLanguage(const std::optional<std::string>& code) {
    std::optional<std::string> text;
    // The code becomes part of a path, so it must exactly match a listed one; "RU" isn't lowered
    // here and ends up with English. No code at all does the same without a warning.
    if (code && KnownCode(*code)) text = reader_("i18n/" + *code + ".props");
    if (text) {
        languageCode_ = *code;
    } else {
        if (code) LOG.Warn("No texts for language '" + *code + "', using English");
        languageCode_ = std::string(DEFAULT_LANGUAGE_CODE);
        text = reader_("i18n/en.props");
        if (!text) {
            LOG.Error("The English texts (i18n/en.props) are missing");
            text.emplace();
        }
    }
    // No fallback is passed, so a key absent from the chosen language yields an empty text, not
    // the English one.
    bundle_ = I18nBundle::ReadFromProperties(*text);
    LOG.Info("Language: " + languageCode_ + ", " + std::to_string(bundle_->Size()) + " texts");
}

std::string Localisation::GetI18n(std::string_view key, std::initializer_list<std::string> replacements) const {
    const std::vector<std::string> list(replacements);
    return bundle_->Get(key, list);
}

// Each unit is the total in that unit less what the larger ones cover: 90061 gives 1 day, 25 - 24
// = 1 hour, 1501 - 1500 = 1 minute and 1 second.
std::string Localisation::TimeSecsToIntervalText(std::int64_t t) const {
    t = std::max<std::int64_t>(t, 0);
    const std::int64_t days = t / 86400;
    const std::int64_t hours = t / 3600 - days * 24;
    const std::int64_t minutes = t / 60 - (t / 3600) * 60;
    const std::int64_t seconds = t % 60;
    const std::string d = GetI18n("util.time.days"), h = GetI18n("util.time.hours"), m = GetI18n("util.time.min"),
                      s = GetI18n("util.time.sec");
    auto part = [](std::int64_t n, const std::string& unit) { return std::to_string(n) + " " + unit; };
    if (days > 0) return part(days, d) + " " + part(hours, h) + " " + part(minutes, m) + " " + part(seconds, s);
    if (hours > 0) return part(hours, h) + " " + part(minutes, m) + " " + part(seconds, s);
    if (minutes > 0) return part(minutes, m) + " " + part(seconds, s);
    return part(seconds, s);
}

}  // namespace zq
