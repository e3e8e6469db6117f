/*
 * Turns each scheduled reminder into a timer and a service unit file, and drives systemctl through
 * one ProcessQueue to load them. Schedule only writes the files and notes the timer as pending;
 * the next Poll or Finish queues one reload and one enable for the whole batch. CancelAll queues a
 * stop and deletes the files in that command's completion. A failed command or an unwritable unit
 * file clears available_, after which Run queues nothing and Schedule writes nothing.
 */
#include "runtime/UserTimerNotifications.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "runtime/Log.h"
#include "runtime/Paths.h"

namespace zq {

namespace fs = std::filesystem;

namespace {

bool IsUnitNameSafe(const std::string& prefix) {
    for (char c : prefix) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    // An empty prefix would match every .timer file in ExistingTimers and turn the stop pattern
    // into "*.timer", reaching units of other programs.
    return !prefix.empty();
}

const LogChannel& Log() {
    static const std::shared_ptr<LogChannel> LOG = LogChannel::Get("UserTimerNotifications");
    return *LOG;
}

// Shows the notification, waits for it to be clicked or closed, and starts the program when it
// was clicked. The texts arrive as $1.. and are never part of the script.
constexpr const char* DELIVER_SCRIPT =
    "a=$(\"$1\" --app-name=\"$2\" --urgency=\"$3\" ${4:+--icon=\"$4\" --hint=string:desktop-entry:\"$4\"} "
    "${5:+--action=default=\"$2\" --wait} -- \"$6\" \"$7\") && [ -n \"$5\" ] && [ \"$a\" = default ] && exec \"$5\"";

bool WriteText(const fs::path& path, const std::string& text) {
    // The rename swaps the finished file in as one step, so a reader finds the old text or the
    // new, never half of it.
    const fs::path temp = path.string() + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    return !ec;
}

}  // namespace

UserTimerNotifications::UserTimerNotifications(Options options) : options_(std::move(options)) {
    if (!IsUnitNameSafe(options_.unitPrefix)) throw std::invalid_argument("unit prefix must be a plain unit-name part");
    if (options_.unitDir.empty()) options_.unitDir = Paths::XdgDir("XDG_CONFIG_HOME", ".config") / "systemd/user";
}

UserTimerNotifications::~UserTimerNotifications() { Finish(); }

void UserTimerNotifications::Poll() {
    EnablePending();
    commands_.Poll();
}

void UserTimerNotifications::Finish() {
    // Reminders scheduled since the last Poll are still only files; without this they would not be
    // enabled before the program ends.
    EnablePending();
    commands_.Finish();
}

// No time zone is written, so systemd reads the time as local; the seconds are fixed at 00.
std::string UserTimerNotifications::CalendarText(const LocalDateTime& t) {
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:00", t.year, t.month, t.day, t.hour, t.minute);
    return text;
}

// Only 3 gives "normal": 4 and above are critical, 2 and below low.
const char* UserTimerNotifications::UrgencyOf(int importance) {
    if (importance >= 4) return "critical";
    if (importance <= 2) return "low";
    return "normal";
}

// Doubling $ also protects the delivery script: its $1 is written as $$1, so systemd leaves it for
// sh to expand. The text 5% "off" becomes "5%% \"off\"".
std::string UserTimerNotifications::UnitArgument(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '%') out += '%';  // %% is a literal percent sign
        if (c == '$') out += '$';  // $$ is a literal dollar sign
        out += c == '\n' || c == '\r' ? ' ' : c;
    }
    return out + "\"";
}

void UserTimerNotifications::Run(std::vector<std::string> argv, ProcessQueue::Completion then) {
    if (!available_) return;
    const std::string program = argv.front();
    commands_.Enqueue(std::move(argv), [this, program, then](const ChildProcess::Status& status, const std::string& error) {
        // Runs before the failure check, so the deletions in CancelAll's completion happen even
        // when systemctl failed.
        if (then) then(status, error);
        if (status.Succeeded() || !available_) return;
        available_ = false;
        commands_.Clear();
        pending_.clear();
        // Units nobody will load would only wait for a later start to clean them up.
        std::error_code ec;
        for (const auto& unit : written_) {
            fs::remove(options_.unitDir / (unit + ".timer"), ec);
            fs::remove(options_.unitDir / (unit + ".service"), ec);
        }
        written_.clear();
        const std::string why = !error.empty()  ? error
                                : status.signal ? "ended by signal " + std::to_string(status.signal)
                                                : "exit code " + std::to_string(status.exitCode);
        Log().Info("No user service manager answers (" + program + ": " + why + "); reminders are off for this run");
    });
}

