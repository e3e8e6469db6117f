#include "runtime/ui/CachedGroup.h"

#include <utility>

#include "runtime/gfx/Renderer.h"

namespace zq {
namespace {
// Layers grow in steps, so that a panel growing by a row keeps its texture.
constexpr int LAYER_STEP = 64;
int Stepped(int n) { return (n + LAYER_STEP - 1) / LAYER_STEP * LAYER_STEP; }
}  // namespace

std::unique_ptr<Component> CachedGroup::Clone() const {
    auto copy = std::make_unique<CachedGroup>();
    copy->enabled = enabled;
    return copy;
}

void CachedGroup::Show(Renderer& out) {
    const bool same = current_.SameAs(previous_);
    std::swap(current_, previous_);
    const bool settling = !same && changedLastFrame_;
    changedLastFrame_ = !same;
    DrawRecording& now = previous_;
    if (now.Empty()) return;
    if (!enabled || settling) {
        layerValid_ = false;
        now.Replay(out, 0, 0);
        return;
    }
    DrawRecording::PixelBox box;
    if (!now.Bounds(&box)) return;
    const bool fresh = same && layerValid_ && box == box_ && layerRenderer_ == &out && layer_ && out.HoldsLayer(*layer_);
    if (fresh) {
        ++hits_;
        Composite(out);
        return;
    }
    if (!layer_ || layer_->Width() < box.Width() || layer_->Height() < box.Height()) {
        layer_ = Texture::Target(Stepped(box.Width()), Stepped(box.Height()));
        layer_->name = "layer";
        // Shown pixel for pixel: no filtering needed.
        layer_->SetBilinear(false);
    }
    if (!out.BeginLayer(*layer_)) {
        layerValid_ = false;
        now.Replay(out, 0, 0);
        return;
    }
    now.Replay(out, static_cast<float>(-box.x0), static_cast<float>(-box.y0));
    out.EndLayer();
    box_ = box;
    layerValid_ = true;
    layerRenderer_ = &out;
    ++renders_;
    Composite(out);
}

void CachedGroup::Composite(Renderer& out) const {
    const auto x0 = static_cast<float>(box_.x0), y0 = static_cast<float>(box_.y0);
    const auto x1 = static_cast<float>(box_.x1), y1 = static_cast<float>(box_.y1);
    const float u = static_cast<float>(box_.Width()) / static_cast<float>(layer_->Width());
    const float v = static_cast<float>(box_.Height()) / static_cast<float>(layer_->Height());
    const Color32 white{255, 255, 255, 255};
    const Vertex quad[4] = {{x0, y0, 0, 0, white}, {x1, y0, u, 0, white}, {x1, y1, u, v, white}, {x0, y1, 0, v, white}};
    static constexpr std::uint16_t INDICES[6] = {0, 1, 2, 0, 2, 3};
    out.SetClip(nullptr);
    out.DrawVertices(layer_.get(), quad, 4, INDICES, 6, BlendMode::Premultiplied);
}

}  // namespace zq
