/*
 * Builds the device services the options ask for, binds the analytics pair to AnalyticsBridge and
 * takes everything down again in the destructor. Without a collector address the mobile service is
 * bound as null.
 */
#include "services/DeviceServices.h"

#include "services/AnalyticsBridge.h"
#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("DeviceServices");
}

DeviceServices::DeviceServices(Scheduler& scheduler, Options options)
    : scheduler_(scheduler), builtIn_(options.stateDir / JsonLinesAnalytics::FILE_NAME) {
    if (!options.analyticsUrl.empty())
        collector_ = std::make_unique<CollectorAnalytics>(scheduler, options.analyticsUrl, HttpClient(options.http));
    AnalyticsBridge::Bind({&builtIn_, collector_.get()});
    if (options.reminders) {
        notifications_ = std::make_unique<UserTimerNotifications>(options.timerCommands);
        // The task holds a raw pointer into notifications_, so the destructor stops it before that
        // member is destroyed.
        poller_ = scheduler_.Post([n = notifications_.get()] { n->Poll(); }, 0.1f, 0.1f);
    } else if (options.removeReminders) {
        // A local object is enough here: Finish is called before it goes out of scope, and nothing
        // is left to poll.
        UserTimerNotifications removal(options.timerCommands);
        removal.CancelAll();
        removal.Finish();
        LOG.Info("Come-back reminders are off; the ones scheduled before are removed");
    } else {
        LOG.Info("Come-back reminders are off for this run");
    }
}

DeviceServices::~DeviceServices() {
    // A normal exit: the events of the last seconds still go out (a second at most).
    if (collector_) collector_->FlushAtExit();
    AnalyticsBridge::Unbind();
    scheduler_.Stop(poller_);
}

}  // namespace zq
