#pragma once
// BaseWormView: a worm drawn with UI images outside the arena: one base and one glow image per
// body segment (head on top) and the wear images stuck to the head. It applies a look of the
// current catalogue and redraws whenever the catalogue is reloaded.
#include <memory>
#include <vector>

#include "assets/WormLookDescriptor.h"
#include "runtime/Color.h"

namespace zq {

class AssetsManager;
class Image;
class Node;

class BaseWormView {
public:
    struct Segment {
        Image* baseImage = nullptr;
        Image* glowImage = nullptr;
        void SetParams(float x, float y, float baseSize, float glowSize, float angle, Color baseTint, Color glowTint);
    };

    // Builds the layers under `node` (the view's rectangle); `assetsManager` outlives the view.
    BaseWormView(Node& node, AssetsManager& assetsManager);
    virtual ~BaseWormView();
    BaseWormView(const BaseWormView&) = delete;
    BaseWormView& operator=(const BaseWormView&) = delete;

    float GetCanvActW() const { return canvActW; }
    float GetCanvActH() const { return canvActH; }
    void SetLook(WormLookDescriptor newLook);
    const WormLookDescriptor& Look() const { return look; }
    void ApplyLook();
    int SegmentCount() const { return static_cast<int>(segmentArray.size()); }
    const std::vector<Segment>& Segments() const { return segmentArray; }
    Node& ViewNode() const { return selfNode; }
    // Calls the subclass's size step when the rectangle changed size; then its per-frame step.
    void Tick(float timeSec, float deltaTimeSec);

protected:
    virtual void OnSizeChanged() = 0;
    virtual void Step(float timeSec, float deltaTimeSec) = 0;
    // Creates or destroys segments so that there are `n`; new images start transparent when
    // `transparent`.
    void ResizeSegments(int n, bool transparent);

    Node& selfNode;
    AssetsManager& assetsManager;
    Image* imageTemplate = nullptr;
    Node* glowLayer = nullptr;
    Node* baseLayer = nullptr;
    bool initialized = false;
    float canvActW = 1.0f;
    float canvActH = 1.0f;
    WormLookDescriptor look;
    std::vector<Segment> segmentArray;
    std::vector<Image*> eyesImageList, mouthImageList, hatImageList, glassesImageList;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zq
