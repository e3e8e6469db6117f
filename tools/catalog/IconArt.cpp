/*
 * Builds the app icon from a list of shapes whose coordinates run from 0 to 1, then turns that
 * list into files. Render scales the shapes to a pixel size and paints them on a Canvas, while Svg
 * prints the same numbers as text. WriteAll calls both and hands the bytes to Write. Nothing is
 * kept between calls, so the methods depend on one another only through the list and the tile
 * constants.
 */
#include "IconArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace zq::tools {

namespace fs = std::filesystem;

namespace {

// The tile's geometry comes from these constants in both outputs, not from the shape's r. A half
// side of 0.46 around 0.5 leaves a margin of 0.04, about 20 px at size 512.
constexpr float TILE_HALF = 0.46f;
constexpr float TILE_ROUND = 0.12f;
constexpr std::uint32_t TILE_TOP = 0x2E3A8C;
constexpr std::uint32_t TILE_BOTTOM = 0x141B45;

// Replaces an existing file. A failed open is caught by the check after the write too, because the
// stream is then already in an error state.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The mask keeps the number to six digits, so the text with its # and closing zero exactly fills
// the eight bytes.
std::string HexText(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
    return text;
}

}  // namespace

// List order is paint order: a shape covers those before it, so the tile must stay first and the
// eyes last.
std::vector<IconArt::Shape> IconArt::Shapes() {
    using K = Shape::Kind;
    std::vector<Shape> shapes{{K::TILE, 0.5f, 0.5f, TILE_HALF, TILE_TOP}};
    // Food dots the worm is heading for.
    shapes.push_back({K::CIRCLE, 0.80f, 0.24f, 0.045f, 0xFFD23F});
    shapes.push_back({K::CIRCLE, 0.70f, 0.14f, 0.030f, 0xFF6B9A});
    shapes.push_back({K::CIRCLE, 0.86f, 0.40f, 0.028f, 0x7CF0FF});
    // The body: a chain of discs along an S, tail first, thicker toward the head, striped.
    constexpr int SEGMENTS = 15;
    // t runs from 0 at the tail (0.20, 0.74, radius 0.055) to 1 at the head (0.66, 0.38, radius
    // 0.115). The sine is zero at both ends, so it bends the body without moving them. The eyes
    // use the head position as fixed numbers, so a changed curve needs a changed hx and hy.
    for (int i = 0; i < SEGMENTS; ++i) {
        const float t = static_cast<float>(i) / (SEGMENTS - 1);
        const float x = 0.20f + 0.46f * t;
        const float y = 0.74f - 0.36f * t + 0.13f * std::sin(t * 6.2831853f);
        const float r = 0.055f + 0.06f * t;
        // Pushed just before its own disc, the shadow darkens the previous segment and makes the
        // overlap visible.
        shapes.push_back({K::CIRCLE, x, y + 0.012f, r, 0x0B1030, 0.35f});  // shadow
        shapes.push_back({K::CIRCLE, x, y, r, i % 3 == 2 ? 0x2FA84Fu : 0x5BD35Fu});
    }
    // The head's eyes, looking at the food.
    const float hx = 0.66f, hy = 0.38f;
    for (float side : {-1.0f, 1.0f}) {
        const float ex = hx + 0.045f * side + 0.02f, ey = hy - 0.035f + 0.02f * side;
        shapes.push_back({K::CIRCLE, ex, ey, 0.038f, 0xFFFFFF});
        shapes.push_back({K::CIRCLE, ex + 0.012f, ey - 0.010f, 0.019f, 0x10142E});
    }
    return shapes;
}

Canvas IconArt::Render(int size) {
    Canvas c(size, size);
    const float s = static_cast<float>(size);
    for (const Shape& shape : Shapes()) {
        const float cx = shape.cx * s, cy = shape.cy * s;
        if (shape.kind == Shape::Kind::TILE) {
            const float h = TILE_HALF * s, round = TILE_ROUND * s;
            c.Draw(
                0, 0, size, size, [=](float x, float y) { return SdBox(x, y, cx, cy, h, h, round); },
                [=](float, float y) {
                    const float t = std::clamp((y - (cy - h)) / (2 * h), 0.0f, 1.0f);
                    return Mix(Hex(TILE_TOP), Hex(TILE_BOTTOM), t);
                });
            continue;
        }
        // The pupils are the smallest circles: 0.019 gives 0.304 px at size 16 and 0.456 px at 24,
        // both raised to 0.5 below. From 32 px on they keep their true radius.
        const float r = shape.r * s;
        // At 16 px the smallest dots would vanish; keep them at least half a pixel wide.
        const float drawn = std::max(r, 0.5f);
        const Rgba colour = Hex(shape.rgb, shape.alpha);
        // The box needs a margin around the disc. Casting to int drops the fraction, so the far
        // side adds 3 where the near side subtracts 2.
        c.Draw(
            static_cast<int>(cx - drawn - 2), static_cast<int>(cy - drawn - 2), static_cast<int>(cx + drawn + 3),
            static_cast<int>(cy + drawn + 3), [=](float x, float y) { return SdCircle(x, y, cx, cy, drawn); },
            [=](float, float) { return colour; });
    }
    return c;
}

// The view box is one unit wide, so shape coordinates go in unscaled.
std::string IconArt::Svg() {
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 1 1\">\n"
        "  <defs><linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
        "<stop offset=\"0\" stop-color=\"" +
        HexText(TILE_TOP) + "\"/><stop offset=\"1\" stop-color=\"" + HexText(TILE_BOTTOM) + "\"/></linearGradient></defs>\n";
    char line[256];
    for (const Shape& shape : Shapes()) {
        if (shape.kind == Shape::Kind::TILE) {
            std::snprintf(line, sizeof line,
                          "  <rect x=\"%.4f\" y=\"%.4f\" width=\"%.4f\" height=\"%.4f\" rx=\"%.4f\" fill=\"url(#tile)\"/>\n",
                          shape.cx - TILE_HALF, shape.cy - TILE_HALF, 2 * TILE_HALF, 2 * TILE_HALF, TILE_ROUND);
        } else {
            // to_string gives 0.350000 for the shadows, cut to 0.35. The temporary strings live
            // until snprintf returns, which keeps their c_str pointers valid.
            std::snprintf(
                line, sizeof line, "  <circle cx=\"%.4f\" cy=\"%.4f\" r=\"%.4f\" fill=\"%s\"%s/>\n", shape.cx, shape.cy, shape.r,
                HexText(shape.rgb).c_str(),
                shape.alpha < 1.0f ? (" fill-opacity=\"" + std::to_string(shape.alpha).substr(0, 4) + "\"").c_str() : "");
        }
        svg += line;
    }
    return svg + "</svg>\n";
}

void IconArt::WriteAll(const fs::path& outDir) {
    const std::string file = std::string(APP_ID);
    for (int size : SIZES) {
        const auto png = Render(size).EncodePng();
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        Write(outDir / "icons/hicolor" / dir / "apps" / (file + ".png"), std::string(png.begin(), png.end()));
    }
    Write(outDir / "icons/hicolor/scalable/apps" / (file + ".svg"), Svg());
    const auto window = Render(128).EncodePng();
    Write(outDir / "builtin/app_icon.png", std::string(window.begin(), window.end()));
}

}  // namespace zq::tools
