#pragma once
// The game's icon: a worm curling over a night-blue tile. One list of shapes is both rasterised
// (the hicolor PNGs and the window icon) and written as SVG (the scalable icon), so every size
// shows the same picture.

#include "Canvas.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zq::tools {

class IconArt {
public:
    static constexpr const char* APP_ID = "io.zelquin.Zelquin";
    static constexpr int SIZES[] = {16, 24, 32, 48, 64, 128, 256, 512};

    // Shapes in a 0..1 square, drawn in order.
    struct Shape {
        enum class Kind { TILE, CIRCLE };
        Kind kind;
        float cx, cy, r;  // a tile's half side and corner radius are fixed
        std::uint32_t rgb;
        float alpha = 1.0f;
    };
    static std::vector<Shape> Shapes();

    static Canvas Render(int size);
    static std::string Svg();

    // icons/hicolor/<n>x<n>/apps/<id>.png for every size, icons/hicolor/scalable/apps/<id>.svg,
    // and builtin/app_icon.png (the window icon).
    static void WriteAll(const std::filesystem::path& outDir);
};

}  // namespace zq::tools
