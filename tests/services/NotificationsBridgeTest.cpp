/*
 * Checks how NotificationsBridge plans a series of comeback reminders and how
 * UserTimerNotifications turns them into systemd user timers. Nothing reaches the real service
 * manager: small shell scripts in a temporary folder log their arguments, and the unit files are
 * written beside them. A test resumes the app at a chosen time, then reads the logged commands,
 * the unit files and the stored schedule time. That stored time links one run to the next, since
 * it decides whether a resume plans anew. The last test covers the conversion between dates and
 * ticks on its own.
 */
#include "services/NotificationsBridge.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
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
    std::filesystem::path units = dir / "units";

    std::vector<std::string> Files(const std::string& extension) {
        std::vector<std::string> names;
        // With an error code a missing folder gives an empty list instead of an exception. The
        // folder is absent until units are written, and one test deletes it.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(units, ec))
            if (e.path().extension() == extension) names.push_back(e.path().string());
        // Directory order is unspecified; sorting makes the result repeatable and fit for
        // comparing with a list.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // ExecStart= split the way systemd reads it: quoted words, \\ and \" escapes, $$ and %% literal.
    static std::vector<std::string> ExecStart(const std::string& unit) {
        const std::string text = Read(unit);
        const auto at = text.find("ExecStart=");
        std::vector<std::string> words;
        // Ten is the length of "ExecStart=". As an example, the quoted word "a\"b $$HOME 100%%"
        // comes out as a"b $HOME 100%.
        for (std::size_t i = at + 10; i < text.size() && text[i] != '\n';) {
            if (text[i] == ' ') {
                ++i;
                continue;
            }
            std::string w;
            if (text[i] == '"') {
                for (++i; i < text.size() && text[i] != '"'; ++i) {
                    // Skips the backslash, so that the character after it is taken as it stands,
                    // even a quote that would otherwise end the word.
                    if (text[i] == '\\') ++i;
                    else if ((text[i] == '$' || text[i] == '%') && text[i + 1] == text[i]) ++i;
                    w += text[i];
                }
                // Steps over the closing quote; without this it would open a new word.
                ++i;
            } else {
                while (i < text.size() && text[i] != ' ' && text[i] != '\n') w += text[i++];
            }
            words.push_back(w);
        }
        return words;
    }

    void SetUp() override {
        // The preferences are bound first, as a resume reads and writes the schedule time. Setting
        // the zone to UTC then makes local times, and with them the expected 19:40, the same on
        // every machine.
        test::PrefsFixture::SetUp();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        WriteStandIn("systemctl", 0);
    }

    void WriteStandIn(const std::string& name, int exitCode) {
        const auto path = dir / name;
        // Opening the file empties it, so a second call can swap the exit code. The temporary
        // stream is closed at the end of this statement, before the script is made executable and
        // run.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << record.string()
                            << "'\necho . >> '" << record.string() << "'\nexit " << exitCode << "\n";
        ::chmod(path.c_str(), 0755);
    }

    // Each program and folder points into the temporary directory. The files for notify-send and
    // the game do not exist until a test writes them.
    UserTimerNotifications::Options Options() {
        return {.unitPrefix = "zq-test-reminder-",
                .unitDir = units,
                .systemctl = (dir / "systemctl").string(),
                .notifySend = (dir / "notify-send").string(),
                .appId = "io.example.Game",
                .launch = (dir / "game").string()};
    }

    // The recorded commands, each a list of arguments.
    std::vector<std::vector<std::string>> Commands() {
        // Starts with one open list, and each "." line closes it and opens the next. One list is
        // therefore always left over and dropped at the end, which also makes a missing record
        // file read as no commands.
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

    static std::string I18n(const std::string& key) {
        if (key == "notification.comeback.title") return "Your worm misses you";
        // Quotes, a command substitution, a percent sign and a variable, so that any missing
        // escape on the way to the notification changes the text.
        if (key == "notification.comeback.text") return "Come back; it's \"$(touch /tmp/no)\" 100% $HOME time!";
        return "";
    }

    // One program run: the channel is registered, then the app resumes at `now`.
    std::vector<std::vector<std::string>> Run(Clock::time_point now) {
        // A new service for each run: just the preferences and the unit files carry over, as
        // between two starts of the program.
        UserTimerNotifications service(Options());
        service.RegisterChannel({NotificationsBridge::ANDROID_NOTIFICATIONS_CHANNEL_ID, "Zelquin", "Zelquin game events", 3});
        NotificationsBridge::HandleResume(service, I18n, now);
        // Finish comes before the record is read. The result holds the commands of earlier runs
        // too.
        service.Finish();
        return Commands();
    }
};

TEST_F(TimerCommands, ASeriesIsTwelvePersistentTimersAtTheirDays) {
    const auto commands = Run(NOW);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0], (std::vector<std::string>{"--user", "--quiet", "stop", "zq-test-reminder-*.timer"}));
    EXPECT_EQ(commands[1], (std::vector<std::string>{"--user", "daemon-reload"}));
    // Four fixed arguments and one timer name for each of the twelve reminders. It must hold
    // before the next check takes the first four.
    ASSERT_EQ(commands[2].size(), 4u + 12u);
    EXPECT_EQ(std::vector<std::string>(commands[2].begin(), commands[2].begin() + 4),
              (std::vector<std::string>{"--user", "--quiet", "enable", "--now"}));

    // Counted from 24 December these are days 1, 3, 4, 5, 7, 10, 11, 13, 16, 19, 22 and 25, so the
    // series also crosses the end of the year.
    const char* days[] = {"2026-12-25", "2026-12-27", "2026-12-28", "2026-12-29", "2026-12-31", "2027-01-03",
                          "2027-01-04", "2027-01-06", "2027-01-09", "2027-01-12", "2027-01-15", "2027-01-18"};
    const auto timers = Files(".timer");
    ASSERT_EQ(timers.size(), 12u);
    // Files come in name order, which need not be date order, so the dates are compared as a set
    // that still counts duplicates.
    std::multiset<std::string> calendar;
    for (const auto& t : timers) {
        const std::string text = Read(t);
        // Persistent makes systemd catch up on a reminder that fell due while the machine was off.
        EXPECT_NE(text.find("Persistent=true"), std::string::npos) << text;
        EXPECT_NE(text.find("WantedBy=timers.target"), std::string::npos) << text;
        const auto on = text.find("OnCalendar=");
        // Eleven is the length of "OnCalendar="; the value runs from there to the end of the line.
        calendar.insert(text.substr(on + 11, text.find('\n', on) - on - 11));
    }
    std::multiset<std::string> want;
    for (const char* d : days) want.insert(std::string(d) + " 19:40:00");
    EXPECT_EQ(calendar, want);
    EXPECT_EQ(Files(".service").size(), 12u);
    EXPECT_EQ(P::NOTIFICATION_SCHEDULE_TIME_TICKS.Get(), NotificationsBridge::LocalTicks(NOW));
}

