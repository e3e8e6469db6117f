/*
 * Supplies one coarse position, from GeoClue or from a fixed setting. Open sorts the setting into
 * off, a parsed position or none; Start then asks GeoClue asynchronously or applies the fallback
 * at once. GeoClue's reply is delivered only while the default GLib context is iterated, so a
 * caller has to keep polling GetStatus for OnReady to run and move the status on. The state has no
 * locks and relies on all of this happening on one thread.
 */
#include "runtime/LocationService.h"

#include <geoclue.h>

#include <cmath>
#include <cstdlib>

#include "runtime/Log.h"

namespace zq {

namespace {

const std::shared_ptr<LogChannel>& LOG() {
    static const auto CHANNEL = LogChannel::Get("LocationService");
    return CHANNEL;
}

class DesktopLocationService final : public LocationService {
public:
    DesktopLocationService(std::string desktopId, std::optional<std::pair<double, double>> fixed, bool disabled, bool useGeoClue)
        : desktopId_(std::move(desktopId)), fixed_(fixed), disabled_(disabled), useGeoClue_(useGeoClue) {}
    // A pending request holds a raw pointer to this object, so it is cancelled and drained before
    // the object goes.
    ~DesktopLocationService() override { Cancel(); }

    bool IsEnabledByUser() const override { return !disabled_; }

    void Start() override {
        // Does nothing while a request is pending or a position is known. After Stop, a new Start
        // asks again.
        if (disabled_ || status_ == Status::Initializing || status_ == Status::Running) return;
        if (!useGeoClue_ || geoClueFailed_) {
            UseFallback();
            return;
        }
        status_ = Status::Initializing;
        cancellable_ = g_cancellable_new();
        // One coarse fix is all the game needs.
        gclue_simple_new(desktopId_.c_str(), GCLUE_ACCURACY_LEVEL_CITY, cancellable_, &DesktopLocationService::OnReady, this);
    }

    void Stop() override {
        // Cancel comes first because it can run OnReady, which may change the status. Failed is
        // left standing.
        Cancel();
        if (status_ != Status::Failed) status_ = Status::Stopped;
    }

    Status GetStatus() override {
        // At most eight events are handled per call, so a busy context cannot hold up the frame.
        if (status_ == Status::Initializing) {
            // Let GeoClue's D-Bus replies arrive; never blocks.
            for (int i = 0; i < 8 && g_main_context_iteration(nullptr, FALSE); ++i) {}
        }
        return status_;
    }

    double Latitude() const override { return latitude_; }
    double Longitude() const override { return longitude_; }

private:
    static void OnReady(GObject*, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        GClueSimple* simple = gclue_simple_new_finish(result, &error);
        if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            g_error_free(error);  // `self` may be gone
            return;
        }
        auto* service = static_cast<DesktopLocationService*>(self);
        if (!simple) {
            // Most desktops run without GeoClue: no fault of the player's. Said once: it is not
            // asked again after this.
            LOG()->Info(std::string("GeoClue does not answer (") + (error ? error->message : "unknown") +
                        "); using the location setting");
            if (error) g_error_free(error);
            service->geoClueFailed_ = true;
            service->UseFallback();
            return;
        }
        // The location belongs to `simple`, so its values are read before the unref below.
        GClueLocation* location = gclue_simple_get_location(simple);
        if (location) {
            service->latitude_ = gclue_location_get_latitude(location);
            service->longitude_ = gclue_location_get_longitude(location);
            service->status_ = Status::Running;
        } else {
            service->UseFallback();
        }
        g_object_unref(simple);
    }

    // A fixed position goes straight to Running, so callers need not know which source it came
    // from.
    void UseFallback() {
        if (fixed_) {
            latitude_ = fixed_->first;
            longitude_ = fixed_->second;
            status_ = Status::Running;
        } else {
            status_ = Status::Failed;
        }
    }

    void Cancel() {
        if (cancellable_) {
            g_cancellable_cancel(cancellable_);
            g_object_unref(cancellable_);
            cancellable_ = nullptr;
            // Deliver the cancellation now, while this object still exists.
            while (g_main_context_iteration(nullptr, FALSE)) {}
        }
    }

    std::string desktopId_;
    std::optional<std::pair<double, double>> fixed_;
    bool disabled_;
    bool useGeoClue_;
    bool geoClueFailed_ = false;
    Status status_ = Status::Stopped;
    GCancellable* cancellable_ = nullptr;
    double latitude_ = 0;
    double longitude_ = 0;
};

}  // namespace

// Exactly one comma is accepted. "52.5, 13.4" splits into "52.5" and " 13.4"; strtod skips the
// leading space, giving 52.5 and 13.4. "1,2,3" is refused.
std::optional<std::pair<double, double>> LocationService::ParseLatLon(const std::string& text) {
    const auto comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return std::nullopt;
    auto number = [](const std::string& s) -> std::optional<double> {
        // strtod reads an empty text as 0 and stops at its terminator, so without this "12," would
        // pass as 12 and 0.
        if (s.empty()) return std::nullopt;
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        while (end && (*end == ' ')) ++end;
        // Trailing text, as in "5N", is refused. strtod also reads "nan", which has to be stopped
        // here because it fails none of the range comparisons below.
        if (!end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
        return v;
    };
    auto lat = number(text.substr(0, comma));
    auto lon = number(text.substr(comma + 1));
    if (!lat || !lon || *lat < -90 || *lat > 90 || *lon < -180 || *lon > 180) return std::nullopt;
    return std::pair{*lat, *lon};
}

std::unique_ptr<LocationService> LocationService::Open(const std::string& desktopId, const std::string& fallback,
                                                       bool useGeoClue) {
    const bool disabled = fallback == "off";
    auto fixed = disabled || fallback.empty() ? std::nullopt : ParseLatLon(fallback);
    // A malformed setting only warns, since GeoClue can still answer; without GeoClue, Start then
    // ends in Failed.
    if (!disabled && !fallback.empty() && !fixed) LOG()->Warn("The location setting is not \"lat,lon\"; ignored");
    return std::make_unique<DesktopLocationService>(desktopId, fixed, disabled, useGeoClue);
}

}  // namespace zq
