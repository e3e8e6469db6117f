/*
 * Models a worm as a chain of points behind its head, with radius and point count derived from its
 * weight. Reset must come before the first Step: until then both are zero and only the head would
 * move. After that SetWeight resizes the chain and Step drags it along.
 */
#include "server/WormBody.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zq::server {

void WormBody::Size(float w, float weightMax, float weightSigma, float& outRadius, int& outCount) {
    // Above weightMax growth flattens without a jump; with the defaults the weight used here never
    // passes about 14,996.
    if (w > weightMax) w = weightMax + weightSigma * std::atan((w - weightMax) / weightSigma);
    const float exponent = std::bit_cast<float>(0x3F3504F3u);  // 1 / sqrt(2)
    float b = std::pow(5.0f * w, exponent);
    float s = std::sqrt(4.0f * b + 25.0f);
    outRadius = (0.9f * s + 5.0f) * 0.025f;
    float n = (s - 5.0f) * 5.0f + 1.0f;
    // At weight 0, s is 5 and n is 1, raised here to 3.
    n = std::clamp(n, 3.0f, static_cast<float>(MAX_CONTROL_POINTS));
    outCount = static_cast<int>(n);
}

float WormBody::RadiusForWeight(float w, float weightMax, float weightSigma) {
    float r;
    int n;
    Size(w, weightMax, weightSigma, r, n);
    return r;
}

int WormBody::PointsForWeight(float w, float weightMax, float weightSigma) {
    float r;
    int n;
    Size(w, weightMax, weightSigma, r, n);
    return n;
}

void WormBody::Reset(float x, float y, float w) {
    // A zero count makes SetWeight skip its copying; the loop below fills the whole array.
    pointsCount_ = 0;
    SetWeight(w);
    for (auto& p : points_) p = {x, y};
}

void WormBody::SetWeight(float w) {
    int oldCount = pointsCount_;
    weight_ = w;
    Size(w, weightMax_, weightSigma_, radius_, pointsCount_);
    if (oldCount > 0 && oldCount < pointsCount_) {
        // Growing from 10 to 12 points puts points 10 and 11 on point 9, over anything left from a
        // longer body.
        Point last = points_[static_cast<std::size_t>(oldCount - 1)];
        for (int i = oldCount; i < pointsCount_; ++i) points_[static_cast<std::size_t>(i)] = last;
    }
}

void WormBody::Step(float x, float y) {
    float dx = x - points_[0].x, dy = y - points_[0].y;
    float len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0) return;
    Point p = points_[0];
    points_[0] = {x, y};
    // The weights k, k and c add up to 1. A step as long as the radius gives k = 0.5 and c = 0:
    // each point lands midway between its own and its predecessor's old places. Hence p carries
    // the old predecessor, while `prev` has already moved.
    float k = radius_ / (len + radius_);
    float c = 1.0f - 2.0f * k;
    for (int i = 1; i < pointsCount_; ++i) {
        auto& cur = points_[static_cast<std::size_t>(i)];
        const auto& prev = points_[static_cast<std::size_t>(i - 1)];
        Point q = cur;
        cur = {k * (p.x + q.x) + c * prev.x, k * (p.y + q.y) + c * prev.y};
        p = q;
    }
}

}  // namespace zq::server
