/*
 * Sends 1 / density to each material, first for the initial 1.0 and afterwards only when Update
 * reads a different positive value.
 */
#include "render/MaterialScreenDPIProider.h"

#include "runtime/gfx/Material.h"

namespace zq {

MaterialScreenDPIProider::MaterialScreenDPIProider(std::vector<Material*> materials, const Screen& screen)
    : materials_(std::move(materials)), screen_(screen) {
    Apply();
}

void MaterialScreenDPIProider::Apply() {
    for (Material* m : materials_) m->SetFloat("_ScreenDPIInv", 1.0f / currentDPI_);
}

void MaterialScreenDPIProider::Update() {
    const float density = screen_.Dpi();
    // Written as a negation so that NaN is turned away too.
    if (!(density > 0.0f) || density == currentDPI_) return;
    currentDPI_ = density;
    Apply();
}

}  // namespace zq
