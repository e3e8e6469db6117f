/*
 * Checks that resuming the game schedules a series of reminder timers, and does so at most once
 * within two hours. NotificationsBridge decides whether to schedule and works out the days, and
 * UserTimerNotifications turns that into systemctl and systemd-run commands, which here are small
 * scripts that append their arguments to a file. The time of the last scheduling is kept in the
 * preferences, so it outlives the service object that each Run creates. The last test covers the
 * tick arithmetic these times rest on.
 */
#include "services/NotificationsBridge.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "runtime/UserTimerNotifications.h"
#include "tests/support/TempPrefs.h"

namespace zq {
namespace {

using P = ZQPrefsStorage;
using Clock = std::chrono::system_clock;

// 2026-12-24 10:00:00 UTC.
const Clock::time_point NOW = Clock::from_time_t(1798106400);

// Stand-ins for systemd-run and systemctl: each records its arguments, one per line, then a
// "." line, and exits with the code in its name's file (0 when absent).
struct TimerCommands : test::PrefsFixture {
    std::filesystem::path record = dir / "record.txt";

    // The time zone is fixed to UTC so that local ticks and the 19:40 calendar times are the same
    // on every machine.
    void SetUp() override {
        test::PrefsFixture::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        for (const char* name : {"systemd-run", "systemctl"}) WriteStandIn(name, 0);
    }

    // The exit code is written into the script itself, so calling this again for the same name
    // changes how the command ends. The script appends, so the commands of several runs collect in
    // one record.
    void WriteStandIn(const std::string& name, int exitCode) {
        const auto path = dir / name;
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << record.string()
                            << "'\necho . >> '" << record.string() << "'\nexit " << exitCode << "\n";
        ::chmod(path.c_str(), 0755);
    }

    UserTimerNotifications::Options Options() {
        return {"zq-test-reminder-", (dir / "systemd-run").string(), (dir / "systemctl").string(), "notify-send"};
    }

    // The recorded commands, each a list of arguments.
    std::vector<std::vector<std::string>> Commands() {
        // The list starts with one empty command, and each "." closes the current command and
        // opens another, so the last one is always empty and is removed. With no record file the
        // result is an empty list.
        std::vector<std::vector<std::string>> out(1);
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) {
            if (line == ".") {
                out.emplace_back();
            } else {
                out.back().push_back(line);
            }
        }
        out.pop_back();
        return out;
    }

    static std::string Arg(const std::vector<std::string>& command, const std::string& prefix) {
        for (const auto& a : command)
            if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
        return "(none)";
    }

    // The quotes and the $(...) would be altered if a shell expanded the text on its way, so they
    // show whether it arrives as a plain argument.
    static std::string I18n(const std::string& key) {
        if (key == "notification.comeback.title") return "Your worm misses you";
        if (key == "notification.comeback.text") return "Come back; it's \"$(touch /tmp/no)\" time!";
        return "";
    }

