/*
 * Replaces a worm's mesh with bookkeeping: initialising sets a flag and advances a counter,
 * disposing clears the flag but leaves the counter, and the mesh updates do nothing.
 */
#pragma once
// Draws nothing; keeps only the initialised flag and id so the worm's life cycle runs as usual.
#include "session/IWormMeshManager.h"

namespace zq {

class NullWormMeshManager : public IWormMeshManager {
public:
    class Factory : public IWormMeshManager::Factory {
    public:
        std::unique_ptr<IWormMeshManager> Create(const Worm&) override { return std::make_unique<NullWormMeshManager>(); }
    };

    void Initialize(const WormConfig&, GameMode) override {
        initialized_ = true;
        // Advances on every call and is never reset, so a delayed release holding an earlier id
        // can tell that the mesh was set up again.
        ++initializationId_;
    }
    void UpdateMesh(const Rect&) override {}
    void UpdateMeshOutOfView(const Rect&) override {}
    void SetRendererEnabled(bool value) override { rendererEnabled_ = value; }
    void Dispose() override { initialized_ = false; }
    bool IsInitialized() const override { return initialized_; }
    std::uint64_t GetInitializationId() const override { return initializationId_; }
    bool IsRendererEnabled() const { return rendererEnabled_; }

private:
    bool initialized_ = false;
    bool rendererEnabled_ = false;
    std::uint64_t initializationId_ = 0;
};

}  // namespace zq
