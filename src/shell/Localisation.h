#pragma once
// The application's language: the bundle of fixed texts chosen once at start-up, the code of
// the bundle actually loaded, the pick of a catalogue text for that language, and durations in
// words. Screens reach it through the application (GetI18n) or get it passed in.
//   Localisation i18n;                          // reads the built-in resources
//   i18n.InitLanguage(Localisation::GetSystemLanguageCode(Paths::MessagesLocale()));
//   label.text = i18n.GetI18n("index.game.result.title");
#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/I18nBundle.h"

namespace zq {

class Localisation {
public:
    static constexpr std::array<std::string_view, 6> LANGUAGE_CODES{"en", "fr", "de", "ru", "es", "uk"};
    static constexpr std::string_view DEFAULT_LANGUAGE_CODE = "en";

    // Reads a resource by path ("i18n/ru.props"); nothing when there is none.
    using ResourceReader = std::function<std::optional<std::string>(const std::string& path)>;

    // The built-in resources (embedded, or next to the binary).
    Localisation();
    explicit Localisation(ResourceReader reader);

    // "ru_RU.UTF-8", "uk", "de-AT" ... to one of LANGUAGE_CODES; nothing for any other language
    // (and for "C" or "POSIX").
    static std::optional<std::string> GetSystemLanguageCode(std::string_view locale);
    // A `language` setting when given and known, else the system's message locale.
    static std::optional<std::string> ChooseLanguageCode(std::string_view setting, std::string_view systemLocale);

    // Loads "i18n/<code>.props", or the English bundle (code "en") when that resource does
    // not exist. Never throws: a missing English bundle leaves every text empty and logs.
    void InitLanguage(const std::optional<std::string>& code);
    const std::string& GetLanguageCode() const { return languageCode_; }

    // The text of `key`, empty when the bundle lacks it.
    std::string GetI18n(std::string_view key) const { return bundle_->Get(key); }
    std::string GetI18n(std::string_view key, std::initializer_list<std::string> replacements) const;
    const I18nBundle& Bundle() const { return *bundle_; }

    // A catalogue text for the current language: that entry, else "en", else "x", else "?".
    // Takes the catalogue's ordered map (Find) or any standard map (find).
    template <class TextMap>
    std::string I18nCustomBundle(const TextMap& texts) const {
        for (const std::string& code : {languageCode_, std::string("en"), std::string("x")}) {
            if (const std::string* s = FindText(texts, code)) return *s;
        }
        return "?";
    }

    // "59 sec", "1 min 0 sec", "1 h 0 min 0 sec", "1 d 1 h 1 min 1 sec" with the bundle's unit
    // words; lower units stay once a higher one shows. Negative durations count as 0.
    std::string TimeSecsToIntervalText(std::int64_t seconds) const;

private:
    template <class TextMap>
    static const std::string* FindText(const TextMap& texts, const std::string& code) {
        if constexpr (requires { texts.Find(code); }) {
            return texts.Find(code);
        } else {
            auto it = texts.find(code);
            return it == texts.end() ? nullptr : &it->second;
        }
    }

    ResourceReader reader_;
    std::shared_ptr<const I18nBundle> bundle_;
    std::string languageCode_{DEFAULT_LANGUAGE_CODE};
};

}  // namespace zq