    // One program run: the channel is registered, then the app resumes at `now`.
    std::vector<std::vector<std::string>> Run(Clock::time_point now) {
        UserTimerNotifications service(Options());
        service.RegisterChannel({NotificationsBridge::ANDROID_NOTIFICATIONS_CHANNEL_ID, "Zelquin", "Zelquin game events", 3});
        NotificationsBridge::HandleResume(service, I18n, now);
        service.Finish();
        return Commands();
    }
};

TEST_F(TimerCommands, ASeriesIsOneCancelAndTwelveTimersAtTheirDays) {
    const auto commands = Run(NOW);
    ASSERT_EQ(commands.size(), 13u);
    // The wildcard stops the timers of an earlier series before the new ones are created.
    EXPECT_EQ(commands[0], (std::vector<std::string>{"--user", "--quiet", "stop", "zq-test-reminder-*.timer"}));

    // Counted from December 24, the offsets are 1, 3, 4, 5, 7, 10, 11, 13, 16, 19, 22 and 25 days,
    // so the series crosses the end of the year.
    const char* days[] = {"2026-12-25", "2026-12-27", "2026-12-28", "2026-12-29", "2026-12-31", "2027-01-03",
                          "2027-01-04", "2027-01-06", "2027-01-09", "2027-01-12", "2027-01-15", "2027-01-18"};
    std::set<std::string> units;
    for (int i = 0; i < 12; ++i) {
        // Command 0 is the cancel, so timer i is command i + 1.
        const auto& c = commands[static_cast<std::size_t>(i) + 1];
        EXPECT_EQ(Arg(c, "--on-calendar="), std::string(days[i]) + " 19:40:00") << i;
        units.insert(Arg(c, "--unit="));
        // The title and text arrive as they are, each one argument after "--".
        ASSERT_GE(c.size(), 3u);
        EXPECT_EQ(c[c.size() - 3], "--");
        EXPECT_EQ(c[c.size() - 2], "Your worm misses you");
        EXPECT_EQ(c[c.size() - 1], "Come back; it's \"$(touch /tmp/no)\" time!");
        // These come from the registered channel: its name, its importance 3 as "normal", and its
        // description.
        EXPECT_EQ(Arg(c, "--app-name="), "Zelquin");
        EXPECT_EQ(Arg(c, "--urgency="), "normal");
        EXPECT_EQ(Arg(c, "--description="), "Zelquin game events");
    }
    EXPECT_EQ(units.size(), 12u);
    EXPECT_EQ(P::NOTIFICATION_SCHEDULE_TIME_TICKS.Get(), NotificationsBridge::LocalTicks(NOW));
}

TEST_F(TimerCommands, TheTwoHourGuard) {
    struct Case {
        const char* what;
        std::int64_t storedOffsetSec;  // relative to now
        bool reschedules;
    };
    // The guard holds when the elapsed time is above zero and at most 7200 seconds. Zero or a
    // stored time in the future falls outside it and schedules again.
    const Case cases[] = {
        {"an hour ago", -3600, false},        {"exactly two hours ago", -7200, false},
        {"three hours ago", -3 * 3600, true}, {"in the future (clock moved back)", 600, true},
        {"this very moment", 0, true},
    };
    const std::int64_t nowTicks = NotificationsBridge::LocalTicks(NOW);
    for (const Case& c : cases) {
        // Run returns the whole record, so the commands of the previous case have to be deleted
        // first.
        std::filesystem::remove(record);
        P::NOTIFICATION_SCHEDULE_TIME_TICKS.Set(nowTicks + c.storedOffsetSec * NotificationsBridge::TICKS_PER_SECOND);
        EXPECT_EQ(Run(NOW).size(), c.reschedules ? 13u : 0u) << c.what;
    }
}

TEST_F(TimerCommands, TwoResumesWithinTwoHoursScheduleOnce) {
    EXPECT_EQ(Run(NOW).size(), 13u);
    EXPECT_EQ(Run(NOW + std::chrono::minutes(90)).size(), 13u);  // nothing added
    // The skipped run at 90 minutes must not renew the stored time: 200 minutes after the first
    // run is past the guard, but only 110 after the second, which would still be inside it.
    EXPECT_EQ(Run(NOW + std::chrono::minutes(200)).size(), 26u);
}

TEST_F(TimerCommands, AnUnreadableStoredTimeStillReschedules) {
    // Negative ticks are no valid date, and FromTicks throws on them; the resume must still
    // schedule a full series.
    P::NOTIFICATION_SCHEDULE_TIME_TICKS.Set(-5);
    EXPECT_EQ(Run(NOW).size(), 13u);
}

TEST_F(TimerCommands, NoServiceManagerStopsTheRunAfterTheFirstFailure) {
    WriteStandIn("systemctl", 1);
    UserTimerNotifications service(Options());
    NotificationsBridge::OnInit(service, I18n);
    service.Finish();
    EXPECT_FALSE(service.IsAvailable());
    EXPECT_EQ(Commands().size(), 1u);  // the cancel; no timer was asked for
    // The service stays unavailable after the failure, so a later resume runs no command at all.
    NotificationsBridge::HandleResume(service, I18n, NOW + std::chrono::hours(5));
    service.Finish();
    EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(TimerCommands, AMissingProgramCountsAsNoServiceManager) {
    auto options = Options();
    options.systemctl = (dir / "no-such-systemctl").string();
    UserTimerNotifications service(options);
    NotificationsBridge::OnInit(service, I18n);
    service.Finish();
    EXPECT_FALSE(service.IsAvailable());
    // The missing program can't record its own call, and an empty record also proves that
    // systemd-run was not tried.
    EXPECT_TRUE(Commands().empty());
}

TEST(NotificationsTicks, DateTimeTicksRoundTrip) {
    EXPECT_EQ(NotificationsBridge::ToTicks({1, 1, 1, 0, 0}), 0);
    // Ticks are 100 ns steps from year 1: 719162 days of 86400 seconds, times 10000000, give this
    // number for 1970.
    EXPECT_EQ(NotificationsBridge::ToTicks({1970, 1, 1, 0, 0}), 621355968000000000LL);
    const auto t = NotificationsBridge::FromTicks(NotificationsBridge::ToTicks({2028, 2, 29, 19, 40}));
    EXPECT_EQ(t.year, 2028);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 19);
    EXPECT_EQ(t.minute, 40);
    EXPECT_THROW(NotificationsBridge::FromTicks(-1), std::out_of_range);
    EXPECT_THROW(NotificationsBridge::FromTicks(NotificationsBridge::MAX_TICKS + 1), std::out_of_range);
    const auto next = NotificationsBridge::AddDays({2026, 12, 31, 19, 40}, 1);
    // Folds the date into one number, 2027 * 10000 + 1 * 100 + 1, to check that one day carries
    // over both the month and the year.
    EXPECT_EQ(next.year * 10000 + next.month * 100 + next.day, 20270101);
}

}  // namespace
}  // namespace zq
