#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/gfx/Texture.h"
#include "shell/BuiltInResources.h"

namespace zq {
namespace {

// The built-in pictures travel inside the program, so a moved or installed binary still draws
// its abilities, default worm parts and the guest avatar. Each must hold the regions cut from it.
TEST(BuiltInResources, PicturesAreEmbeddedAndHoldTheirRegions) {
    struct Picture {
        const char* path;
        int minWidth, minHeight;
    } pictures[] = {
        {"builtin/wear_ability_atlas.png", 219, 116},     // velocity ends at x 219, magnet at y 116
        {"builtin/default_regions_atlas.png", 110, 116},  // skin base ends at 46+64, 52+64
        {"builtin/guest_avatar.png", 1, 1},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.path);
        const auto data = BuiltInResources::ReadEmbedded(p.path);
        ASSERT_TRUE(data);
        std::string why;
        const auto texture = Texture::Decode(std::vector<std::uint8_t>(data->begin(), data->end()), &why);
        ASSERT_TRUE(texture) << why;
        EXPECT_GE(texture->Width(), p.minWidth);
        EXPECT_GE(texture->Height(), p.minHeight);
    }
}

}  // namespace
}  // namespace zq