// The service shows the texts as they are (quotes, $( ), % and $ included, no shell runs them),
// with the app's icon and desktop id, and a click on it starts the game; a dismissal does not.
TEST_F(TimerCommands, AReminderShowsItsTextsAsTheyAreAndAClickStartsTheGame) {
    Run(NOW);
    const auto services = Files(".service");
    ASSERT_FALSE(services.empty());
    // With this condition systemd skips the reminder when the game's file is no longer there.
    EXPECT_NE(Read(services[0]).find("ConditionPathExists=" + (dir / "game").string()), std::string::npos);
    const std::vector<std::string> argv = ExecStart(services[0]);
    ASSERT_GE(argv.size(), 3u);
    EXPECT_EQ(argv[0], "/bin/sh");
    // "default" is what a click prints, and an empty answer is a dismissal.
    for (const char* answer : {"default", ""}) {
        // notify-send prints the action picked; the game records that it started.
        std::ofstream(dir / "notify-send") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                           << (dir / "shown.txt").string() << "'\necho " << answer << "\n";
        std::ofstream(dir / "game") << "#!/bin/sh\ntouch '" << (dir / "started").string() << "'\n";
        ::chmod((dir / "notify-send").c_str(), 0755);
        ::chmod((dir / "game").c_str(), 0755);
        // Removes the mark of the round before, or the dismissal would seem to have started the
        // game.
        std::filesystem::remove(dir / "started");
        std::string command;
        for (const auto& a : argv) {
            std::string quoted = "'";
            // Each word goes into single quotes for the shell that std::system runs, and a quote
            // inside becomes '\''. For example, it's turns into 'it'\''s', so the words arrive as
            // systemd would pass them.
            for (char ch : a) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
            command += quoted + "' ";
        }
        // The command succeeds on a click and fails on a dismissal.
        ASSERT_EQ(std::system(command.c_str()) == 0, std::string(answer) == "default") << command;
        std::vector<std::string> shown;
        std::ifstream in(dir / "shown.txt");
        for (std::string line; std::getline(in, line);) shown.push_back(line);
        ASSERT_GE(shown.size(), 3u);
        // Title and text are the last two arguments, after the options, so they are looked up from
        // the end.
        EXPECT_EQ(shown[shown.size() - 2], "Your worm misses you");
        EXPECT_EQ(shown[shown.size() - 1], "Come back; it's \"$(touch /tmp/no)\" 100% $HOME time!");
        EXPECT_NE(std::find(shown.begin(), shown.end(), "--icon=io.example.Game"), shown.end());
        EXPECT_NE(std::find(shown.begin(), shown.end(), "--hint=string:desktop-entry:io.example.Game"), shown.end());
        EXPECT_NE(std::find(shown.begin(), shown.end(), "--app-name=Zelquin"), shown.end());
        EXPECT_EQ(std::filesystem::exists(dir / "started"), std::string(answer) == "default") << answer;
    }
}

