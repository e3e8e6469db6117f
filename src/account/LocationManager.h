#pragma once
// Keeps the device's last position: a watchdog every minute starts the location service when
// the user allows it and the last fix is older than six hours; the per-frame step takes one fix
// and stops the service at once.
#include <optional>

#include "runtime/FrameLoop.h"
#include "runtime/LocationService.h"
#include "shell/GeoLocation.h"
#include "shell/Scheduler.h"

namespace zq {

class LocationManager {
public:
    static constexpr float ONE_MINUTE_SEC = 60.0f;
    static constexpr float SIX_HOURS_SEC = 21600.0f;
    // How long a start waits for the first answer before the position counts as unknown.
    static constexpr float SETTLE_TIMEOUT_SEC = 10.0f;

    // Registers its per-frame step on `loop`; `service` must outlive this.
    LocationManager(Scheduler& scheduler, FrameLoop& loop, LocationService& service);
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    std::optional<GeoLocation> GetLocation() const { return geoLocation_; }
    // The first answer is in: a position, or the service failed, is off, or kept silent past
    // SETTLE_TIMEOUT_SEC. Decisions that depend on the region wait for this.
    bool IsSettled() const { return settled_; }
    // The per-frame step (also run by the loop registration).
    void Update();

private:
    void Watchdog();

    Scheduler& scheduler_;
    LocationService& service_;
    std::optional<GeoLocation> geoLocation_;
    LocationService::Status lastStatus_ = LocationService::Status::Stopped;
    float lastSuccessTimeSec_ = -864000.0f;
    bool settled_ = false;
    float startTimeSec_ = 0.0f;
    TaskHandle watchdog_;
    FrameLoop::Registration step_;
};

}  // namespace zq
