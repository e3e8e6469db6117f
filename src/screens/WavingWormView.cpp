/*
 * Draws a worm from a formula of time rather than from stored motion, so Step computes the segment
 * positions afresh. OnSizeChanged sets the radius and segment count that Step relies on, the Flick
 * methods choose which part's opacity pulses, and the pointer handlers turn a drag into at most
 * one swipe.
 */
#include "screens/WavingWormView.h"

#include <algorithm>
#include <cmath>

#include "runtime/ui/Image.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/PointerEventData.h"
#include "runtime/ui/PointerHandler.h"

namespace zq {

WavingWormView::WavingWormView(Node& node, AssetsManager& manager) : BaseWormView(node, manager) {
    auto* handler = selfNode.AddComponent<PointerHandler>();
    handler->onBeginDrag = [this](PointerEventData& e) { OnBeginDrag(e.pressPosition); };
    handler->onDrag = [this](PointerEventData& e) { OnDrag(e.position, e.delta.x, e.deltaTimeSec); };
    handler->onEndDrag = [](PointerEventData&) {};
    handler->onClick = [this](PointerEventData&) {
        if (onClick) onClick();
    };
    // The preview's rectangle catches the pointer even where no segment is drawn.
    auto* hit = selfNode.AddComponent<Image>();
    hit->color = Color(0, 0, 0, 0);
    const Vector2 size = selfNode.Rect().Size();
    canvActW = size.x;
    canvActH = size.y;
    OnSizeChanged();
}

void WavingWormView::OnSizeChanged() {
    radius = canvActH / 4.0f;
    // Centres lie half a radius apart, and this count leaves about two radii beyond each end. For
    // 800 by 200 the radius is 50 and n is 32 - 7 = 25, so centres run from x = 300 to -300.
    const int n = std::max(1, static_cast<int>(std::floor(2.0f * canvActW / radius - 7.0f)));
    ResizeSegments(n, false);
    ApplyLook();
}

float WavingWormView::SkinBaseAlpha(LookType t, float s) {
    // s runs from -1 to 1, so flickering keeps alpha within 0.8 to 1 while phantom moves between
    // 0.1 and 0.7.
    return t == FLICKERING ? 0.1f * s + 0.9f : t == PHANTOM ? 0.3f * s + 0.4f : 1.0f;
}
float WavingWormView::SkinGlowAlpha(LookType t, float s) {
    return t == FLICKERING ? 0.5f * s + 0.6f : t == PHANTOM ? 0.3f * s + 0.3f : 1.0f;
}
float WavingWormView::WearAlpha(LookType t, float s) {
    return t == FLICKERING ? 0.1f * s + 0.9f : t == PHANTOM ? 0.4f * s + 0.6f : 1.0f;
}

void WavingWormView::Step(float timeSec, float) {
    const float t = 5.0f * timeSec;
    const float s = std::sin(t);
    const float baseAlpha = SkinBaseAlpha(skinLookType, s), glowAlpha = SkinGlowAlpha(skinLookType, s);
    const int n = SegmentCount();
    const float h = static_cast<float>(n - 1) * radius / 4.0f;
    auto point = [&](int i) {
        const float fi = static_cast<float>(i);
        // The amplitude is zero at the head and nears half a radius towards the tail: i = 3 gives
        // a factor of 0.5, a quarter radius. One wave spans 24 segments, and subtracting t sends
        // it from head to tail.
        return Vector2{h - (radius / 2.0f) * fi,
                       (1.0f - std::exp2(-fi / 3.0f)) * (radius / 2.0f) * std::cos(3.14159265f * fi / 12.0f - t)};
    };
    // An imaginary point ahead of the head gives segment 0 a direction.
    Vector2 previous = point(-1);
    for (int i = 0; i < n; ++i) {
        const Vector2 p = point(i);
        const float angle = std::atan2(previous.y - p.y, previous.x - p.x);
        segmentArray[static_cast<std::size_t>(i)].SetParams(p.x, p.y, 2 * radius, 3 * radius, angle,
                                                            Color(1, 1, 1, baseAlpha), Color(1, 1, 1, glowAlpha));
        previous = p;
    }
    const std::pair<std::vector<Image*>*, LookType> wear[] = {
        {&eyesImageList, eyesLookType}, {&mouthImageList, mouthLookType}, {&hatImageList, hatLookType},
        {&glassesImageList, glassesLookType}};
    for (auto& [list, type] : wear)
        for (Image* image : *list) image->color = Color(1, 1, 1, WearAlpha(type, s));
}

void WavingWormView::Flick(LookType* part, bool phantom) {
    // The reset comes first because part points at one of these fields; afterwards one part pulses
    // and the others are opaque.
    skinLookType = eyesLookType = mouthLookType = hatLookType = glassesLookType = OPAQUE;
    *part = phantom ? PHANTOM : FLICKERING;
}

void WavingWormView::FlickSkin(bool phantom) { Flick(&skinLookType, phantom); }
void WavingWormView::FlickEyes(bool phantom) { Flick(&eyesLookType, phantom); }
void WavingWormView::FlickMouth(bool phantom) { Flick(&mouthLookType, phantom); }
void WavingWormView::FlickHat(bool phantom) { Flick(&hatLookType, phantom); }
void WavingWormView::FlickGlasses(bool phantom) { Flick(&glassesLookType, phantom); }

void WavingWormView::OnBeginDrag(Vector2 position) {
    dragBeginPosition = position;
    dragPublished = false;
}

void WavingWormView::OnDrag(Vector2 position, float deltaX, float deltaTimeSec) {
    if (dragPublished) return;
    // A zero time step counts as zero speed, leaving distance alone to decide. Right is tested
    // first, so a drag 60 to the right with a quick pull back still counts as right.
    const float v = deltaTimeSec > 0.0f ? deltaX / deltaTimeSec : 0.0f;
    const float d = position.x - dragBeginPosition.x;
    const std::vector<std::function<void()>>* listeners = nullptr;
    if (v > 300.0f || d > 50.0f) listeners = &swipeRightListenerList;
    else if (v < -300.0f || d < -50.0f) listeners = &swipeLeftListenerList;
    if (!listeners) return;
    dragPublished = true;
    for (const auto& listener : *listeners)
        if (listener) listener();
}

}  // namespace zq
