/*
 * Fans each event out to at most two sinks held in one process-wide record, skipping a null one.
 */
#include "services/AnalyticsBridge.h"

namespace zq {

namespace {

// A function-local static is built on first use, so the record exists however early Bind or
// LogEvent is called.
AnalyticsBridge::Services& Bound() {
    static AnalyticsBridge::Services services;
    return services;
}

}  // namespace

void AnalyticsBridge::Bind(Services services) { Bound() = services; }

void AnalyticsBridge::Unbind() { Bound() = {}; }

void AnalyticsBridge::LogEvent(const std::string& name) { LogEvent(name, {}); }

void AnalyticsBridge::LogEvent(const std::string& name, const AnalyticsParams& data) {
    const Services& s = Bound();
    if (s.builtIn) s.builtIn->LogEvent(name, data);
    if (s.mobile) {
        AnalyticsParams texts;
        texts.reserve(data.size());
        // Order and keys are kept; 42.5 becomes "42.5" and true becomes "True".
        for (const auto& [key, value] : data) texts.emplace_back(key, AnalyticsValue(value.ToText()));
        s.mobile->LogEvent(name, texts);
    }
}

void AnalyticsBridge::SetUserId(const std::optional<std::string>& id) {
    const Services& s = Bound();
    if (s.builtIn) {
        // An absent id is logged as well, as a null userId.
        s.builtIn->LogEvent("login", {{"userId", id ? AnalyticsValue(*id) : AnalyticsValue(nullptr)}});
    }
    if (s.mobile) s.mobile->SetUserId(id);
}

}  // namespace zq
