#pragma once
// EaseFloat: the easing curves of the tweener, each a map from progress x in [0, 1] to a factor
// with f(0) = 0 and f(1) = 1. Tweens take a pointer to one of the named curves; null is LINEAR.
#include <cmath>

namespace zq {

class EaseFloat {
public:
    using Function = float (*)(float);

    static const EaseFloat LINEAR;
    static const EaseFloat SQUARE_POWER;
    static const EaseFloat CUBE_POWER;
    static const EaseFloat FOURTH_POWER;
    static const EaseFloat SQUARE_ROOT;
    static const EaseFloat CUBE_ROOT;
    static const EaseFloat FOURTH_ROOT;
    static const EaseFloat COS_IN_OUT;

    constexpr EaseFloat(const char* name_, Function f) : name(name_), function(f) {}
    float operator()(float x) const { return function(x); }
    // `easing` at x, LINEAR when easing is null.
    static float Apply(const EaseFloat* easing, float x) { return easing ? easing->function(x) : x; }

    const char* name;
    Function function;
};

namespace ease_detail {
inline float Linear(float x) { return x; }
inline float Square(float x) { return x * x; }
inline float Cube(float x) { return x * x * x; }
inline float Fourth(float x) { return x * x * x * x; }
inline float SquareRoot(float x) { return std::sqrt(x); }
inline float CubeRoot(float x) { return std::pow(x, 0.33333334f); }
inline float FourthRoot(float x) { return std::pow(x, 0.25f); }
inline float CosInOut(float x) { return (1.0f - std::cos(3.14159265358979f * x)) / 2.0f; }
}  // namespace ease_detail

inline constexpr EaseFloat EaseFloat::LINEAR{"LINEAR", &ease_detail::Linear};
inline constexpr EaseFloat EaseFloat::SQUARE_POWER{"SQUARE_POWER", &ease_detail::Square};
inline constexpr EaseFloat EaseFloat::CUBE_POWER{"CUBE_POWER", &ease_detail::Cube};
inline constexpr EaseFloat EaseFloat::FOURTH_POWER{"FOURTH_POWER", &ease_detail::Fourth};
inline constexpr EaseFloat EaseFloat::SQUARE_ROOT{"SQUARE_ROOT", &ease_detail::SquareRoot};
inline constexpr EaseFloat EaseFloat::CUBE_ROOT{"CUBE_ROOT", &ease_detail::CubeRoot};
inline constexpr EaseFloat EaseFloat::FOURTH_ROOT{"FOURTH_ROOT", &ease_detail::FourthRoot};
inline constexpr EaseFloat EaseFloat::COS_IN_OUT{"COS_IN_OUT", &ease_detail::CosInOut};

}  // namespace zq
