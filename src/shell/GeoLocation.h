#pragma once
// A position in degrees, north and east positive.
namespace zq {

struct GeoLocation {
    float latitude = 0.0f;
    float longitude = 0.0f;
    bool operator==(const GeoLocation&) const = default;
};

}  // namespace zq