void UserTimerNotifications::RegisterChannel(const Channel& channel) { channels_[channel.id] = channel; }

// Reads the folder rather than written_, so timers from earlier runs are found too; a missing
// folder gives an empty list.
std::vector<std::string> UserTimerNotifications::ExistingTimers() const {
    std::vector<std::string> timers;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(options_.unitDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(options_.unitPrefix, 0) == 0 && entry.path().extension() == ".timer") timers.push_back(name);
    }
    std::sort(timers.begin(), timers.end());
    return timers;
}

void UserTimerNotifications::CancelAll() {
    pending_.clear();
    const std::vector<std::string> timers = ExistingTimers();
    const fs::path dir = options_.unitDir;
    // Stops what of ours is loaded (transient timers of earlier versions too), then removes the
    // files and their enablement links: gone even when systemctl fails, so nothing fires again.
    Run({options_.systemctl, "--user", "--quiet", "stop", options_.unitPrefix + "*.timer"},
        [dir, timers](const ChildProcess::Status&, const std::string&) {
            std::error_code ec;
            for (const auto& timer : timers) {
                fs::remove(dir / "timers.target.wants" / timer, ec);
                fs::remove(dir / timer, ec);
                // Cuts the six characters of ".timer": x-7.timer leads to x-7.service.
                fs::remove(dir / (timer.substr(0, timer.size() - 6) + ".service"), ec);
            }
        });
    // Queued behind the stop, whose completion deletes the files the manager has to forget.
    if (!timers.empty()) Run({options_.systemctl, "--user", "daemon-reload"});
}

// An unknown channel throws even when reminders are off, while a known one then returns quietly.
// The same id gives the same unit name, so scheduling it again replaces both files.
void UserTimerNotifications::Schedule(const Notification& n) {
    const auto channel = channels_.find(n.channelId);
    if (channel == channels_.end()) throw std::invalid_argument("unknown notification channel " + n.channelId);
    if (!available_) return;
    const std::string unit = options_.unitPrefix + std::to_string(n.id);
    const Channel& c = channel->second;
    std::error_code ec;
    fs::create_directories(options_.unitDir, ec);
    std::string service = "[Unit]\nDescription=" + c.description + "\n";
    if (!options_.launch.empty()) service += "ConditionPathExists=" + options_.launch + "\n";
    service += "\n[Service]\nExecStart=" + UnitArgument(options_.shell) + " -c " + UnitArgument(DELIVER_SCRIPT) + " sh";
    // The order must match $1 to $7 in DELIVER_SCRIPT; the sh before it fills $0. An empty appId
    // or launch is still passed as "", which keeps the title at $6 and the text at $7.
    for (const std::string& a :
         {options_.notifySend, c.name, std::string(UrgencyOf(c.importance)), options_.appId, options_.launch, n.title, n.text})
        service += " " + UnitArgument(a);
    service += "\n";
    const std::string timer = "[Unit]\nDescription=" + c.description + "\n\n[Timer]\nOnCalendar=" + CalendarText(n.fireTime) +
                              "\nPersistent=true\nAccuracySec=1min\n\n[Install]\nWantedBy=timers.target\n";
    // The service goes first: if it cannot be written, no new timer is written to point at it.
    if (!WriteText(options_.unitDir / (unit + ".service"), service) || !WriteText(options_.unitDir / (unit + ".timer"), timer)) {
        Log().Info("cannot write the reminder units in " + options_.unitDir.string() + "; reminders are off for this run");
        available_ = false;
        return;
    }
    pending_.push_back(unit + ".timer");
    written_.push_back(unit);
}

void UserTimerNotifications::EnablePending() {
    if (pending_.empty()) return;
    std::vector<std::string> enable{options_.systemctl, "--user", "--quiet", "enable", "--now"};
    enable.insert(enable.end(), pending_.begin(), pending_.end());
    pending_.clear();
    // The reload comes before the enable so that the manager knows the new files by then. Three
    // pending reminders cost two commands, not six.
    Run({options_.systemctl, "--user", "daemon-reload"});
    Run(std::move(enable));
}

}  // namespace zq
