#pragma once
// A small float RGBA canvas with anti-aliased signed-distance shapes; written out as PNG.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zq::tools {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

Rgba Mix(const Rgba& a, const Rgba& b, float t);
Rgba Hsv(float h, float s, float v, float a = 1.0f);
Rgba Hex(std::uint32_t rgb, float a = 1.0f);
Rgba Scale(const Rgba& c, float k);  // scales rgb, keeps alpha

class Canvas {
public:
    using Sdf = std::function<float(float x, float y)>;      // < 0 inside, in pixels
    using Paint = std::function<Rgba(float x, float y)>;     // colour at a pixel centre

    Canvas(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }

    // Composites `paint` over the canvas where `sdf` is inside, with a one-pixel soft edge,
    // limited to the box [x0, x1) x [y0, y1).
    void Draw(int x0, int y0, int x1, int y1, const Sdf& sdf, const Paint& paint);
    // Composites `paint` (whose own alpha is the coverage) over the box.
    void Fill(int x0, int y0, int x1, int y1, const Paint& paint);

    // The top `rows` rows as a new canvas.
    Canvas Cropped(int rows) const;

    Rgba Get(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }

    // Encodes the canvas as 8-bit RGBA PNG bytes (deterministic: no time chunk).
    std::vector<std::uint8_t> EncodePng() const;

private:
    void Over(int x, int y, const Rgba& c, float coverage);

    int width;
    int height;
    std::vector<Rgba> pixels;
};

// Signed distance helpers (pixels).
float SdCircle(float x, float y, float cx, float cy, float r);
float SdEllipse(float x, float y, float cx, float cy, float rx, float ry);
float SdCapsule(float x, float y, float ax, float ay, float bx, float by, float r);
float SdBox(float x, float y, float cx, float cy, float hw, float hh, float round);

}  // namespace zq::tools
