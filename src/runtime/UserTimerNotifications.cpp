/*
 * Turns notifications into systemd-run and systemctl command lines and passes them through Run to
 * one ProcessQueue. Since that queue keeps order, a CancelAll followed by Schedule stops the old
 * timers before creating new ones. The first failed command clears available_, after which Run
 * ignores further requests.
 */
#include "runtime/UserTimerNotifications.h"

#include <cstdio>
#include <stdexcept>

#include "runtime/Log.h"

namespace zq {

namespace {

bool IsUnitNameSafe(const std::string& prefix) {
    for (char c : prefix) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    // An empty prefix passes the loop but is refused, as CancelAll's pattern would become
    // "*.timer" and match timers of other programs.
    return !prefix.empty();
}

}  // namespace

UserTimerNotifications::UserTimerNotifications(Options options) : options_(std::move(options)) {
    if (!IsUnitNameSafe(options_.unitPrefix)) throw std::invalid_argument("unit prefix must be a plain unit-name part");
}

// Finishing in the body keeps the members alive while completions, which capture this, use them.
UserTimerNotifications::~UserTimerNotifications() { commands_.Finish(); }

std::string UserTimerNotifications::CalendarText(const LocalDateTime& t) {
    char text[96];
    // Seconds are fixed at 00, so a fire time has minute resolution.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:00", t.year, t.month, t.day, t.hour, t.minute);
    return text;
}

const char* UserTimerNotifications::UrgencyOf(int importance) {
    // Only 3 gives "normal"; values outside the usual range fall into the nearest end, so 0 is
    // "low".
    if (importance >= 4) return "critical";
    if (importance <= 2) return "low";
    return "normal";
}

void UserTimerNotifications::Run(std::vector<std::string> argv) {
    if (!available_) return;
    // Copied before argv is moved into the queue, because the completion names the program in its
    // log line.
    const std::string program = argv.front();
    commands_.Enqueue(std::move(argv), [this, program](const ChildProcess::Status& status, const std::string& error) {
        if (status.Succeeded() || !available_) return;
        available_ = false;
        // Drops the commands still waiting, which would otherwise be started one by one after this
        // failure.
        commands_.Clear();
        const std::string why = !error.empty()  ? error
                                : status.signal ? "ended by signal " + std::to_string(status.signal)
                                                : "exit code " + std::to_string(status.exitCode);
        LogChannel::Get("UserTimerNotifications")
            ->Info("No user service manager answers (" + program + ": " + why + "); reminders are off for this run");
    });
}

void UserTimerNotifications::RegisterChannel(const Channel& channel) { channels_[channel.id] = channel; }

void UserTimerNotifications::CancelAll() {
    // No shell expands the asterisk; systemctl matches the pattern itself, including timers left
    // by earlier runs.
    Run({options_.systemctl, "--user", "--quiet", "stop", options_.unitPrefix + "*.timer"});
}

void UserTimerNotifications::Schedule(const Notification& n) {
    const auto channel = channels_.find(n.channelId);
    if (channel == channels_.end()) throw std::invalid_argument("unknown notification channel " + n.channelId);
    // The id forms the unit name, so notifications pending together need distinct ids.
    const std::string unit = options_.unitPrefix + std::to_string(n.id);
    // The "--" ends notify-send's options, so a title starting with a dash stays text.
    Run({options_.systemdRun, "--user", "--quiet", "--collect", "--unit=" + unit, "--description=" + channel->second.description,
         "--on-calendar=" + CalendarText(n.fireTime), "--timer-property=AccuracySec=1min", options_.notifySend,
         "--app-name=" + channel->second.name, std::string("--urgency=") + UrgencyOf(channel->second.importance), "--", n.title,
         n.text});
}

}  // namespace zq
