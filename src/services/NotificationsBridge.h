#pragma once
// The series of come-back reminders, kept scheduled with the platform's local notifications:
// twelve reminders at 19:40 local time, 1, 3, 4, 5, 7, 10, 11, 13, 16, 19, 22 and 25 days after
// today, rescheduled at start-up and on every return to the foreground unless that happened
// less than two hours ago. Nothing escapes to the caller: failures are logged.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/LocalNotifications.h"

namespace zq {

class NotificationsBridge {
public:
    static constexpr std::array<int, 12> NOTIFICATIONS_INTERVALS_DAYS = {1, 2, 1, 1, 2, 3, 1, 2, 3, 3, 3, 3};
    static constexpr const char* ANDROID_NOTIFICATIONS_CHANNEL_ID = "org.zelquin.game_events";
    static constexpr const char* CHANNEL_NAME = "Zelquin";
    static constexpr const char* CHANNEL_DESCRIPTION = "Zelquin game events";
    static constexpr int CHANNEL_IMPORTANCE = 3;
    static constexpr int FIRE_HOUR = 19;
    static constexpr int FIRE_MINUTE = 40;

    // Date-time ticks: 100 ns since 0001-01-01 00:00, the form the schedule time is kept in.
    static constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;
    static constexpr std::int64_t RESCHEDULE_GUARD_TICKS = 2LL * 3600 * TICKS_PER_SECOND;
    static constexpr std::int64_t MAX_TICKS = 3'155'378'975'999'999'999LL;  // 9999-12-31 23:59:59.9999999

    using I18n = std::function<std::string(const std::string& key)>;
    using Clock = std::chrono::system_clock;

    // Registers the channel, then HandleResume.
    static void OnInit(LocalNotifications& service, const I18n& i18n);
    static void HandleResume(LocalNotifications& service, const I18n& i18n) { HandleResume(service, i18n, Clock::now()); }
    static void HandleResume(LocalNotifications& service, const I18n& i18n, Clock::time_point now);

    // The local date-time of `time` in ticks.
    static std::int64_t LocalTicks(Clock::time_point time);
    // std::out_of_range outside 0..MAX_TICKS.
    static LocalNotifications::LocalDateTime FromTicks(std::int64_t ticks);
    static std::int64_t ToTicks(const LocalNotifications::LocalDateTime& t);
    static LocalNotifications::LocalDateTime AddDays(const LocalNotifications::LocalDateTime& t, int days);
};

}  // namespace zq