// Off, sign-out and --reset all come down to CancelAll: every unit file and link goes.
TEST_F(TimerCommands, CancellingRemovesEveryUnitAndLink) {
    Run(NOW);
    std::filesystem::create_directories(units / "timers.target.wants");
    for (const auto& t : Files(".timer"))
        std::filesystem::create_symlink(t, units / "timers.target.wants" / std::filesystem::path(t).filename());
    std::ofstream(units / "other.timer") << "[Timer]\n";  // not ours: stays
    // This service planned nothing, so it has to find the units on disk by their prefix.
    UserTimerNotifications service(Options());
    service.CancelAll();
    service.Finish();
    EXPECT_EQ(Files(".timer"), std::vector<std::string>{(units / "other.timer").string()});
    EXPECT_TRUE(Files(".service").empty());
    EXPECT_TRUE(std::filesystem::is_empty(units / "timers.target.wants"));
}

TEST_F(TimerCommands, TheTwoHourGuard) {
    struct Case {
        const char* what;
        std::int64_t storedOffsetSec;  // relative to now
        bool reschedules;
    };
    // A resume is skipped when the stored time lies before now by up to and including two hours. A
    // gap of 7200 seconds is still skipped, while 0 or a time in the future plans anew.
    const Case cases[] = {
        {"an hour ago", -3600, false},        {"exactly two hours ago", -7200, false},
        {"three hours ago", -3 * 3600, true}, {"in the future (clock moved back)", 600, true},
        {"this very moment", 0, true},
    };
    const std::int64_t nowTicks = NotificationsBridge::LocalTicks(NOW);
    for (const Case& c : cases) {
        // Each case starts without record and units: a new series then takes exactly three
        // commands, with no old one to remove.
        std::filesystem::remove(record);
        std::filesystem::remove_all(units);
        P::NOTIFICATION_SCHEDULE_TIME_TICKS.Set(nowTicks + c.storedOffsetSec * NotificationsBridge::TICKS_PER_SECOND);
        EXPECT_EQ(Run(NOW).size(), c.reschedules ? 3u : 0u) << c.what;
    }
}

TEST_F(TimerCommands, TwoResumesWithinTwoHoursScheduleOnce) {
    EXPECT_EQ(Run(NOW).size(), 3u);
    EXPECT_EQ(Run(NOW + std::chrono::minutes(90)).size(), 3u);  // nothing added
    // stop, daemon-reload after removing the old series, then daemon-reload and enable the new one
    EXPECT_EQ(Run(NOW + std::chrono::minutes(200)).size(), 3u + 4u);
    // Twelve and not twenty-four: the new series replaces the old one.
    EXPECT_EQ(Files(".timer").size(), 12u);
}

TEST_F(TimerCommands, AnUnreadableStoredTimeStillReschedules) {
    // A negative count of ticks is no date, and FromTicks throws on it; the resume must plan all
    // the same.
    P::NOTIFICATION_SCHEDULE_TIME_TICKS.Set(-5);
    EXPECT_EQ(Run(NOW).size(), 3u);
}

TEST_F(TimerCommands, NoServiceManagerStopsTheRunAfterTheFirstFailure) {
    WriteStandIn("systemctl", 1);
    UserTimerNotifications service(Options());
    NotificationsBridge::OnInit(service, I18n);
    service.Finish();
    EXPECT_FALSE(service.IsAvailable());
    EXPECT_EQ(Commands().size(), 1u);  // the cancel; no timer was asked for
    EXPECT_TRUE(Files(".timer").empty());  // and none is left waiting
    // Once the service is known to be unavailable, a later resume runs no command either.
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
    EXPECT_TRUE(Commands().empty());
}

TEST(NotificationsTicks, DateTimeTicksRoundTrip) {
    EXPECT_EQ(NotificationsBridge::ToTicks({1, 1, 1, 0, 0}), 0);
    // Ticks are 100 nanoseconds counted from 1 January of year 1. The 719162 days up to 1970 give
    // 62135596800 seconds, times ten million.
    EXPECT_EQ(NotificationsBridge::ToTicks({1970, 1, 1, 0, 0}), 621355968000000000LL);
    // A leap day checks the calendar arithmetic in both directions.
    const auto t = NotificationsBridge::FromTicks(NotificationsBridge::ToTicks({2028, 2, 29, 19, 40}));
    EXPECT_EQ(t.year, 2028);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 19);
    EXPECT_EQ(t.minute, 40);
    EXPECT_THROW(NotificationsBridge::FromTicks(-1), std::out_of_range);
    EXPECT_THROW(NotificationsBridge::FromTicks(NotificationsBridge::MAX_TICKS + 1), std::out_of_range);
    const auto next = NotificationsBridge::AddDays({2026, 12, 31, 19, 40}, 1);
    // Packs the date into one number, so that the carry into month and year is checked at once:
    // 2027 * 10000 + 1 * 100 + 1.
    EXPECT_EQ(next.year * 10000 + next.month * 100 + next.day, 20270101);
}

}  // namespace
}  // namespace zq
