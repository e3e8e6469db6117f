#pragma once
// CachedGroup: draws its node's subtree into an offscreen layer once and then shows the layer
// as one quad for as long as the subtree would draw the same thing (its draws are recorded and
// compared every frame: vertices, textures and their contents, clips). A subtree that changes
// two frames running is drawn directly until it settles, so a fade or a moving part costs no
// more than before. Without layers (the software renderer) the subtree is drawn directly.
#include <cstdint>
#include <memory>

#include "runtime/gfx/DrawRecording.h"
#include "runtime/gfx/Texture.h"
#include "runtime/ui/Component.h"

namespace zq {

class Renderer;

class CachedGroup final : public Component {
public:
    bool enabled = true;

    std::unique_ptr<Component> Clone() const override;

    // Frames shown from the layer as it was, and times it was drawn anew (statistics and tests).
    std::uint64_t LayerHits() const { return hits_; }
    std::uint64_t LayerRenders() const { return renders_; }

private:
    friend class UiDrawContext;
    DrawRecording& Recording() { return current_; }
    // Shows this frame's recording in `out`.
    void Show(Renderer& out);
    void Composite(Renderer& out) const;

    DrawRecording current_, previous_;
    std::unique_ptr<Texture> layer_;
    DrawRecording::PixelBox box_;
    // What the layer holds was drawn by this renderer (which must still hold it).
    const Renderer* layerRenderer_ = nullptr;
    bool layerValid_ = false;
    bool changedLastFrame_ = false;
    std::uint64_t hits_ = 0, renders_ = 0;
};

}  // namespace zq
