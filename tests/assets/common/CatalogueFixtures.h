#pragma once
// Small hand-written catalogues and pictures for the asset tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/gfx/Texture.h"
#include "tests/support/TempDir.h"

namespace zq::test {

// A complete, valid registry: one 64x64 texture "atlas", the given number of regions on it
// (r0, r1, ...; at least 4), two skins, one of each wear, portions, abilities and two teams.
std::string SmallRegistryJson(int revision, int regionCount = 6, const std::string& relativePath = "/tex/atlas.png",
                              std::int64_t fileSize = 0);

// PNG bytes of a w x h picture filled with one colour.
std::string PngBytes(int w, int h, Color32 fill = {200, 40, 40, 255});

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace zq::test
