#pragma once
// SafeAreaFitter: keeps a panel inside the screen's safe area (clear of notches, rounded
// corners and system bars). Whenever the screen size or the safe area changes it recentres the
// panel on the safe area and scales it uniformly, either to fit the safe area (FitScreen) or
// to keep a target aspect ratio (FitAspectRatio). It checks once per drawn frame.
#include "runtime/Rect.h"
#include "runtime/ui/Component.h"

namespace zq {

class RectTransform;
class Screen;

class SafeAreaFitter final : public Component {
public:
    enum FitMode { FitScreen = 0, FitAspectRatio = 1 };

    explicit SafeAreaFitter(const Screen& screen) : screen_(&screen) {}

    float aspectRatio = 2.0f;
    int fitMode = FitScreen;

    // Finds the rects; run once the node is in place (AddComponent does it on first use).
    void Awake();
    // The per-frame check; true when the panel was fitted again.
    bool Update();
    int FitCount() const { return fitCount_; }

    RectTransform* parentRectTransform = nullptr;
    RectTransform* selfRectTransform = nullptr;
    bool hasRectTransforms = false;
    Rect safeArea{0, 0, 0, 0};
    int screenWidth = 0;
    int screenHeight = 0;

    std::unique_ptr<Component> Clone() const override;
    void PreDraw() override { Update(); }

private:
    const Screen* screen_;
    bool awake_ = false;
    int fitCount_ = 0;
};

}  // namespace zq
