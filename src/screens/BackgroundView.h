#pragma once
// BackgroundView: the animated backdrop behind the menus: large soft shapes drifting on closed
// curves and confetti pieces that float, grow and fade in endless random loops. The overlay
// container fades it in with a menu; the game view fades it out when a round shows.
#include <array>
#include <functional>
#include <vector>

#include "runtime/Color.h"
#include "runtime/FrameLoop.h"
#include "runtime/Vector2.h"

namespace zq {

class CanvasGroup;
class Image;
class Node;
class Tweener;

class BackgroundView {
public:
    static constexpr const char* TWEEN_SUBJECT = "70359b472cabd09c87365e2d3679e4cf";
    static constexpr int OBSTACLE_COUNT = 6;
    static constexpr int CONFETTI_COUNT = 30;
    static constexpr int DRIFTING_COUNT = 24;

    struct ConfettiFrame {
        float param = 0;
        Color color;
        float relScale = 1;
        Vector2 relPosition;
        float relRotationDeg = 0;
    };
    struct ConfettiAnimation {
        float durationSecs = 1;
        std::function<ConfettiFrame(float)> paramToFrame;
    };
    struct ConfettiControlDirect {
        std::function<ConfettiAnimation()> animationGenerator;
        ConfettiAnimation animation;
        float frameParam = 0;
        ConfettiFrame frame;
    };

    static const std::array<Color, 12>& CLOUD_COLORS();
    static ConfettiAnimation Drifting();
    static ConfettiAnimation Rising();

    // Builds the shapes under `node` (a full-screen panel) and steps them every frame.
    BackgroundView(Node& node, Tweener& tweener, FrameLoop& loop);

    void FadeIn();
    void FadeOut();
    // One frame of motion at `nowSec`, `deltaSec` after the last.
    void Step(float nowSec, float deltaSec);
    const std::vector<ConfettiControlDirect>& Confetti() const { return confettiControlArray; }
    const std::vector<Image*>& Obstacles() const { return obstacleImageArray; }
    Vector2 PanelSize() const { return panelSize; }

private:
    void ApplySize();

    Node& node_;
    Tweener& tweener_;
    FrameLoop& loop_;
    CanvasGroup* canvasGroup = nullptr;
    std::vector<Image*> obstacleImageArray;
    std::vector<Image*> confettiImageArray;
    std::vector<ConfettiControlDirect> confettiControlArray;
    Vector2 panelSize{512, 512};
    FrameLoop::Registration update_;
};

}  // namespace zq
