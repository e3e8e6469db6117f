/*
 * Compares the screen size and safe area with the last values seen and, when they differ, moves
 * and scales the panel to suit. PreDraw drives Update, which runs Awake itself on the first call.
 */
#include "shell/SafeAreaFitter.h"

#include <cmath>

#include "runtime/Screen.h"
#include "runtime/ui/Node.h"

namespace zq {

void SafeAreaFitter::Awake() {
    awake_ = true;
    // Every node carries a rect transform, so the reference is the panel's own rect.
    parentRectTransform = node().GetComponentInParent<RectTransform>();
    selfRectTransform = node().GetComponent<RectTransform>();
    hasRectTransforms = parentRectTransform && selfRectTransform;
}

// Only the settings are copied. The clone looks up its own rects and, having no remembered screen
// values, fits itself on its first check.
std::unique_ptr<Component> SafeAreaFitter::Clone() const {
    auto c = std::make_unique<SafeAreaFitter>(*screen_);
    c->aspectRatio = aspectRatio;
    c->fitMode = fitMode;
    return c;
}

bool SafeAreaFitter::Update() {
    if (!awake_) Awake();
    if (!hasRectTransforms) return false;
    const Rect s = screen_->SafeArea();
    const int width = screen_->Width(), height = screen_->Height();
    if (width == screenWidth && height == screenHeight && s == safeArea) return false;
    screenWidth = width;
    screenHeight = height;
    safeArea = s;
    // The new values are already stored, so an empty screen is not examined again until something
    // changes. The divisions below rely on this check.
    if (width <= 0 || height <= 0 || s.width <= 0.0f || s.height <= 0.0f) return false;  // nothing to fit to yet

    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    const Vector2 ref = parentRectTransform->Size();
    const float sx = ref.x / fw, sy = ref.y / fh;
    // Insets are converted from screen pixels to the reference rect's units and cut to whole
    // numbers. With a 2000 wide screen, a 1000 wide reference and a safe area at x 100 of width
    // 1900, left is 50, right is 0 and the panel moves 25 to the right.
    const float left = std::trunc(sx * s.x);
    const float bottom = std::trunc(sy * s.y);
    const float right = std::trunc(sx * (fw - (s.width + s.x)));
    const float top = std::trunc(sy * (fh - (s.height + s.y)));

    const float r = s.width / s.height, screenAspect = fw / fh, a = aspectRatio;
    float k = 1.0f;
    if (fitMode == FitScreen) {
        // Picks the smaller of the width and height ratios: a 1900x1000 safe area on a 2000x1000
        // screen gives 0.95.
        k = r > screenAspect ? s.height / fh : s.width / fw;
    } else if (fitMode == FitAspectRatio) {
        // Scales the largest box of ratio a on the screen down to the largest one in the safe
        // area. For a = 2, a 2400x1000 screen and an 1800x1000 safe area, k is 1.8 / 2 = 0.9,
        // which takes 2000x1000 to 1800x900.
        if (screenAspect > a) k = r > a ? s.height / fh : (s.width / fh) / a;
        else k = r > a ? a * (s.height / fw) : s.width / fw;
    }
    selfRectTransform->anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    node().localScale = {k, k, 1.0f};
    ++fitCount_;
    return true;
}

}  // namespace zq
