/*
 * Gathers quads and triangles into one vertex and index batch and hands it to the renderer when
 * the texture, the clip or the target changes. Vertices go through `world` as they are added, so
 * `world` may change between draws without breaking the batch. Begin must come first and End last,
 * as the drawing calls use the renderer that Begin sets. While a group records, its recording
 * stands in for the frame's renderer, and the same batching fills it.
 */
#include "runtime/ui/UiDrawContext.h"

#include <algorithm>

#include "runtime/ui/CachedGroup.h"

namespace zq {

void UiDrawContext::Begin(Renderer& renderer) {
    renderer_ = &renderer;
    frameRenderer_ = nullptr;
    recording_ = nullptr;
    batchTexture_ = nullptr;
    vertices_.clear();
    indices_.clear();
    clipStack_.clear();
    drawCalls = 0;
    world = Matrix2D::Identity();
    alpha = 1.0f;
    renderer_->SetClip(nullptr);
}

void UiDrawContext::Reserve(const Texture* texture, int vertexCount) {
    // Indices are 16 bits wide, so a batch stops at 65535 vertices: with 65533 queued, a quad
    // would make 65537, and the batch is sent first.
    if (texture != batchTexture_ || vertices_.size() + static_cast<std::size_t>(vertexCount) > 65535) Flush();
    batchTexture_ = texture;
}

void UiDrawContext::AddQuad(const Texture* texture, const Rect& r, const Rect& uv, Color color) {
    if (color.a <= 0.0f || r.width == 0.0f || r.height == 0.0f) return;
    Reserve(texture, 4);
    Color32 tint = color.ToColor32();
    float h = static_cast<float>(renderer_->Height());
    auto base = static_cast<std::uint16_t>(vertices_.size());
    const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    const Vector2 uvs[4] = {{uv.xMin(), uv.yMin()}, {uv.xMin(), uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.yMin()}};
    for (int i = 0; i < 4; ++i) {
        Vector2 p = world.Apply(corners[i]);
        // The position is turned from y up to y down: in a target 720 high, y 700 becomes 20.
        vertices_.push_back({p.x, h - p.y, uvs[i].x, uvs[i].y, tint});
    }
    // Indices count from the start of the batch, so a second quad (base 4) adds 4, 5, 6 and 4, 6,
    // 7.
    for (std::uint16_t k : {0, 1, 2, 0, 2, 3}) indices_.push_back(static_cast<std::uint16_t>(base + k));
}

void UiDrawContext::AddTriangles(const Texture* texture, const Vector2* local, const Vector2* uvs, int n,
                                 const std::uint16_t* idx, int ni, Color color) {
    // An invalid list is dropped whole, before Reserve can touch the batch.
    if (color.a <= 0.0f || n <= 0 || ni <= 0 || ni % 3 != 0 || n > 65535) return;
    for (int i = 0; i < ni; ++i) {
        if (idx[i] >= n) return;  // a bad index would read outside the batch
    }
    Reserve(texture, n);
    Color32 tint = color.ToColor32();
    float h = static_cast<float>(renderer_->Height());
    auto base = static_cast<std::uint16_t>(vertices_.size());
    for (int i = 0; i < n; ++i) {
        Vector2 p = world.Apply(local[i]);
        Vector2 uv = uvs ? uvs[i] : Vector2{0, 0};
        vertices_.push_back({p.x, h - p.y, uv.x, uv.y, tint});
    }
    for (int i = 0; i < ni; ++i) indices_.push_back(static_cast<std::uint16_t>(base + idx[i]));
}

void UiDrawContext::Flush() {
    if (!renderer_ || indices_.empty()) {
        vertices_.clear();
        indices_.clear();
        return;
    }
    renderer_->DrawVertices(batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                            static_cast<int>(indices_.size()), BlendMode::Alpha);
    ++drawCalls;
    vertices_.clear();
    indices_.clear();
}

void UiDrawContext::ApplyClip() {
    if (clipStack_.empty()) {
        renderer_->SetClip(nullptr);
        return;
    }
    const Rect& c = clipStack_.back();
    // The renderer wants the top edge: in a target 720 high, a clip from y 100 to 150 starts at
    // 570.
    Rect px{c.x, static_cast<float>(renderer_->Height()) - c.yMax(), c.width, c.height};
    renderer_->SetClip(&px);
}

void UiDrawContext::PushClip(const Rect& pixels) {
    Flush();
    Rect r = pixels;
    if (!clipStack_.empty()) {
        const Rect& o = clipStack_.back();
        float x0 = std::max(r.xMin(), o.xMin()), y0 = std::max(r.yMin(), o.yMin());
        // Clips that don't meet give an empty rect, not a negative size: 0 to 100 against 150 to
        // 200 gives x0 = x1 = 150.
        float x1 = std::max(x0, std::min(r.xMax(), o.xMax())), y1 = std::max(y0, std::min(r.yMax(), o.yMax()));
        r = Rect::MinMax(x0, y0, x1, y1);
    }
    clipStack_.push_back(r);
    ApplyClip();
}

void UiDrawContext::PopClip() {
    // The queued draws belong to the clip being removed, so they go out before it changes.
    Flush();
    if (!clipStack_.empty()) clipStack_.pop_back();
    ApplyClip();
}

bool UiDrawContext::CurrentClip(Rect& out) const {
    if (clipStack_.empty()) return false;
    out = clipStack_.back();
    return true;
}

void UiDrawContext::BeginCached(CachedGroup& group) {
    // A nested group is ignored here, and its EndCached doesn't match `recording_`, so its draws
    // stay in the outer recording.
    if (recording_ || !renderer_) return;
    Flush();
    group.Recording().Start(renderer_->Width(), renderer_->Height());
    frameRenderer_ = renderer_;
    renderer_ = &group.Recording();
    recording_ = &group;
    // The clip was set on the frame's renderer only, so the recording needs it too.
    ApplyClip();
}

void UiDrawContext::EndCached(CachedGroup& group) {
    if (recording_ != &group) return;
    Flush();
    renderer_ = frameRenderer_;
    frameRenderer_ = nullptr;
    recording_ = nullptr;
    group.Show(*renderer_);
    ApplyClip();
}

void UiDrawContext::End() {
    // A group left open is closed here, so its draws still reach the frame.
    if (recording_) EndCached(*recording_);
    Flush();
    clipStack_.clear();
    if (renderer_) renderer_->SetClip(nullptr);
    renderer_ = nullptr;
}

}  // namespace zq
