/*
 * Keeps one series of future reminders scheduled, using calendar arithmetic on day numbers and
 * local-time ticks. OnInit registers the channel and passes on to HandleResume, which compares the
 * stored schedule time with now, and if that is too old cancels the earlier series and schedules a
 * new one. LocalTicks and FromTicks convert between clock, ticks and calendar fields, while
 * AddDays steps from one reminder to the next. Checking and scheduling have separate try blocks,
 * so a failed check does not prevent the scheduling.
 */
#include "services/NotificationsBridge.h"

#include <cstdlib>
#include <ctime>
#include <set>
#include <stdexcept>

#include "shell/Logger.h"
#include "shell/Utils.h"
#include "shell/ZQPrefsStorage.h"

namespace zq {

namespace {

const Logger& LOG = Logger::GetLogger("NotificationsBridge");

constexpr std::int64_t SECONDS_PER_DAY = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, which puts the leap day last: January and February belong to
    // the year before. 1970-01-01 becomes year 1969, era 4, yoe 369 and doy 306, so the result is
    // 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    // An era is 400 years or 146097 days. Subtracting 399 first makes the division round down for
    // negative years, which keeps yoe in 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: day 0 gives 1970-01-01. Here too the year starts in March, so mp 0
// is March and mp 10 is January, and the last line adds a year for January and February.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// DaysFromCivil(1, 1, 1) is -719162, so adding 719162 turns days since 1970 into days since year
// 1.
const std::int64_t DAYS_TO_UNIX_EPOCH = -DaysFromCivil(1, 1, 1);  // 0001-01-01 .. 1970-01-01

// The hash of a date-time value: the two halves of its ticks folded together.
std::int64_t DateTimeHash(std::int64_t ticks) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks) ^ static_cast<std::uint32_t>(ticks >> 32));
}

}  // namespace

std::int64_t NotificationsBridge::LocalTicks(Clock::time_point time) {
    const auto sinceEpoch = time.time_since_epoch();
    // Rounding down, not towards zero, keeps `rest` non-negative before 1970 as well: -0.5 s
    // becomes second -1 plus 500 ms.
    const std::time_t seconds = static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(sinceEpoch).count());
    const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch) -
                      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::seconds(seconds));
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) throw std::runtime_error("the local time is not available");
    const std::int64_t days =
        DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday)) +
        DAYS_TO_UNIX_EPOCH;
    const std::int64_t secondOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    // Nanoseconds divided by 100 are ticks. Local midnight of 1970-01-01 gives 719162 * 86400 *
    // 10000000 = 621355968000000000.
    return (days * SECONDS_PER_DAY + secondOfDay) * TICKS_PER_SECOND + rest.count() / 100;
}

LocalNotifications::LocalDateTime NotificationsBridge::FromTicks(std::int64_t ticks) {
    if (ticks < 0 || ticks > MAX_TICKS) throw std::out_of_range("date-time ticks out of range: " + std::to_string(ticks));
    // Seconds and fractions are dropped, so passing the result to ToTicks gives the start of that
    // minute.
    const std::int64_t seconds = ticks / TICKS_PER_SECOND;
    LocalNotifications::LocalDateTime t;
    CivilFromDays(seconds / SECONDS_PER_DAY - DAYS_TO_UNIX_EPOCH, t.year, t.month, t.day);
    const std::int64_t secondOfDay = seconds % SECONDS_PER_DAY;
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    return t;
}

std::int64_t NotificationsBridge::ToTicks(const LocalNotifications::LocalDateTime& t) {
    const std::int64_t days =
        DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) + DAYS_TO_UNIX_EPOCH;
    return (days * SECONDS_PER_DAY + t.hour * 3600 + t.minute * 60) * TICKS_PER_SECOND;
}

// Going through the day number carries over month and year ends: 31 December plus 1 is 1 January
// of the next year. The time of day is copied, so a change to or from summer time does not shift
// it.
LocalNotifications::LocalDateTime NotificationsBridge::AddDays(const LocalNotifications::LocalDateTime& t, int days) {
    LocalNotifications::LocalDateTime out = t;
    CivilFromDays(DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) + days, out.year, out.month,
                  out.day);
    return out;
}

void NotificationsBridge::OnInit(LocalNotifications& service, const I18n& i18n) {
    try {
        // A failed registration is only logged; the reminders are scheduled all the same.
        service.RegisterChannel({ANDROID_NOTIFICATIONS_CHANNEL_ID, CHANNEL_NAME, CHANNEL_DESCRIPTION, CHANNEL_IMPORTANCE});
    } catch (const std::exception& e) {
        LOG.Info(std::string("Exception while registering the notification channel: ") + e.what());
    }
    HandleResume(service, i18n);
}

void NotificationsBridge::HandleResume(LocalNotifications& service, const I18n& i18n, Clock::time_point now) {
    // Zero means that the local time has not been read yet; the second block then tries again.
    std::int64_t nowTicks = 0;
    try {
        nowTicks = LocalTicks(now);
        const std::int64_t lastTicks = ZQPrefsStorage::NOTIFICATION_SCHEDULE_TIME_TICKS.Get();
        LOG.Info("lastScheduleDateTimeTicks: " + std::to_string(lastTicks));
        FromTicks(lastTicks);  // an unreadable value fails here
        // A stored time ahead of now, as after the clock was set back, does not hold off
        // rescheduling. The difference is in local time: 1 h 59 min is 71400000000 ticks, within
        // the guard of 72000000000.
        if (lastTicks < nowTicks && nowTicks - lastTicks <= RESCHEDULE_GUARD_TICKS) {
            LOG.Info("Notifications scheduled recently");
            return;
        }
        LOG.Info("Rescheduling notifications");
        ZQPrefsStorage::NOTIFICATION_SCHEDULE_TIME_TICKS.Set(nowTicks);
    } catch (const std::exception& e) {
        LOG.Info(std::string("Error while checking last schedule date time: ") + e.what());
    }

    try {
        // The old series has to go first: the new reminders get new ids and would otherwise be
        // added to it.
        service.CancelAll();
        if (nowTicks == 0) nowTicks = LocalTicks(now);
        LocalNotifications::LocalDateTime t = FromTicks(nowTicks);
        t.hour = FIRE_HOUR;
        t.minute = FIRE_MINUTE;
        // Calling an empty std::function would throw and end the scheduling, so without i18n the
        // texts stay empty.
        const std::string title = i18n ? i18n("notification.comeback.title") : std::string();
        const std::string text = i18n ? i18n("notification.comeback.text") : std::string();
        // Ids must differ within the series: a repeated id would replace an earlier reminder.
        std::set<std::int64_t> used;
        for (int gap : NOTIFICATIONS_INTERVALS_DAYS) {
            // t carries over, so each gap counts from the previous reminder: gaps 1, 2 and 1 from
            // 10 May give 11, 13 and 14 May.
            t = AddDays(t, gap);
            std::int64_t id;
            do {
                // The hash can be negative, and taking the absolute value in 64 bits also works
                // for -2147483648. The clock may not have moved since the last reminder, so the
                // random part helps to tell ids apart and the loop draws again on a repeat.
                id = std::llabs(DateTimeHash(LocalTicks(Clock::now()))) + Utils::Rand(10000);
            } while (!used.insert(id).second);
            service.Schedule({title, text, t, ANDROID_NOTIFICATIONS_CHANNEL_ID, id});
        }
    } catch (const std::exception& e) {
        LOG.Info(std::string("Exception while scheduling notifications: ") + e.what());
    }
}

}  // namespace zq
