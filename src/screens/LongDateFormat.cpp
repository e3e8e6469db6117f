/*
 * Turns a language code and a numeric date into text by filling a per-language pattern. Formatting
 * looks up the language's row and works out the weekday, and both must succeed before the pattern
 * is walked; otherwise the plain numeric form is returned. The tables are constant and nothing is
 * kept between calls, so the calls may come in any order.
 */
#include "screens/LongDateFormat.h"

#include <array>
#include <chrono>
#include <optional>

namespace zq {

namespace {

// One language's words and word order. The views point at string literals, so a row can be handed
// out by address without copying or lifetime concerns.
struct LanguageDates {
    std::string_view code;
    std::array<std::string_view, 7> weekdays;  // Sunday first
    std::array<std::string_view, 12> months;   // in the form that follows a day number
    // {W} weekday, {D} day, {M} month, {Y} year.
    std::string_view pattern;
};

constexpr std::array<LanguageDates, 6> LANGUAGES{{
    {"en",
     {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
     {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
      "November", "December"},
     "{W}, {M} {D}, {Y}"},
    {"fr",
     {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"},
     {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre",
      "novembre", "décembre"},
     "{W} {D} {M} {Y}"},
    {"de",
     {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
     {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
      "November", "Dezember"},
     "{W}, {D}. {M} {Y}"},
    {"ru",
     {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"},
     {"января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября", "октября",
      "ноября", "декабря"},
     "{W}, {D} {M} {Y} г."},
    {"es",
     {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"},
     {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre",
      "noviembre", "diciembre"},
     "{W}, {D} de {M} de {Y}"},
    {"uk",
     {"неділя", "понеділок", "вівторок", "середа", "четвер", "пʼятниця", "субота"},
     {"січня", "лютого", "березня", "квітня", "травня", "червня", "липня", "серпня", "вересня", "жовтня",
      "листопада", "грудня"},
     "{W}, {D} {M} {Y} р."},
}};

// The match is exact and case-sensitive: "en" finds a row, "EN" or "en-US" gives null, which the
// caller turns into the plain form.
const LanguageDates* FindLanguage(std::string_view code) {
    for (const auto& l : LANGUAGES)
        if (l.code == code) return &l;
    return nullptr;
}

// The weekday (Sunday 0) of a real calendar day; none for anything else. Year 0 is not a year
// anyone registered in: the gateway sends it for a missing date.
std::optional<unsigned> Weekday(std::int32_t year, std::int32_t month, std::int32_t day) {
    // The ranges are checked before the chrono types are built, because those keep month and day
    // in a small unsigned type and a large or negative number would not survive the conversion.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // Catches days that pass the range check but are missing from the month, such as 31 April or
    // 29 February 2023.
    if (!date.ok()) return std::nullopt;
    // c_encoding counts from Sunday as 0, the same order as the weekday arrays, so the result is
    // usable as an index.
    return std::chrono::weekday{std::chrono::sys_days{date}}.c_encoding();
}

}  // namespace

std::string LongDateFormat::Plain(std::int32_t year, std::int32_t month, std::int32_t day) {
    return std::to_string(year) + " " + std::to_string(month) + " " + std::to_string(day);
}

std::string LongDateFormat::Format(std::string_view languageCode, std::int32_t year, std::int32_t month,
                                   std::int32_t day) {
    const LanguageDates* lang = FindLanguage(languageCode);
    const std::optional<unsigned> weekday = Weekday(year, month, day);
    // Past this point the weekday holds a value and the month is 1 to 12, which the unchecked
    // array accesses below rely on.
    if (!lang || !weekday) return Plain(year, month, day);

    std::string out;
    const std::string_view pattern = lang->pattern;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A placeholder is exactly one letter between braces. With "en" and 2024, 3, 5 the pattern
        // "{W}, {M} {D}, {Y}" becomes "Tuesday, March 5, 2024".
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}') {
            switch (pattern[i + 1]) {
                case 'W': out += lang->weekdays[*weekday]; break;
                case 'D': out += std::to_string(day); break;
                case 'M': out += lang->months[static_cast<std::size_t>(month - 1)]; break;
                case 'Y': out += std::to_string(year); break;
                // An unknown letter is copied together with its braces.
                default: out.append(pattern.substr(i, 3)); break;
            }
            // Skips the letter and the closing brace; the loop's own step passes the opening one.
            i += 2;
        } else {
            // Copying byte by byte keeps UTF-8 text in a pattern intact, since a brace byte cannot
            // occur inside a multi-byte character.
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace zq
