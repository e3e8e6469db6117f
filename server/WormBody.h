#pragma once
// A worm's size and control points, following the same weight-to-size and body rules as the
// client, so that the points the server sends are the points the client would compute.

#include <array>
#include <cstdint>

namespace zq::server {

struct Point {
    float x = 0, y = 0;
};

class WormBody {
public:
    static constexpr int MAX_CONTROL_POINTS = 200;
    static constexpr float DEFAULT_WEIGHT_MAX = 4000.0f;
    static constexpr float DEFAULT_WEIGHT_SIGMA = 7000.0f;

    WormBody(float weightMax = DEFAULT_WEIGHT_MAX, float weightSigma = DEFAULT_WEIGHT_SIGMA)
        : weightMax_(weightMax), weightSigma_(weightSigma) {}

    // Places every point at (x, y), sized for `weight`.
    void Reset(float x, float y, float weight);
    // Segment radius and point count from the weight; new points copy the old last point.
    void SetWeight(float weight);
    // Moves the head to (x, y) and pulls every body point towards its predecessor.
    void Step(float x, float y);

    static float RadiusForWeight(float weight, float weightMax = DEFAULT_WEIGHT_MAX, float weightSigma = DEFAULT_WEIGHT_SIGMA);
    static int PointsForWeight(float weight, float weightMax = DEFAULT_WEIGHT_MAX, float weightSigma = DEFAULT_WEIGHT_SIGMA);

    float Weight() const { return weight_; }
    float Radius() const { return radius_; }
    int PointsCount() const { return pointsCount_; }
    const Point& Head() const { return points_[0]; }
    const Point& At(int i) const { return points_[static_cast<std::size_t>(i)]; }
    const std::array<Point, MAX_CONTROL_POINTS>& Points() const { return points_; }

private:
    static void Size(float weight, float weightMax, float weightSigma, float& radius, int& count);

    float weightMax_;
    float weightSigma_;
    float weight_ = 0;
    float radius_ = 0;
    int pointsCount_ = 0;
    std::array<Point, MAX_CONTROL_POINTS> points_{};
};

}  // namespace zq::server
