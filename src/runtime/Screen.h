#pragma once
// Screen: the output's size in pixels, its density and its safe area. The event pump (or a test)
// writes it; game code reads it. Without a platform safe area the whole screen is safe; the
// simulated insets (a setting) carve a notch or system bars out of it for testing layouts.
#include "runtime/Rect.h"

namespace zq {

class Screen {
public:
    // Millimetres per pixel when the reported density is not believable (as if 150 dpi).
    static constexpr float FALLBACK_MM_PER_PIXEL = 0.16933332f;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Dots per inch as the platform reports it; 0 when unknown.
    float Dpi() const { return dpi_; }
    // 25.4 / dpi, or the fallback when the density is below 25 or above 1000.
    float MillimetresPerPixel() const;
    bool IsLandscape() const { return width_ >= height_; }
    // Pixels, origin bottom-left: the screen less the simulated insets, clamped to the screen.
    Rect SafeArea() const;

    void SetSize(int width, int height);
    void SetDpi(float dpi) { dpi_ = dpi; }
    // Insets in pixels from each edge (a notch on the left is left > 0).
    void SetSafeAreaInsets(float left, float bottom, float right, float top);

private:
    int width_ = 0;
    int height_ = 0;
    float dpi_ = 0.0f;
    float insetLeft_ = 0, insetBottom_ = 0, insetRight_ = 0, insetTop_ = 0;
};

}  // namespace zq
