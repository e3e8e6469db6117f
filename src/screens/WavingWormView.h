#pragma once
// WavingWormView: a worm lying across its rectangle with a wave running along its body; it
// previews a look, can make one part flicker, and reports horizontal swipes.
#include <functional>
#include <vector>

#include "runtime/Vector2.h"
#include "screens/BaseWormView.h"

namespace zq {

struct PointerEventData;

class WavingWormView final : public BaseWormView {
public:
    enum LookType { OPAQUE = 0, FLICKERING = 1, PHANTOM = 2 };

    WavingWormView(Node& node, AssetsManager& assetsManager);

    void FlickSkin(bool phantom);
    void FlickEyes(bool phantom);
    void FlickMouth(bool phantom);
    void FlickHat(bool phantom);
    void FlickGlasses(bool phantom);
    void AddSwipeLeftListener(std::function<void()> listener) { swipeLeftListenerList.push_back(std::move(listener)); }
    void AddSwipeRightListener(std::function<void()> listener) { swipeRightListenerList.push_back(std::move(listener)); }
    // A tap on the preview (not a swipe).
    std::function<void()> onClick;

    void OnBeginDrag(Vector2 position);
    // `deltaX` pixels moved since the last event, over `deltaTimeSec`.
    void OnDrag(Vector2 position, float deltaX, float deltaTimeSec);

    float Radius() const { return radius; }

protected:
    void OnSizeChanged() override;
    void Step(float timeSec, float deltaTimeSec) override;

private:
    void Flick(LookType* part, bool phantom);
    static float SkinBaseAlpha(LookType t, float s);
    static float SkinGlowAlpha(LookType t, float s);
    static float WearAlpha(LookType t, float s);

    float radius = 1.0f;
    LookType skinLookType = OPAQUE, eyesLookType = OPAQUE, mouthLookType = OPAQUE, hatLookType = OPAQUE,
             glassesLookType = OPAQUE;
    Vector2 dragBeginPosition;
    bool dragPublished = false;
    std::vector<std::function<void()>> swipeLeftListenerList, swipeRightListenerList;
};

}  // namespace zq
