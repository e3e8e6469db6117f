#pragma once
// The desktop forms of the phone's device services, owned in one place by the composition
// root: the two analytics services (bound to AnalyticsBridge while this lives) and the local
// notifications as user timers, whose commands are moved along by a scheduler task.
#include <filesystem>
#include <memory>
#include <string>

#include "runtime/UserTimerNotifications.h"
#include "services/CollectorAnalytics.h"
#include "services/JsonLinesAnalytics.h"
#include "shell/Scheduler.h"

namespace zq {

class DeviceServices {
public:
    static constexpr const char* REMINDER_UNIT_PREFIX = "zelquin-reminder-";

    struct Options {
        std::filesystem::path stateDir;  // the analytics file
        std::string analyticsUrl;  // empty: no collector
        HttpClient::Options http;  // the collector's client
        bool reminders = false;    // schedule user timers
        bool removeReminders = false;  // without reminders: remove the ones scheduled before
        UserTimerNotifications::Options timerCommands{REMINDER_UNIT_PREFIX};
    };

    DeviceServices(Scheduler& scheduler, Options options);
    ~DeviceServices();
    DeviceServices(const DeviceServices&) = delete;
    DeviceServices& operator=(const DeviceServices&) = delete;

    // Null when reminders are off for this run.
    LocalNotifications* Notifications() { return notifications_.get(); }
    JsonLinesAnalytics& BuiltInAnalytics() { return builtIn_; }
    CollectorAnalytics* Collector() { return collector_.get(); }

private:
    Scheduler& scheduler_;
    JsonLinesAnalytics builtIn_;
    std::unique_ptr<CollectorAnalytics> collector_;
    std::unique_ptr<UserTimerNotifications> notifications_;
    TaskHandle poller_;
};

}  // namespace zq
