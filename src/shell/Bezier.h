/*
 * Evaluates a curve or its derivative directly from fixed polynomial weights, with no state. The
 * templates work for a T that can be added, subtracted and scaled by a float, and the overloads at
 * the end forward to them for float and Vector2. The span's length is not checked, so it must hold
 * one element more than the degree.
 */
#pragma once
// Bezier curves of degree 1 to 3 in Bernstein form, and their derivatives in t.
// The control values are the first 2, 3 or 4 elements of the array.
#include <span>

#include "runtime/Vector2.h"

namespace zq {

class Bezier {
public:
    template <class T>
    static T F2(std::span<const T> p, float t) {
        return p[0] * (1.0f - t) + p[1] * t;
    }
    template <class T>
    static T F3(std::span<const T> p, float t) {
        // For values 0, 10, 0 at t = 0.5 the weights are 0.25, 0.5, 0.25 and the result is 5.
        const float u = 1.0f - t;
        return p[0] * (u * u) + p[1] * (2.0f * t * u) + p[2] * (t * t);
    }
    template <class T>
    static T F4(std::span<const T> p, float t) {
        const float u = 1.0f - t;
        return p[0] * (u * u * u) + p[1] * (3.0f * t * u * u) + p[2] * (3.0f * t * t * u) + p[3] * (t * t * t);
    }
    template <class T>
    static T D2(std::span<const T> p, float /*t*/) {
        // A straight line has the same derivative everywhere, so t is unused.
        return p[1] - p[0];
    }
    template <class T>
    static T D3(std::span<const T> p, float t) {
        // The weights sum to zero, so equal points give 0; at t = 0 this is 2 * (p[1] - p[0]).
        return p[0] * (2.0f * (t - 1.0f)) + p[1] * (2.0f * (1.0f - 2.0f * t)) + p[2] * (2.0f * t);
    }
    template <class T>
    static T D4(std::span<const T> p, float t) {
        // At t = 0 this is 3 * (p[1] - p[0]), at t = 1 it is 3 * (p[3] - p[2]).
        return p[0] * (3.0f * (2.0f * t - 1.0f - t * t)) + p[1] * (3.0f * (1.0f - 4.0f * t + 3.0f * t * t)) +
               p[2] * (3.0f * (2.0f * t - 3.0f * t * t)) + p[3] * (3.0f * t * t);
    }

    // Overloads for arrays of floats and of points, without spelling out the span.
    static float F2(std::span<const float> p, float t) { return F2<float>(p, t); }
    // The explicit <float> picks the template; without it the call would choose this overload
    // again and recurse.
    static float F3(std::span<const float> p, float t) { return F3<float>(p, t); }
    static float F4(std::span<const float> p, float t) { return F4<float>(p, t); }
    static float D2(std::span<const float> p, float t) { return D2<float>(p, t); }
    static float D3(std::span<const float> p, float t) { return D3<float>(p, t); }
    static float D4(std::span<const float> p, float t) { return D4<float>(p, t); }
    static Vector2 F2(std::span<const Vector2> p, float t) { return F2<Vector2>(p, t); }
    static Vector2 F3(std::span<const Vector2> p, float t) { return F3<Vector2>(p, t); }
    static Vector2 F4(std::span<const Vector2> p, float t) { return F4<Vector2>(p, t); }
    static Vector2 D2(std::span<const Vector2> p, float t) { return D2<Vector2>(p, t); }
    static Vector2 D3(std::span<const Vector2> p, float t) { return D3<Vector2>(p, t); }
    static Vector2 D4(std::span<const Vector2> p, float t) { return D4<Vector2>(p, t); }
};

}  // namespace zq
