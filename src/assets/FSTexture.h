#pragma once
// A decoded texture together with the cache file it came from.
#include <memory>
#include <string>

#include "runtime/gfx/Texture.h"

namespace zq {

struct FSTexture {
    std::string localFilePath;
    std::unique_ptr<Texture> texture;
};

}  // namespace zq
