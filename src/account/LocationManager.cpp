/*
 * Fetches a position from the location service in short bursts, so that the service does not run
 * all the time. A repeating watchdog starts the service when the user allows it and the last fix
 * is old enough; a per-frame step polls the status, stores the fix and stops the service again.
 * Both share the time of the last success and `settled_`, which turns true once there is an
 * outcome or no point in waiting longer, and is not cleared here.
 */
#include "account/LocationManager.h"

#include <cstdio>

#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("LocationManager");
}

LocationManager::LocationManager(Scheduler& scheduler, FrameLoop& loop, LocationService& service)
    : scheduler_(scheduler), service_(service) {
    LOG.Debug("Location: Awake");
    startTimeSec_ = scheduler_.Clock().TimeSec();
    watchdog_ = scheduler_.Post([this] { Watchdog(); }, 0.0f, ONE_MINUTE_SEC);
    step_ = loop.Add(FrameStage::Update, [this] { Update(); });
}

LocationManager::~LocationManager() {
    // The repeating task captures `this`, so it must not outlive the object.
    scheduler_.Stop(watchdog_);
    service_.Stop();
}

void LocationManager::Watchdog() {
    LOG.Debug("Location: Watchdog awake");
    if (service_.IsEnabledByUser() && scheduler_.Clock().TimeSec() - lastSuccessTimeSec_ > SIX_HOURS_SEC) {
        LOG.Debug("Location: Start");
        service_.Start();
    } else {
        LOG.Debug("Location: Not enabled by user");
        // This branch also runs while a recent fix makes a new start unnecessary, so the
        // permission is tested again: only a refusal settles the matter here.
        if (!service_.IsEnabledByUser()) settled_ = true;
    }
}

void LocationManager::Update() {
    using Status = LocationService::Status;
    const Status status = service_.GetStatus();
    if (status == Status::Running) {
        if (lastStatus_ != Status::Running) LOG.Debug("Location: status is RUNNING");
        // The coordinates are read before Stop is called below, while the service still reports
        // Running.
        geoLocation_ = GeoLocation{static_cast<float>(service_.Latitude()), static_cast<float>(service_.Longitude())};
        lastSuccessTimeSec_ = scheduler_.Clock().TimeSec();
        // Rounded to a kilometre or so: the log does not need the exact position.
        char text[64];
        std::snprintf(text, sizeof text, "%.2f x %.2f", geoLocation_->latitude, geoLocation_->longitude);
        LOG.Debug(std::string("Location: value: ") + text);
        LOG.Debug("Location: Stop");
        service_.Stop();
        settled_ = true;
    } else if (status != lastStatus_) {
        LOG.Debug(status == Status::Stopped        ? "Location: status is STOPPED"
                  : status == Status::Initializing ? "Location: status is INITIALIZING"
                                                   : "Location: status is FAILED");
    }
    // The timeout counts from construction, not from the latest start, so a service that stays in
    // Initializing cannot keep the outcome open for ever.
    if (status == Status::Failed || scheduler_.Clock().TimeSec() - startTimeSec_ > SETTLE_TIMEOUT_SEC) settled_ = true;
    // The service was stopped in this frame after a fix; the next frame reads it as stopped.
    lastStatus_ = status;
}

}  // namespace zq
