#pragma once
// The consent region (the European Economic Area and its neighbourhood) as one polygon, and the
// even-odd point test against it.
#include <array>
#include <utility>

namespace zq {

class EEAMap {
public:
    // (longitude, latitude) in degrees; the last vertex repeats the first.
    static const std::array<std::pair<float, float>, 54> EEAPolygonPointsArray;

    static bool IsInEEA(float latitude, float longitude);
};

}  // namespace zq
