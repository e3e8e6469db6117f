/*
 * Ignores portions as they are added, removed or cleared and keeps no list, so a mesh update has
 * no work.
 */
#pragma once
// Draws nothing.
#include "session/IPortionsClusterMeshManager.h"

namespace zq {

class NullPortionsClusterMeshManager : public IPortionsClusterMeshManager {
public:
    void AddPortion(const Portion&) override {}
    void RemovePortion(const Portion&) override {}
    void Clear() override {}
    void UpdateMesh(const Rect&) override {}
};

}  // namespace zq
