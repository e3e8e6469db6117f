#pragma once
// Draws a Mesh: sub-mesh i with material i. A mesh whose bounds miss the camera's view is
// skipped; builders that cull on their own set the bounds to the view rectangle.
#include <vector>

#include "runtime/gfx/Drawable.h"

namespace zq {

class Material;
class Mesh;

class MeshRenderer final : public Drawable {
public:
    explicit MeshRenderer(WorldDrawList* list) : Drawable(list) {}

    // Neither is owned; both must outlive their use here (set null before destroying them).
    void SetMesh(const Mesh* mesh) { mesh_ = mesh; }
    const Mesh* GetMesh() const { return mesh_; }
    void SetMaterials(std::vector<const Material*> materials) { materials_ = std::move(materials); }
    const std::vector<const Material*>& Materials() const { return materials_; }

    void Draw(WorldDrawList::Frame& frame) override;

private:
    const Mesh* mesh_ = nullptr;
    std::vector<const Material*> materials_;
};

}  // namespace zq
