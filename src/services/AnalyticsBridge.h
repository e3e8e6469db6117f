#pragma once
// Product events, sent to every bound analytics service at once; fire and forget.
//   AnalyticsBridge::Bind({&builtIn, &collector});   // once, by the composition root
//   AnalyticsBridge::LogEvent("game_end", {{"durationSec", 42.5}});
// The built-in service receives the parameters as they are; the mobile service one text
// parameter per entry. SetUserId sends "login" {"userId"} to the built-in service and sets the
// mobile service's user id. Unbound, every call does nothing.
#include <optional>
#include <string>
#include <vector>

#include "services/AnalyticsSink.h"

namespace zq {

class AnalyticsBridge {
public:
    struct Services {
        AnalyticsSink* builtIn = nullptr;
        AnalyticsSink* mobile = nullptr;
    };

    // Both must outlive their use; Unbind before they die.
    static void Bind(Services services);
    static void Unbind();

    static void LogEvent(const std::string& name);
    static void LogEvent(const std::string& name, const AnalyticsParams& data);
    static void SetUserId(const std::optional<std::string>& id);
};

}  // namespace zq
