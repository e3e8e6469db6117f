/*
 * Turns stored density and insets into bounded values for layout code.
 */
#include "runtime/Screen.h"

#include <algorithm>

namespace zq {

float Screen::MillimetresPerPixel() const {
    if (!(dpi_ >= 25.0f && dpi_ <= 1000.0f)) return FALLBACK_MM_PER_PIXEL;  // also NaN
    return 25.4f / dpi_;
}

Rect Screen::SafeArea() const {
    float w = static_cast<float>(width_), h = static_cast<float>(height_);
    float x0 = std::clamp(insetLeft_, 0.0f, w), y0 = std::clamp(insetBottom_, 0.0f, h);
    // Bounding the far edges below by x0 and y0 keeps the rectangle from inverting: with width
    // 100, left 80 and right 50, x1 is raised from 50 to 80 and the width is zero.
    float x1 = std::clamp(w - insetRight_, x0, w), y1 = std::clamp(h - insetTop_, y0, h);
    return Rect::MinMax(x0, y0, x1, y1);
}

void Screen::SetSize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
}

void Screen::SetSafeAreaInsets(float left, float bottom, float right, float top) {
    insetLeft_ = std::max(0.0f, left);
    insetBottom_ = std::max(0.0f, bottom);
    insetRight_ = std::max(0.0f, right);
    insetTop_ = std::max(0.0f, top);
}

}  // namespace zq
