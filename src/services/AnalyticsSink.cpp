/*
 * Turns an analytics value into plain text or a JSON literal by testing which alternative it
 * holds; the JSON form borrows the text form for numbers.
 */
#include "services/AnalyticsSink.h"

#include <cmath>
#include <cstdio>

#include "runtime/Json.h"

namespace zq {

namespace {

std::string DoubleText(double v) {
    // JSON has no literal for NaN or infinity, and ToJson ends up here too.
    if (!std::isfinite(v)) return "0";
    char text[32];
    // Six significant digits: 42.5 stays "42.5", while 1234567.0 becomes "1.23457e+06".
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

}  // namespace

std::string AnalyticsValue::ToText() const {
    if (std::holds_alternative<std::nullptr_t>(value)) return "null";
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) return DoubleText(*d);
    if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    return std::get<std::string>(value);
}

std::string AnalyticsValue::ToJson() const {
    if (std::holds_alternative<std::nullptr_t>(value)) return "null";
    if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    if (const auto* s = std::get_if<std::string>(&value)) return Json::Quote(*s);
    return ToText();
}

}  // namespace zq
