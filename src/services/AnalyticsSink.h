#pragma once
// One analytics service behind AnalyticsBridge. Values arrive as given; a service that only
// keeps text converts them itself (AnalyticsValue::ToText).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zq {

struct AnalyticsValue {
    std::variant<std::nullptr_t, std::int64_t, double, bool, std::string> value;

    AnalyticsValue(std::nullptr_t) : value(nullptr) {}
    AnalyticsValue(std::int64_t v) : value(v) {}
    AnalyticsValue(int v) : value(static_cast<std::int64_t>(v)) {}
    AnalyticsValue(double v) : value(v) {}
    AnalyticsValue(float v) : value(static_cast<double>(v)) {}
    AnalyticsValue(bool v) : value(v) {}
    AnalyticsValue(std::string v) : value(std::move(v)) {}
    AnalyticsValue(const char* v) : value(std::string(v)) {}

    // "12", "3.5", "True" / "False", the text itself, or "null".
    std::string ToText() const;
    // The value as a JSON literal.
    std::string ToJson() const;
};

// Parameter name -> value, in the order the caller gave them.
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual void LogEvent(const std::string& name, const AnalyticsParams& params) = 0;
    // The signed-in user's id, or none after sign-out.
    virtual void SetUserId(const std::optional<std::string>& userId) = 0;
};

}  // namespace zq
