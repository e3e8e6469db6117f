#pragma once
// The long date form of the six client languages (weekday, day, month name, year as each
// language writes them), for dates shown to the player. Dates that are not real calendar days,
// and languages without a table, give year + " " + month + " " + day.
#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

class LongDateFormat {
public:
    static std::string Format(std::string_view languageCode, std::int32_t year, std::int32_t month,
                              std::int32_t day);
    // The plain form used when no long form is possible.
    static std::string Plain(std::int32_t year, std::int32_t month, std::int32_t day);
};

}  // namespace zq
