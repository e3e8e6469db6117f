#pragma once
// Canvas: the root of one UI tree and its scaler. UI units map to pixels by a scale factor
// chosen from a reference resolution (blend of width and height ratios in log space, weight
// `matchWidthOrHeight`: 0 follows the width, 1 the height), so a layout keeps its proportions
// in any window. The root's rect is the screen in UI units, origin bottom-left, pivot (0, 0).
// Draw walks the tree in order (parents under children, earlier siblings under later ones);
// Raycast finds the topmost raycast target under a pixel point.
#include <memory>

#include "runtime/Vector2.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/UiDrawContext.h"

namespace zq {

class FontLibrary;
class Renderer;

class Canvas {
public:
    explicit Canvas(Vector2 referenceResolution = {1920, 1080}, float matchWidthOrHeight = 0.5f);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Node& Root() { return *root_; }
    const Node& Root() const { return *root_; }

    Vector2 referenceResolution;
    float matchWidthOrHeight;
    FontLibrary* fonts = nullptr;

    // Sizes the root for an output of that many pixels.
    void Layout(int pixelWidth, int pixelHeight);
    float ScaleFactor() const { return scale_; }
    int PixelWidth() const { return pixelWidth_; }
    int PixelHeight() const { return pixelHeight_; }

    // Lays out for the renderer's size, deletes destroyed nodes, and draws the tree.
    void Draw(Renderer& renderer, float timeSec);
    // The topmost node under a pixel point (origin bottom-left) whose graphic is a raycast
    // target, skipping inactive nodes, groups that do not block raycasts or are fully
    // transparent, and whatever a RectMask clips away.
    Node* Raycast(Vector2 pixel) const;
    int LastDrawCalls() const { return drawCalls_; }

private:
    void DrawNode(Node& node, const Matrix2D& parentWorld, float alpha);
    Node* RaycastNode(Node& node, Vector2 pixel, const Matrix2D& parentWorld, float alpha) const;

    std::unique_ptr<Node> root_;
    UiDrawContext ctx_;
    float scale_ = 1.0f;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    int drawCalls_ = 0;
};

}  // namespace zq
