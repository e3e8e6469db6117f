/*
 * Two passes walk the sub-meshes: the first finds the vertex span the drawn ones use, the second
 * issues one draw for each of them. Both must skip the same sub-meshes, because positions outside
 * that span are not transformed here.
 */
#include "runtime/gfx/MeshRenderer.h"

#include <algorithm>

#include "runtime/gfx/Material.h"
#include "runtime/gfx/Mesh.h"

namespace zq {

void MeshRenderer::Draw(WorldDrawList::Frame& frame) {
    if (!mesh_ || materials_.empty()) return;
    if (!mesh_->Bounds().Overlaps(frame.view)) return;
    const int subMeshes = std::min<int>(mesh_->SubMeshCount(), static_cast<int>(materials_.size()));
    // One transform over the vertices any drawn sub-mesh reaches.
    int first = Mesh::MAX_VERTICES, end = 0;
    for (int i = 0; i < subMeshes; ++i) {
        const auto& d = mesh_->GetSubMesh(i);
        if (d.indexCount == 0 || !materials_[i]) continue;
        first = std::min(first, d.firstVertex);
        end = std::max(end, d.firstVertex + d.vertexCount);
    }
    // Covers the case where no sub-mesh qualified: `first` is still MAX_VERTICES and `end` is 0.
    if (end <= first) return;
    const auto vertices = mesh_->Vertices();
    // Pixels the builder stored for this camera, else transformed here.
    const float* xy = mesh_->PixelPositions(frame.Scale(), frame.Offset());
    if (!xy) xy = frame.Transform(vertices, first, end - first);
    const auto indices = mesh_->Indices();
    for (int i = 0; i < subMeshes; ++i) {
        const auto& d = mesh_->GetSubMesh(i);
        const Material* m = materials_[i];
        if (d.indexCount == 0 || !m) continue;
        // Indices count from vertex 0, so spans 100..140 and 200..260 transform 160 vertices but
        // pass 260 as the count.
        frame.DrawGeometry(m->mainTexture, xy, vertices.data(), end, indices.data() + d.indexStart, d.indexCount,
                           m->blend);
    }
}

}  // namespace zq
