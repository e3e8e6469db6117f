#pragma once
// Pictures the code under test wrote to disk, read back the way a viewer would.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gfx/Texture.h"

namespace zq::test {

// The PNG or JPEG file at `path`, decoded; nullptr (and `error` set) when it is missing or no picture.
inline std::unique_ptr<Texture> DecodePictureFile(const std::filesystem::path& path, std::string* error = nullptr) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path.string();
        return nullptr;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Texture::Decode(bytes, error);
}

}  // namespace zq::test
