#pragma once
// Local notifications on a Linux desktop that arrive while the program is not running, and
// after a logout or reboot: each is a persistent timer of the user's service manager, two unit
// files in the user's unit folder (~/.config/systemd/user):
//   <prefix><id>.timer    OnCalendar=2026-12-25 19:40:00, Persistent=true (a missed one fires
//                         at the next login), enabled into timers.target
//   <prefix><id>.service  notify-send with the app's icon and desktop id; its default action
//                         starts the program. It runs only while the program is installed.
// Scheduling writes the files and then asks systemctl --user to reload and enable them, one
// command after another, never through a shell of ours; titles and texts are single arguments
// (the service's own /bin/sh gets them as positional parameters, never as script text).
// Cancelling disables and deletes every "<prefix>*" unit (and stops transient timers of earlier
// versions). When the service manager does not answer (no user session, a container), the
// first failure is logged once and the rest of the run schedules nothing.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/LocalNotifications.h"
#include "runtime/ProcessQueue.h"

namespace zq {

class UserTimerNotifications final : public LocalNotifications {
public:
    struct Options {
        std::string unitPrefix;  // e.g. "myapp-reminder-"; letters, digits, '-', '_' and '.'
        std::filesystem::path unitDir = {};  // the user's unit folder; empty: $XDG_CONFIG_HOME/systemd/user
        std::string systemctl = "systemctl";
        std::string notifySend = "notify-send";
        std::string appId = {};   // icon name and desktop entry of the notifications; empty: none
        std::string launch = {};  // absolute path of the program the default action starts; empty: none
        std::string shell = "/bin/sh";
    };

    explicit UserTimerNotifications(Options options);
    ~UserTimerNotifications() override;

    void RegisterChannel(const Channel& channel) override;
    void CancelAll() override;
    void Schedule(const Notification& notification) override;

    // Starts the next queued command when the previous one ended; call from a frame hook.
    void Poll();
    // Runs the queued commands to the end (bounded); the destructor does this too.
    void Finish();
    bool IsAvailable() const { return available_; }
    const std::filesystem::path& UnitDir() const { return options_.unitDir; }

    static std::string CalendarText(const LocalDateTime& t);  // "2026-12-25 19:40:00"
    static const char* UrgencyOf(int importance);             // "low", "normal", "critical"
    // One argument of an ExecStart= line: quoted, with systemd's specifiers and variables kept
    // literal and a line break turned into a space.
    static std::string UnitArgument(const std::string& text);

private:
    void Run(std::vector<std::string> argv, ProcessQueue::Completion then = {});
    void EnablePending();
    std::vector<std::string> ExistingTimers() const;

    Options options_;
    std::map<std::string, Channel> channels_;
    std::vector<std::string> pending_;  // timers written but not enabled yet
    std::vector<std::string> written_;  // units written this run, removed again if nothing answers
    ProcessQueue commands_;
    bool available_ = true;
};

}  // namespace zq
