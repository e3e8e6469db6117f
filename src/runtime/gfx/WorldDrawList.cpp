/*
 * Keeps non-owning pointers to drawables, sorts them only when the order may have changed, and
 * lets each enabled one draw through a Frame. The Frame carries the camera mapping, the shared
 * position buffer and the counters, which start from zero on each Draw.
 */
#include "runtime/gfx/WorldDrawList.h"

#include <algorithm>

#include "runtime/gfx/Drawable.h"
#include "runtime/gfx/Mesh.h"

namespace zq {

WorldDrawList::Frame::Frame(WorldDrawList& list, Renderer& r, const Camera& c)
    : renderer(r), camera(c), view(c.ViewRect()), list_(list), scale_(c.Scale()), offset_(c.Offset()) {}

void WorldDrawList::Frame::DrawGeometry(const Texture* texture, const float* xy, const Vertex* attrs, int vertexCount,
                                        const std::uint16_t* indices, int indexCount, BlendMode blend) {
    if (indexCount <= 0) return;
    renderer.DrawGeometry(texture, xy, XY_STRIDE, attrs, vertexCount, indices, indexCount, blend);
    ++list_.stats_.drawCalls;
    list_.stats_.triangles += indexCount / 3;
}

// With first = 4 and count = 4 the buffer needs 16 floats and floats 8 to 15 are written, yet the
// pointer returned is to float 0. Indices must stay inside the transformed range, and the pointer
// holds only until the next call, which may overwrite or reallocate the buffer.
const float* WorldDrawList::Frame::Transform(std::span<const Vertex> vertices, int first, int count) {
    std::vector<float>& xy = list_.xy_;
    const std::size_t need = static_cast<std::size_t>(first + count) * 2;
    if (xy.size() < need) xy.resize(need);  // grows to the largest mesh once, then is reused
    Mesh::TransformPositions(vertices.data() + first, count, scale_, offset_, xy.data() + static_cast<std::size_t>(first) * 2);
    return xy.data();
}

WorldDrawList::~WorldDrawList() {
    // Drawables that outlive the list must not call back into it.
    for (Drawable* d : drawables_) d->list_ = nullptr;
}

void WorldDrawList::Add(Drawable* drawable) {
    drawable->sequence_ = nextSequence_++;
    drawables_.push_back(drawable);
    sorted_ = false;
}

void WorldDrawList::Remove(Drawable* drawable) {
    auto it = std::find(drawables_.begin(), drawables_.end(), drawable);
    // Erasing keeps the others in order, so no new sort is needed.
    if (it != drawables_.end()) drawables_.erase(it);
}

void WorldDrawList::Draw(Renderer& renderer, const Camera& camera) {
    if (!sorted_) {
        std::sort(drawables_.begin(), drawables_.end(), [](const Drawable* a, const Drawable* b) {
            if (a->layer_ != b->layer_) return a->layer_ < b->layer_;
            if (a->order_ != b->order_) return a->order_ < b->order_;
            // Registration order settles ties, which std::sort alone would leave unspecified.
            return a->sequence_ < b->sequence_;
        });
        sorted_ = true;
    }
    stats_ = {};
    Frame frame(*this, renderer, camera);
    // A drawable must not add or remove list entries from its Draw, as that would invalidate this
    // loop.
    for (Drawable* d : drawables_) {
        if (!d->enabled_) continue;
        ++stats_.drawables;
        d->Draw(frame);
    }
}

}  // namespace zq
