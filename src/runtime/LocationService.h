#pragma once
// The device's position: GeoClue2 over D-Bus when the service answers, else a fixed position
// from a setting ("lat,lon"), else nothing. Polled once per frame from the main thread; GeoClue's
// answers arrive through the default GLib main context, iterated without blocking in Status().
#include <memory>
#include <optional>
#include <string>

namespace zq {

class LocationService {
public:
    enum class Status { Stopped, Initializing, Running, Failed };

    virtual ~LocationService() = default;

    // Whether the user lets the program use a position at all.
    virtual bool IsEnabledByUser() const = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual Status GetStatus() = 0;
    // The last reported position, valid while Running.
    virtual double Latitude() const = 0;
    virtual double Longitude() const = 0;

    // `desktopId`: the name GeoClue knows the program by. `fallback`: "lat,lon" in degrees,
    // "off" to refuse any position, empty for none. `useGeoClue` false skips the D-Bus service
    // (tests).
    static std::unique_ptr<LocationService> Open(const std::string& desktopId, const std::string& fallback,
                                                 bool useGeoClue = true);
    // Parses "lat,lon" (degrees, -90..90 and -180..180); nothing for anything else.
    static std::optional<std::pair<double, double>> ParseLatLon(const std::string& text);
};

}  // namespace zq
