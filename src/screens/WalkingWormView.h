#pragma once
// WalkingWormView: a preview worm that crawls after a moving head target; the body follows the
// head like a chain (the loading screen's worms).
#include <vector>

#include "screens/BaseWormView.h"

namespace zq {

class WalkingWormView final : public BaseWormView {
public:
    static constexpr int DEFAULT_SEGMENT_COUNT = 40;

    WalkingWormView(Node& node, AssetsManager& assetsManager);

    void SetSegmentCount(int n);
    void SetPosition(float x, float y);
    void SetSkinTint(float r, float g, float b, float a) { skinTint = Color(r, g, b, a); }
    void MoveHeadTo(float x, float y);

    Color skinTint = Color::White();
    float Radius() const { return radius; }
    const std::vector<float>& Points() const { return points2f; }

protected:
    void OnSizeChanged() override;
    void Step(float timeSec, float deltaTimeSec) override;

private:
    float radius = 1.0f;
    int segmentCount = 0;
    std::vector<float> points2f;
};

}  // namespace zq
