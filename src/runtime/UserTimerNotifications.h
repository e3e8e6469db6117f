#pragma once
// Local notifications on a Linux desktop that arrive while the program is not running: each is
// a transient timer of the user's service manager,
//   systemd-run --user --unit=<prefix><id> --on-calendar="2026-12-25 19:40:00" ...
//       notify-send --app-name=<channel name> --urgency=normal -- <title> <text>
// and cancelling stops every "<prefix>*.timer" with systemctl --user. Programs are started
// with posix_spawnp, one after another, never through a shell; titles and texts are single
// arguments. When the service manager does not answer (no user session, a container), the
// first failure is logged once and the rest of the run schedules nothing.
#include <map>
#include <string>

#include "runtime/LocalNotifications.h"
#include "runtime/ProcessQueue.h"

namespace zq {

class UserTimerNotifications final : public LocalNotifications {
public:
    struct Options {
        std::string unitPrefix;  // e.g. "myapp-reminder-"; letters, digits, '-', '_' and '.'
        std::string systemdRun = "systemd-run";
        std::string systemctl = "systemctl";
        std::string notifySend = "notify-send";
    };

    explicit UserTimerNotifications(Options options);
    ~UserTimerNotifications() override;

    void RegisterChannel(const Channel& channel) override;
    void CancelAll() override;
    void Schedule(const Notification& notification) override;

    // Starts the next queued command when the previous one ended; call from a frame hook.
    void Poll() { commands_.Poll(); }
    // Runs the queued commands to the end (bounded); the destructor does this too.
    void Finish() { commands_.Finish(); }
    bool IsAvailable() const { return available_; }

    static std::string CalendarText(const LocalDateTime& t);  // "2026-12-25 19:40:00"
    static const char* UrgencyOf(int importance);             // "low", "normal", "critical"

private:
    void Run(std::vector<std::string> argv);

    Options options_;
    std::map<std::string, Channel> channels_;
    ProcessQueue commands_;
    bool available_ = true;
};

}  // namespace zq
