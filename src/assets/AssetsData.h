#pragma once
// An immutable pair of a catalogue and the resources built from it.
#include <cstdint>
#include <memory>

#include "assets/AssetsRegistry.h"
#include "assets/AssetsResources.h"

namespace zq {

class AssetsData {
public:
    AssetsData(AssetsRegistry registry, std::shared_ptr<AssetsResources> resources)
        : registry_(std::move(registry)), resources_(std::move(resources)) {}

    // The empty catalogue with empty resources (revision -10000).
    static const AssetsData& EMPTY();

    std::int32_t GetRevision() const { return registry_.revision; }
    AssetsRegistry GetRegistry() const { return registry_; }
    const AssetsRegistry& Registry() const { return registry_; }
    AssetsResources& GetResources() const { return *resources_; }
    const std::shared_ptr<AssetsResources>& ResourcesPtr() const { return resources_; }

private:
    AssetsRegistry registry_;
    std::shared_ptr<AssetsResources> resources_;  // never null
};

}  // namespace zq
