/*
 * Pins the exact text of long dates in six languages, and the bare numbers given back when a date
 * or language cannot be written out.
 */
#include "screens/LongDateFormat.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

TEST(LongDateFormat, EachLanguageWritesItsOwnLongDate) {
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"en", "Thursday, December 24, 2026"},
        {"fr", "jeudi 24 décembre 2026"},
        {"de", "Donnerstag, 24. Dezember 2026"},
        {"ru", "четверг, 24 декабря 2026 г."},
        {"es", "jueves, 24 de diciembre de 2026"},
        {"uk", "четвер, 24 грудня 2026 р."},
    };
    for (const auto& c : cases) {
        // The weekday is not passed in, so Format has to derive it from the date.
        EXPECT_EQ(LongDateFormat::Format(c.code, 2026, 12, 24), c.expected) << c.code;
    }
    // 2024 is a leap year, so this day exists; the same day in 2023 falls back below.
    EXPECT_EQ(LongDateFormat::Format("en", 2024, 2, 29), "Thursday, February 29, 2024");
}

TEST(LongDateFormat, ImpossibleDatesAndUnknownLanguagesArePlain) {
    EXPECT_EQ(LongDateFormat::Format("en", 0, 0, 0), "0 0 0");
    EXPECT_EQ(LongDateFormat::Format("de", 2023, 2, 29), "2023 2 29");
    EXPECT_EQ(LongDateFormat::Format("fr", 2023, 13, 1), "2023 13 1");
    // A real date: the language code alone causes the fallback.
    EXPECT_EQ(LongDateFormat::Format("it", 2023, 5, 1), "2023 5 1");
    EXPECT_EQ(LongDateFormat::Format("ru", -5, 1, 1), "-5 1 1");
}

}  // namespace
}  // namespace zq
