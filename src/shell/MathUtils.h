#pragma once
// Stateless numeric helpers shared by the world model, the controls and the views.
// Arithmetic is 32-bit float throughout, as the world model expects.
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "runtime/Vector2.h"

namespace zq {

class MathUtils {
public:
    static constexpr float PIf = std::bit_cast<float>(std::uint32_t{0x40490FDB});
    static constexpr float PI2f = std::bit_cast<float>(std::uint32_t{0x40C90FDB});

    // The client's one shared generator; seeded from the clock and the OS at start-up.
    // Reseed it (Seed) for a reproducible run.
    static std::mt19937_64& RANDOM();
    static void Seed(std::uint64_t seed) { RANDOM().seed(seed); }

    // Closes the fraction approachRatio of the gap every approachTimeSec, whatever the frame rate.
    static float LinearApproach(float current, float target, float deltaTimeSec, float approachRatio,
                                float approachTimeSec) {
        return (current - target) * std::pow(1.0f - approachRatio, deltaTimeSec / approachTimeSec) + target;
    }
    static float Lerp(float a, float b, float t) { return (b - a) * t + a; }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
    static float ToAngle(Vector2 v) { return std::atan2(v.y, v.x); }
    // Into [0, 2pi]; 2pi itself only through rounding of tiny negative angles.
    static float NormDir(float dir) {
        const float r = std::fmod(dir, PI2f);
        return dir >= 0.0f ? r : PI2f + r;
    }
    // val clamped to [min, max]; the middle of the range for NaN and infinities.
    static float MinMax(float val, float min, float max) {
        if (!std::isfinite(val)) return (min + max) / 2.0f;
        if (val < min) return min;
        if (val > max) return max;
        return val;
    }
    static Vector2 MinLengthApprox(Vector2 v, float length) {
        const float len = FastHypot(v);
        if (len > length && len > 0.0f) return v * (length / len);
        return v;
    }
    static Vector2 AddLengthApprox(Vector2 v, float append) {
        const float len = FastHypot(v);
        if (len > 0.0f) return v * ((len + append) / len);
        return v;
    }
    // No check for a zero vector: callers pass non-degenerate directions.
    static Vector2 Vec2Resize(Vector2 v, float magnitude) { return v * magnitude / FastHypot(v); }
    static float DotProduct(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float SelfDotProduct(Vector2 v) { return v.x * v.x + v.y * v.y; }
    static float FastHypot(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
    static float FastHypot(float a, float b) { return std::sqrt(a * a + b * b); }

    // Next double of RANDOM as a float in [0, 1).
    static float Random();
    static float Random(float bound) { return Random() * bound; }
    static float Random(float from, float to) { return (to - from) * Random() + from; }
    // Integer in [0, n) from RANDOM; 0 when n <= 0.
    static int RandomInt(int n);
    // Uniform in the disc.
    static Vector2 RandomPolar(Vector2 center, float radius) {
        const float angle = Random(PI2f);
        const float u = Random();
        const float r = std::sqrt(u) * radius;
        return center + Vector2(std::cos(angle), std::sin(angle)) * r;
    }
    // Uniform in the ring between the two radii.
    static Vector2 RandomPolar(Vector2 center, float radiusInner, float radiusOuter) {
        const float angle = Random(PI2f);
        const float u = Random();
        const float r = std::sqrt(radiusInner * radiusInner + (radiusOuter * radiusOuter - radiusInner * radiusInner) * u);
        return center + Vector2(std::cos(angle), std::sin(angle)) * r;
    }
    // A random element, or T{} for an empty collection.
    template <class C>
    static auto RandomValue(const C& collection) -> std::decay_t<decltype(*std::begin(collection))> {
        const auto count = static_cast<int>(std::size(collection));
        if (count == 0) return {};
        return *std::next(std::begin(collection), RandomInt(count));
    }
    // Fisher-Yates from the back, in place; returns the same list.
    template <class T>
    static std::vector<T>& Shuffle(std::vector<T>& list) {
        for (int n = static_cast<int>(list.size()); n > 1; --n) {
            const int k = RandomInt(n);
            std::swap(list[static_cast<std::size_t>(k)], list[static_cast<std::size_t>(n - 1)]);
        }
        return list;
    }
    // The first `count` elements of a shuffled copy.
    template <class C>
    static auto RandomValueSet(const C& collection, int count) {
        std::vector<std::decay_t<decltype(*std::begin(collection))>> copy(std::begin(collection), std::end(collection));
        Shuffle(copy);
        if (count < 0) count = 0;
        if (static_cast<std::size_t>(count) < copy.size()) copy.resize(static_cast<std::size_t>(count));
        return copy;
    }
};

}  // namespace zq
