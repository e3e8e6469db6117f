/*
 * Looks up material properties with find, so asking for an unset name returns the fallback without
 * adding an entry.
 */
#include "runtime/gfx/Material.h"

namespace zq {

float Material::GetFloat(const std::string& name, float fallback) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? fallback : it->second;
}

Color Material::GetColor(const std::string& name, Color fallback) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? fallback : it->second;
}

}  // namespace zq
