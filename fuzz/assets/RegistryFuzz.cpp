// Feeds arbitrary bytes to the catalogue parser and, when they parse, to the resources build
// (regions resolved without textures). Any outcome but a clean exception is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "assets/AssetsRegistry.h"
#include "assets/AssetsResources.h"
#include "runtime/gfx/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        zq::AssetsRegistry::ParseRevision(text);
    } catch (const std::exception&) {
    }
    try {
        const zq::AssetsRegistry reg = zq::AssetsRegistry::Parse(text);
        std::unordered_map<std::string, zq::RegionPtr> regions;
        std::vector<zq::RegionPtr> all;
        if (reg.regionDict) {
            for (const auto& [id, rec] : *reg.regionDict) {
                auto r = zq::Region::NewFromDescriptor(rec.texture + ":" + id, nullptr, rec);
                regions.emplace(id, r);
                all.push_back(r);
            }
        }
        auto res = zq::AssetsResources::NewFromRegistry(reg, regions, {}, all);
        res->GetRandomLookSet(3, [](int n) { return n - 1; });
        res->Dispose();
    } catch (const std::exception&) {
    }
    return 0;
}
