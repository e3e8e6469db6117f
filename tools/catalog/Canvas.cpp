/*
 * Holds a picture as floating-point RGBA with straight alpha, composites shapes onto it and
 * encodes the result as PNG bytes in memory. Draw turns a signed distance into edge coverage and
 * Fill uses full coverage; both end in Over, which blends one pixel. Colours stay in float until
 * EncodePng rounds them, so layering does not pile up 8-bit rounding. Later calls paint over
 * earlier ones, so the order of drawing matters.
 */
#include "Canvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zq::tools {

Rgba Mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Hue is in turns and wraps, so 1.25 equals 0.25. Six sectors follow: h = 0.5 with s = v = 1 gives
// i = 3, f = 0, p = 0, q = 1, hence (0, 1, 1), cyan. A tiny negative hue can round up to exactly 1
// and make i = 6; the modulo brings that back to sector 0.
Rgba Hsv(float h, float s, float v, float a) {
    h = h - std::floor(h);
    float i = std::floor(h * 6.0f);
    float f = h * 6.0f - i;
    float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    switch (static_cast<int>(i) % 6) {
        case 0: return {v, t, p, a};
        case 1: return {q, v, p, a};
        case 2: return {p, v, t, a};
        case 3: return {p, q, v, a};
        case 4: return {t, p, v, a};
        default: return {v, p, q, a};
    }
}

Rgba Hex(std::uint32_t rgb, float a) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, a};
}

Rgba Scale(const Rgba& c, float k) {
    return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f), c.a};
}

Canvas::Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h)) {}

// Source-over for unpremultiplied colours, which is why each weighted sum is divided by the
// resulting alpha. Red at alpha 0.5 over opaque blue gives oa = 1 and (0.5, 0, 0.5). Positions off
// the canvas are ignored.
void Canvas::Over(int x, int y, const Rgba& c, float coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    float sa = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (sa <= 0) return;
    Rgba& d = pixels[static_cast<std::size_t>(y * width + x)];
    float oa = sa + d.a * (1 - sa);
    if (oa <= 0) {
        d = {};
        return;
    }
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
}

void Canvas::Draw(int x0, int y0, int x1, int y1, const Sdf& sdf, const Paint& paint) {
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Measured at the pixel centre: a distance of -0.5 or less gives full coverage, 0
            // gives half, 0.5 or more gives none.
            float cov = std::clamp(0.5f - sdf(px, py), 0.0f, 1.0f);
            if (cov > 0) Over(x, y, paint(px, py), cov);
        }
    }
}

void Canvas::Fill(int x0, int y0, int x1, int y1, const Paint& paint) {
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
            Over(x, y, paint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 1.0f);
        }
    }
}

Canvas Canvas::Cropped(int rows) const {
    rows = std::clamp(rows, 1, height);
    Canvas out(width, rows);
    std::copy(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(width * rows), out.pixels.begin());
    return out;
}

namespace {
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void NoFlush(png_structp) {}
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

std::vector<std::uint8_t> Canvas::EncodePng() const {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width * height * 4));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const Rgba& p = pixels[i];
        // Fully transparent pixels keep black so that the file does not depend on float noise.
        bool clear = ToByte(p.a) == 0;
        rows[i * 4 + 0] = clear ? 0 : ToByte(p.r);
        rows[i * 4 + 1] = clear ? 0 : ToByte(p.g);
        rows[i * 4 + 2] = clear ? 0 : ToByte(p.b);
        rows[i * 4 + 3] = ToByte(p.a);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) throw std::runtime_error("png_create_write_struct failed");
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this setjmp, so it must be armed before the write
    // calls below. A failed info allocation takes the same cleanup path.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &rows[static_cast<std::size_t>(y * width * 4)]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

float SdCircle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float SdEllipse(float x, float y, float cx, float cy, float rx, float ry) {
    // Scaled-circle approximation; good enough for soft-edged artwork.
    float dx = (x - cx) / rx, dy = (y - cy) / ry;
    // With rx = 10 and ry = 5, a point 20 to the right of the centre has k = 2 and yields 5,
    // though the edge is 10 away. Both radii must be non-zero.
    float k = std::hypot(dx, dy);
    return (k - 1.0f) * std::min(rx, ry);
}

float SdCapsule(float x, float y, float ax, float ay, float bx, float by, float r) {
    float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
    float len2 = bax * bax + bay * bay;
    // Position along the segment, clamped to its ends. A zero-length segment gives a circle around
    // a.
    float h = len2 > 0 ? std::clamp((pax * bax + pay * bay) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(pax - bax * h, pay - bay * h) - r;
}

// hw and hh already include the rounding, so a larger `round` cuts the corners without growing the
// box.
float SdBox(float x, float y, float cx, float cy, float hw, float hh, float round) {
    float qx = std::abs(x - cx) - hw + round, qy = std::abs(y - cy) - hh + round;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - round;
}

}  // namespace zq::tools
