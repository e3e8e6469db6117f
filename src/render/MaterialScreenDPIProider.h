#pragma once
// Keeps the screen density known to a set of materials ("_ScreenDPIInv" = 1 / dots per inch),
// for shaders whose lines keep a physical width.
#include <vector>

#include "runtime/Screen.h"

namespace zq {

class Material;

class MaterialScreenDPIProider {
public:
    // The materials and the screen outlive the provider.
    MaterialScreenDPIProider(std::vector<Material*> materials, const Screen& screen);
    // Per frame: a changed density is passed on. An unknown density (0) keeps the last one.
    void Update();
    float CurrentDPI() const { return currentDPI_; }

private:
    void Apply();

    std::vector<Material*> materials_;
    const Screen& screen_;
    float currentDPI_ = 1.0f;
};

}  // namespace zq
