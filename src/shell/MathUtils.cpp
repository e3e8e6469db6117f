/*
 * Supplies random numbers from one shared generator, created and seeded on first use; reseeding it
 * therefore affects every draw here.
 */
#include "shell/MathUtils.h"

#include <chrono>

namespace zq {

std::mt19937_64& MathUtils::RANDOM() {
    static std::mt19937_64 generator([] {
        std::random_device device;
        const auto time = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return time ^ (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }());
    return generator;
}

float MathUtils::Random() {
    // Keeps the top 53 bits, all a double can hold exactly.
    const double d = static_cast<double>(RANDOM()() >> 11) * 0x1.0p-53;  // [0, 1)
    const float f = static_cast<float>(d);
    // Doubles just below 1 round to 1.0f; the result must stay below 1.
    return f < 1.0f ? f : std::nextafter(1.0f, 0.0f);
}

int MathUtils::RandomInt(int n) {
    // Also avoids an inverted range; no number is drawn, so the sequence doesn't advance.
    if (n <= 1) return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(RANDOM());
}

}  // namespace zq
