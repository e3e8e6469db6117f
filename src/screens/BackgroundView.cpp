/*
 * Animates a panel of soft circles on two layers, large tinted shapes below small confetti pieces.
 * The constructor builds the images and registers a frame callback, which calls Step while the
 * node is active. Step places the large shapes from the clock alone, but moves each confetti piece
 * along its own stored animation and draws a new random one when that ends. Positions are computed
 * as fractions of the panel and multiplied by panelSize, which ApplySize must refresh before they
 * are used. The fades switch the node on and off, and so start and stop the motion.
 */
#include "screens/BackgroundView.h"

#include <algorithm>
#include <cmath>

#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Node.h"
#include "shell/Bezier.h"
#include "shell/MathUtils.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"
#include "shell/Utils.h"

namespace zq {
namespace {
constexpr float PI = 3.14159265f;
}  // namespace

// The table is built on the first call and shared afterwards. Hues are a twelfth of the circle
// apart, so entry 3 has hue 3 / 12 = 0.25.
const std::array<Color, 12>& BackgroundView::CLOUD_COLORS() {
    static const std::array<Color, 12> COLORS = [] {
        std::array<Color, 12> c{};
        for (int k = 0; k < 12; ++k) c[static_cast<std::size_t>(k)] = Utils::ColorFromHSVA(static_cast<float>(k) / 12.0f, 0.7f, 0.8f, 1.0f);
        return c;
    }();
    return COLORS;
}

BackgroundView::ConfettiAnimation BackgroundView::Drifting() {
    const Vector2 p0 = MathUtils::RandomPolar({0.5f, 0.5f}, 0.3f, 0.5f);
    const Vector2 p1 = MathUtils::RandomPolar(p0, 0.05f, 0.1f);
    const Vector2 p2 = MathUtils::RandomPolar(p1, 0.05f, 0.1f);
    // The hue lies in a narrow band around 0, and fmod wraps the part past a full turn: 362 / 360
    // becomes about 0.006.
    const float hue = std::fmod((MathUtils::Random() * 8.0f + 356.0f) / 360.0f, 1.0f);
    const float phase = 2 * PI * MathUtils::Random();
    ConfettiAnimation a;
    a.durationSecs = MathUtils::Random(12.0f, 16.0f);
    a.paramToFrame = [p0, p1, p2, hue, phase](float t) {
        // w swings between 0 and 1 and has the same value at t = 0 and t = 1. The random phase
        // keeps pieces from pulsing in step.
        const float w = (1.0f - std::cos(phase + 2 * PI * t)) / 2.0f;
        ConfettiFrame f;
        f.param = t;
        // Alpha is 0 at both ends of the loop and holds at 0.8 from t = 0.25 to 0.75, because the
        // clamp cuts off the upper half of the wave. This hides the jump to a new path when Step
        // restarts the piece.
        f.color = Utils::ColorFromHSVA(hue, 1.0f - 0.5f * w * w, 1.0f, std::clamp(1.0f - std::cos(2 * PI * t), 0.0f, 1.0f) * 0.8f);
        const Vector2 points[3] = {p0, p1, p2};
        f.relPosition = Bezier::F3<Vector2>(points, t);
        f.relScale = w * w * 0.6f + 0.45f;
        return f;
    };
    return a;
}

BackgroundView::ConfettiAnimation BackgroundView::Rising() {
    const Vector2 from = MathUtils::RandomPolar({0.5f, 0.5f}, 0.2f, 0.5f);
    // The end point lies on the same ray from the centre, 1.2 times as far out: a start at (0.9,
    // 0.5) ends at (0.98, 0.5).
    const Vector2 to = (from - Vector2{0.5f, 0.5f}) * 1.2f + Vector2{0.5f, 0.5f};
    const float hue = MathUtils::Random();
    const float satPhase = 2 * PI * MathUtils::Random();
    const float scaleFrom = MathUtils::Random() * 0.15f + 0.1f, scaleTo = scaleFrom * 5.0f;
    ConfettiAnimation a;
    a.durationSecs = MathUtils::Random(20.0f, 24.0f) / 6.0f;
    a.paramToFrame = [from, to, hue, satPhase, scaleFrom, scaleTo](float t) {
        const float w = (1.0f - std::cos(satPhase + 2 * PI * t)) / 2.0f;
        ConfettiFrame f;
        f.param = t;
        f.color = Utils::ColorFromHSVA(hue, 1.0f - 0.5f * w * w, 0.91f, std::clamp(1.0f - std::cos(2 * PI * t), 0.0f, 1.0f) * 0.8f);
        // The eighth power keeps the piece near its starting size for most of its life: at t = 0.5
        // only 1/256 of the growth is done, and the rest comes in a rush while alpha falls.
        f.relScale = scaleFrom + (scaleTo - scaleFrom) * std::pow(t, 8.0f);
        f.relPosition = from + (to - from) * t;
        return f;
    };
    return a;
}

BackgroundView::BackgroundView(Node& node, Tweener& tweener, FrameLoop& loop) : node_(node), tweener_(tweener), loop_(loop) {
    canvasGroup = node_.AddComponent<CanvasGroup>();
    canvasGroup->blocksRaycasts = false;
    Node* obstacles = node_.CreateChild("Obstacles");
    obstacles->Rect().SetStretch();
    Node* confetti = node_.CreateChild("Confetti");
    confetti->Rect().SetStretch();
    for (int i = 0; i < OBSTACLE_COUNT; ++i) {
        Node* n = obstacles->CreateChild("Obstacle" + std::to_string(i));
        // Both anchors sit in the corner, so anchoredPosition is a plain offset in panel units,
        // which is what Step writes.
        n->Rect().anchorMin = n->Rect().anchorMax = {0, 0};
        auto* img = n->AddComponent<Image>();
        img->sprite = UiKit::SoftCircleSprite();
        img->raycastTarget = false;
        obstacleImageArray.push_back(img);
    }
    for (int i = 0; i < CONFETTI_COUNT; ++i) {
        Node* n = confetti->CreateChild("Piece" + std::to_string(i));
        n->Rect().anchorMin = n->Rect().anchorMax = {0, 0};
        n->Rect().pivot = {0.5f, 0.5f};  // the sprite's own pivot, normalised
        auto* img = n->AddComponent<Image>();
        img->sprite = UiKit::SoftCircleSprite();
        img->raycastTarget = false;
        confettiImageArray.push_back(img);
    }
    if (confettiControlArray.size() != confettiImageArray.size()) {
        confettiControlArray.clear();
        for (std::size_t i = 0; i < confettiImageArray.size(); ++i) {
            ConfettiControlDirect c;
            c.animationGenerator = i < DRIFTING_COUNT ? &BackgroundView::Drifting : &BackgroundView::Rising;
            c.animation = c.animationGenerator();
            // A random starting point staggers the pieces; starting all at 0 would make them fade
            // in together.
            c.frameParam = MathUtils::Random();
            c.frame = c.animation.paramToFrame(c.frameParam);
            confettiControlArray.push_back(std::move(c));
        }
    }
    ApplySize();
    update_ = loop_.Add(FrameStage::Update, [this] {
        if (node_.ActiveInHierarchy()) Step(loop_.Clock().TimeSec(), loop_.Clock().DeltaTimeSec());
    });
}

void BackgroundView::ApplySize() {
    panelSize = node_.Rect().Size();
    // Sizes follow the longer side so the shapes stay square: a 1280 x 720 panel gives 768 for the
    // large shapes and 128 for confetti, before relScale.
    const float m = std::max(panelSize.x, panelSize.y);
    for (Image* img : obstacleImageArray) img->node().Rect().sizeDelta = {m * 0.6f, m * 0.6f};
    for (Image* img : confettiImageArray) img->node().Rect().sizeDelta = {m * 0.1f, m * 0.1f};
}

void BackgroundView::Step(float now, float delta) {
    const Vector2 size = node_.Rect().Size();
    if (size.x != panelSize.x || size.y != panelSize.y) ApplySize();
    const std::size_t n = obstacleImageArray.size();
    for (std::size_t i = 0; i < n; ++i) {
        // a spreads the shapes over half a turn and serves both as the offset along the curve and
        // as the tilt of the curve, so no two share a path.
        const float a = static_cast<float>(i) / static_cast<float>(n) * PI;
        const float s = a + now * 0.5f * 0.12f;
        const float u = std::cos(3 * s), v = std::sin(5 * s);
        const float x = u * std::cos(a) - v * std::sin(a), y = u * std::sin(a) + v * std::cos(a);
        Image* img = obstacleImageArray[i];
        // The point is mapped around the panel centre: x = 0 gives 0.5 of the width, x = -1 gives
        // 0.2 and x = 1 gives 0.8. The tilt can carry a point slightly beyond these bounds.
        img->node().Rect().anchoredPosition = {(0.2f + 0.6f * (x + 1) / 2) * panelSize.x, (0.1f + 0.8f * (y + 1) / 2) * panelSize.y};
        Color c = CLOUD_COLORS()[i % 12];
        // c is a copy, so the shared table keeps its colours. The factor swings between 0 and 0.4.
        c.a *= 0.2f * std::cos(a + now * 0.075f) + 0.2f;
        img->color = c;
    }
    for (std::size_t i = 0; i < confettiImageArray.size(); ++i) {
        ConfettiControlDirect& c = confettiControlArray[i];
        // Progress is a fraction of the duration: a 0.04 s frame in a 16 s animation adds 0.0025.
        // Reaching 1 restarts at 0 and drops any excess.
        const float next = c.frameParam + delta / c.animation.durationSecs;
        if (next < 1.0f) {
            c.frameParam = next;
        } else {
            c.frameParam = 0;
            c.animation = c.animationGenerator();
        }
        c.frame = c.animation.paramToFrame(c.frameParam);
        Node& piece = confettiImageArray[i]->node();
        confettiImageArray[i]->color = c.frame.color;
        piece.localScale = {c.frame.relScale, c.frame.relScale, 1};
        // The y axis is flipped: relPosition.y = 0.25 on a panel 800 high gives 600.
        piece.Rect().anchoredPosition = {c.frame.relPosition.x * panelSize.x, (1 - c.frame.relPosition.y) * panelSize.y};
        piece.localRotation = c.frame.relRotationDeg * PI / 180.0f;
    }
}

void BackgroundView::FadeIn() {
    // The node must be active before the fade, as Step is skipped while it is not. After a pause
    // confetti resumes where it stopped, while the large shapes jump to where the clock puts them.
    node_.SetActive(true);
    tweener_.Fade(TWEEN_SUBJECT, canvasGroup, true, 0.1f);
}

void BackgroundView::FadeOut() {
    Node* node = &node_;
    // The node is switched off in the callback rather than at once, so that the fade can be seen.
    tweener_.Fade(TWEEN_SUBJECT, canvasGroup, false, 0.1f, nullptr, [node] { node->SetActive(false); });
}

}  // namespace zq
