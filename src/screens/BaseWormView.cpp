/*
 * Draws a worm as paired base and glow images and dresses its head with wear images.
 * ResizeSegments sets how many pairs exist, ApplyLook gives them sprites from the current
 * catalogue, and the subclass positions them in its per-frame step. Segment 0 is the head and the
 * parent of the wear images, so a look can only be fully applied once there is a segment. After
 * adding segments, ApplyLook must run again to give them sprites.
 */
#include "screens/BaseWormView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "assets/AssetsManager.h"
#include "runtime/gfx/Sprite.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Node.h"

namespace zq {
namespace {

// The edges may come in either order; min and max keep width and height from going negative. For
// tx0 = 0.5 and tx1 = 0.25, the rectangle starts at 0.25 and is 0.25 wide. A region without an
// atlas gives no sprite.
std::shared_ptr<Sprite> SpriteOf(const RegionPtr& region) {
    if (!region || !region->atlas) return nullptr;
    // Clamped: a region at the atlas edge may round a hair past it, which the renderer refuses.
    const float u0 = std::clamp(std::min(region->tx0, region->tx1), 0.0f, 1.0f);
    const float u1 = std::clamp(std::max(region->tx0, region->tx1), 0.0f, 1.0f);
    const float v0 = std::clamp(std::min(region->ty0, region->ty1), 0.0f, 1.0f);
    const float v1 = std::clamp(std::max(region->ty0, region->ty1), 0.0f, 1.0f);
    return Sprite::Borrow(region->atlas, {u0, v0, u1 - u0, v1 - v0});
}

}  // namespace

void BaseWormView::Segment::SetParams(float x, float y, float baseSize, float glowSize, float angle, Color baseTint,
                                      Color glowTint) {
    // Base and glow share position and angle but have their own side length and tint, so the glow
    // can spread beyond the body.
    for (auto [image, side, tint] : {std::tuple{baseImage, baseSize, baseTint}, std::tuple{glowImage, glowSize, glowTint}}) {
        Node& n = image->node();
        n.Rect().anchoredPosition = {x, y};
        n.Rect().sizeDelta = {side, side};
        n.localRotation = angle;
        image->color = tint;
    }
}

BaseWormView::BaseWormView(Node& node, AssetsManager& manager) : selfNode(node), assetsManager(manager) {
    // The glow layer is created before the base layer, so every glow is drawn behind the whole
    // body, not just behind its own segment.
    glowLayer = selfNode.CreateChild("glow");
    glowLayer->Rect().SetStretch();
    baseLayer = selfNode.CreateChild("base");
    baseLayer->Rect().SetStretch();
    Node* templateNode = selfNode.CreateChild("imageTemplate");
    templateNode->SetActive(false);
    imageTemplate = templateNode->AddComponent<Image>();
    imageTemplate->raycastTarget = false;
    initialized = true;
    // The listener can outlive the view. It holds only a weak pointer, which stops locking once
    // the view is destroyed, so it then returns without touching this.
    std::weak_ptr<bool> alive = alive_;
    assetsManager.AddUpdateListener([this, alive] {
        if (alive.lock()) ApplyLook();
    });
}

BaseWormView::~BaseWormView() = default;

void BaseWormView::SetLook(WormLookDescriptor newLook) {
    look = newLook;
    ApplyLook();
}

void BaseWormView::ResizeSegments(int n, bool transparent) {
    // A negative count is treated as 0. Segments are removed from the tail, so the head goes last.
    n = std::max(0, n);
    while (static_cast<int>(segmentArray.size()) > n) {
        Node::Destroy(&segmentArray.back().baseImage->node());
        Node::Destroy(&segmentArray.back().glowImage->node());
        segmentArray.pop_back();
    }
    const Node& source = imageTemplate->node();
    while (static_cast<int>(segmentArray.size()) < n) {
        const std::string index = std::to_string(segmentArray.size());
        Segment s;
        Node* base = Node::Instantiate(source, baseLayer, "base_" + index);
        Node* glow = Node::Instantiate(source, glowLayer, "glow_" + index);
        for (Node* image : {base, glow}) {
            image->SetActive(true);
            // Each new image goes behind the earlier ones, which leaves segment 0 on top.
            image->SetAsFirstSibling();
            image->Rect().anchorMin = image->Rect().anchorMax = {0.5f, 0.5f};
        }
        s.baseImage = base->GetComponent<Image>();
        s.glowImage = glow->GetComponent<Image>();
        // Transparent images stay unseen until SetParams gives them a tint.
        if (transparent) s.baseImage->color = s.glowImage->color = Color(0, 0, 0, 0);
        segmentArray.push_back(s);
    }
}

void BaseWormView::ApplyLook() {
    if (!initialized) return;
    const AssetsResources& res = assetsManager.GetResources();
    const AssetsResources::WormSkinData& skin = res.GetWormSkinById(look.skinId);
    auto apply = [this](const AssetsResources::RegionArray& regions, bool glow) {
        const std::size_t count = regions ? regions->size() : 0;
        for (std::size_t i = 0; i < segmentArray.size(); ++i) {
            Image* image = glow ? segmentArray[i].glowImage : segmentArray[i].baseImage;
            // Regions repeat along the body: with 3 of them, segments 0 to 6 use 0, 1, 2, 0, 1, 2,
            // 0. An empty or missing array clears the sprite, and the next line hides the image.
            image->sprite = count ? SpriteOf((*regions)[i % count]) : nullptr;
            image->node().SetActive(image->sprite != nullptr);  // a plain square is no worm
        }
    };
    apply(skin.baseRegion, false);
    apply(skin.glowRegion, true);
    // Wear needs a head to hang on, so with no segments only the skin step is done.
    if (segmentArray.empty()) return;
    Node* head = &segmentArray[0].baseImage->node();
    struct Kind {
        const char* layer;
        std::vector<Image*>* list;
        const AssetsResources::RegionArray* regions;
    };
    // Each row ties a name prefix and an image list to the regions of the chosen item, so the four
    // kinds share one loop.
    const Kind kinds[] = {{"eyes", &eyesImageList, &res.GetEyesSkinById(look.eyesId)},
                          {"mouth", &mouthImageList, &res.GetMouthSkinById(look.mouthId)},
                          {"hat", &hatImageList, &res.GetHatSkinById(look.hatId)},
                          {"glasses", &glassesImageList, &res.GetGlassesSkinById(look.glassesId)}};
    for (const Kind& kind : kinds) {
        const std::size_t count = *kind.regions ? (*kind.regions)->size() : 0;
        auto& list = *kind.list;
        // The head may have been rebuilt since: images under another parent are stale.
        if (!list.empty() && list.front()->node().Parent() != head) {
            for (Image* image : list) Node::Destroy(&image->node());
            list.clear();
        }
        // The list is trimmed or extended to the region count, so existing images are reused when
        // the look changes.
        while (list.size() > count) {
            Node::Destroy(&list.back()->node());
            list.pop_back();
        }
        while (list.size() < count) {
            Node* n = Node::Instantiate(imageTemplate->node(), head, std::string(kind.layer) + "_" + std::to_string(list.size()));
            n->SetActive(true);
            list.push_back(n->GetComponent<Image>());
        }
        for (std::size_t k = 0; k < count; ++k) {
            const RegionPtr& region = (**kind.regions)[k];
            Image* image = list[k];
            image->sprite = SpriteOf(region);
            image->node().SetActive(image->sprite != nullptr);
            // A null region has already been hidden through its null sprite, and it has no
            // placement to read.
            if (!region) continue;
            // The lower limit of 1 prevents a division by zero.
            const float ps = static_cast<float>(std::max(1, region->ps));
            const float px = region->px, py = region->py, w = region->w, h = region->h;
            RectTransform& r = image->node().Rect();
            // The region's centre and size become fractions of the head, with y flipped. For ps =
            // 100, px = 50, py = 30, w = 40 and h = 20, the anchors are (0.3, 0.6) and (0.7, 0.8).
            // With sizeDelta zero, the anchors alone set the rectangle, so the wear scales with
            // the head.
            r.anchorMin = {(px - w / 2) / ps, (ps - py - h / 2) / ps};
            r.anchorMax = {(px + w / 2) / ps, (ps - py + h / 2) / ps};
            r.sizeDelta = {0, 0};
            r.anchoredPosition = {0, 0};
        }
    }
}

void BaseWormView::Tick(float timeSec, float deltaTimeSec) {
    const Vector2 size = selfNode.Rect().Size();
    // The stored size starts at 1 x 1, so the first Tick on any other size calls OnSizeChanged. It
    // runs before Step, which can then rely on the current size.
    if (size.x != canvActW || size.y != canvActH) {
        canvActW = size.x;
        canvActH = size.y;
        OnSizeChanged();
    }
    Step(timeSec, deltaTimeSec);
}

}  // namespace zq
