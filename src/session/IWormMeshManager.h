#pragma once
// Seam to the worm mesh builder (WormMeshManager): one per worm, created through a Factory
// when the engine creates the worm. The implementation also resolves the worm's look
// (WormLookResources.Create with the config, the game mode and the assets manager's current
// resources) inside Initialize, so the session layer never touches the asset classes.
#include <cstdint>
#include <memory>

#include "runtime/Rect.h"
#include "session/WormConfig.h"
#include "shell/GameTypes.h"

namespace zq {

class Worm;

class IWormMeshManager {
public:
    // Makes the mesh builder of one worm; the worm outlives what it returns.
    class Factory {
    public:
        virtual ~Factory() = default;
        virtual std::unique_ptr<IWormMeshManager> Create(const Worm& worm) = 0;
    };

    virtual ~IWormMeshManager() = default;
    // Builds look, materials, buffers and mesh; disposes first when already initialised.
    virtual void Initialize(const WormConfig& config, GameMode gameMode) = 0;
    // Rebuilds this frame's geometry from the worm's drawn points; nothing while not initialised.
    virtual void UpdateMesh(const Rect& viewBorder) = 0;
    // This frame's geometry of a worm with no control point in view: what UpdateMesh would
    // build, an empty mesh, without walking the points; nothing while not initialised.
    virtual void UpdateMeshOutOfView(const Rect& viewBorder) = 0;
    virtual void SetRendererEnabled(bool value) = 0;
    // Frees materials and mesh; nothing while not initialised.
    virtual void Dispose() = 0;
    virtual bool IsInitialized() const = 0;
    // Changes with every Initialize; the delayed release compares it.
    virtual std::uint64_t GetInitializationId() const = 0;
};

}  // namespace zq
