#include "runtime/ui/Canvas.h"

#include <cmath>

#include "runtime/gfx/Renderer.h"
#include "runtime/ui/CachedGroup.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/RectMask.h"

namespace zq {

Canvas::Canvas(Vector2 referenceResolutionValue, float match)
    : referenceResolution(referenceResolutionValue), matchWidthOrHeight(match), root_(std::make_unique<Node>("Canvas")) {
    RectTransform& r = root_->Rect();
    // With anchors and pivot at zero, the root's corner stays on pixel (0, 0) at any scale.
    r.anchorMin = r.anchorMax = {0, 0};
    r.pivot = {0, 0};
    r.sizeDelta = referenceResolution;
}

void Canvas::Layout(int w, int h) {
    pixelWidth_ = w;
    pixelHeight_ = h;
    float s = 1.0f;
    if (w > 0 && h > 0 && referenceResolution.x > 0 && referenceResolution.y > 0) {
        float lw = std::log2(static_cast<float>(w) / referenceResolution.x);
        float lh = std::log2(static_cast<float>(h) / referenceResolution.y);
        // Blends the two ratios as logarithms, so doubling and halving cancel out. For 800x600
        // shown at 1600x300 with a match of 0.5, lw is 1 and lh is -1, so s is 1; a plain average
        // would give 1.25.
        s = std::exp2(lw + (lh - lw) * matchWidthOrHeight);
    }
    scale_ = s;
    RectTransform& r = root_->Rect();
    // Dividing by s keeps the root, once scaled, exactly as large as the window.
    r.sizeDelta = {static_cast<float>(w) / s, static_cast<float>(h) / s};
    r.anchoredPosition = {0, 0};
    root_->localScale = {s, s, 1};
    root_->localRotation = 0.0f;
}

void Canvas::Draw(Renderer& renderer, float timeSec) {
    root_->CollectDestroyed();
    Layout(renderer.Width(), renderer.Height());
    ctx_.canvasScale = scale_;
    ctx_.timeSec = timeSec;
    ctx_.fonts = fonts;
    ctx_.Begin(renderer);
    DrawNode(*root_, Matrix2D::Identity(), 1.0f);
    ctx_.End();
    drawCalls_ = ctx_.drawCalls;
}

void Canvas::DrawNode(Node& node, const Matrix2D& parentWorld, float alpha) {
    if (!node.ActiveSelf() || node.IsDestroyed()) return;
    if (auto* g = node.GetComponent<CanvasGroup>()) alpha *= g->alpha;
    if (alpha <= 0.0f) return;
    // PreDraw may move the node (a safe-area fit) or restyle it (a widget's state tint).
    for (auto& c : node.Components()) c->PreDraw();
    const Matrix2D world = parentWorld * node.LocalMatrix();
    ctx_.world = world;
    ctx_.alpha = alpha;
    auto* cached = node.GetComponent<CachedGroup>();
    if (cached) ctx_.BeginCached(*cached);
    for (auto& c : node.Components()) c->Draw(ctx_);
    bool masked = node.GetComponent<RectMask>() != nullptr;
    if (masked) {
        Rect r = node.Rect().rect();
        Vector2 a = world.Apply(r.min()), b = world.Apply(r.max());
        ctx_.PushClip(Rect::MinMax(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)));
    }
    // By index: a component's draw may add children (a dropdown list goes on the root).
    for (int i = 0; i < node.ChildCount(); ++i) DrawNode(*node.GetChild(i), world, alpha);
    if (masked) ctx_.PopClip();
    if (cached) ctx_.EndCached(*cached);
}

Node* Canvas::Raycast(Vector2 pixel) const {
    return RaycastNode(*root_, pixel, Matrix2D::Identity(), 1.0f);
}

Node* Canvas::RaycastNode(Node& node, Vector2 pixel, const Matrix2D& parentWorld, float alpha) const {
    if (!node.ActiveSelf() || node.IsDestroyed()) return nullptr;
    if (auto* g = node.GetComponent<CanvasGroup>()) {
        // Shuts out the whole subtree, not just this node.
        if (!g->blocksRaycasts) return nullptr;
        alpha *= g->alpha;
    }
    if (alpha <= 0.0f) return nullptr;
    const Matrix2D world = parentWorld * node.LocalMatrix();
    // Such a matrix has no inverse to map the pixel with.
    if (world.Determinant() == 0.0f) return nullptr;  // scaled to nothing
    const Vector2 local = world.Inverse().Apply(pixel);
    bool childrenReachable = true;
    if (node.GetComponent<RectMask>()) {
        Rect r = node.Rect().rect();
        // The mask limits the children alone; the node's own components are still asked below.
        childrenReachable = local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
    }
    if (childrenReachable) {
        // Later children are drawn on top, so they are asked first, and all children before the
        // node beneath them.
        for (int i = node.ChildCount() - 1; i >= 0; --i) {
            if (Node* hit = RaycastNode(*node.GetChild(i), pixel, world, alpha)) return hit;
        }
    }
    for (auto& c : node.Components()) {
        if (c->Raycast(local)) return &node;
    }
    return nullptr;
}

}  // namespace zq
