#pragma once
// Seam to the portion cluster renderer (PortionsClusterMeshManager): every visible portion
// drawn as one mesh. Portions register when they become visible and unregister (by config id)
// before they become invisible or are destroyed; a registered portion stays alive until then.
#include "runtime/Rect.h"

namespace zq {

class Portion;

class IPortionsClusterMeshManager {
public:
    virtual ~IPortionsClusterMeshManager() = default;
    virtual void AddPortion(const Portion& portion) = 0;
    // An id that is not registered is ignored.
    virtual void RemovePortion(const Portion& portion) = 0;
    virtual void Clear() = 0;
    virtual void UpdateMesh(const Rect& viewBorder) = 0;
};

}  // namespace zq
