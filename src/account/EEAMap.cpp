/*
 * Decides whether a coordinate lies in the consent region by counting the polygon edges that a ray
 * toward greater longitude crosses; an odd count means inside.
 */
#include "account/EEAMap.h"

namespace zq {

const std::array<std::pair<float, float>, 54> EEAMap::EEAPolygonPointsArray{{
    {-28.06744f, 64.95936f}, {-10.59082f, 72.91964f}, {14.11773f, 81.39558f},  {36.51855f, 81.51827f},  {32.82715f, 71.01696f},
    {31.64063f, 69.41897f},  {29.41419f, 68.43628f},  {30.64379f, 67.47302f},  {29.88281f, 66.76592f},  {30.73975f, 65.50385f},
    {30.73975f, 64.47279f},  {31.48682f, 63.49957f},  {32.18994f, 62.83509f},  {28.47726f, 60.25122f},  {28.76221f, 59.26588f},
    {28.03711f, 58.60833f},  {28.38867f, 57.53942f},  {28.83955f, 56.2377f},   {31.24512f, 55.87531f},  {31.61865f, 55.34164f},
    {31.92627f, 54.3037f},   {33.50497f, 53.26758f},  {32.73926f, 52.85586f},  {32.23389f, 52.4694f},   {34.05762f, 52.44262f},
    {34.98047f, 51.79503f},  {35.99121f, 50.88917f},  {36.67236f, 50.38751f},  {37.74902f, 50.51343f},  {40.78125f, 49.62495f},
    {40.47363f, 47.70976f},  {38.62799f, 46.92028f},  {37.53193f, 46.55915f},  {36.72182f, 44.46428f},  {39.68218f, 43.19733f},
    {40.1521f, 43.74422f},   {43.52783f, 43.03678f},  {45.30762f, 42.73087f},  {46.99951f, 41.98399f},  {47.26318f, 40.73061f},
    {44.20009f, 40.86309f},  {45.35156f, 39.57182f},  {45.43945f, 36.73888f},  {35.64789f, 35.26481f},  {33.13477f, 33.65121f},
    {21.47977f, 33.92486f},  {12.16268f, 34.32477f},  {11.82301f, 37.34239f},  {6.09112f, 38.28597f},   {-1.96037f, 35.62069f},
    {-4.82156f, 35.60443f},  {-7.6498f, 35.26589f},   {-16.45237f, 37.44851f}, {-28.06744f, 64.95936f},
}};

// Latitude comes first here but second in the table, so x below is longitude and y latitude. A NaN
// in either argument fails the comparisons and gives false.
bool EEAMap::IsInEEA(float testLat, float testLon) {
    bool inside = false;
    // The first pass pairs the last vertex with its duplicate, the first; that edge has no height
    // and never toggles.
    std::size_t j = EEAPolygonPointsArray.size() - 1;
    for (std::size_t i = 0; i < EEAPolygonPointsArray.size(); ++i) {
        const float xi = EEAPolygonPointsArray[i].first, yi = EEAPolygonPointsArray[i].second;
        const float xj = EEAPolygonPointsArray[j].first, yj = EEAPolygonPointsArray[j].second;
        // The latitude test rules out yi == yj before the division and counts a vertex level with
        // the point on one side only. For latitude 50, longitude 10, the one crossing to the east
        // lies near longitude 39.5, so the result is true.
        if ((testLat < yj) != (testLat < yi) && testLon < xi + (xj - xi) * (testLat - yi) / (yj - yi)) inside = !inside;
        j = i;
    }
    return inside;
}

}  // namespace zq
