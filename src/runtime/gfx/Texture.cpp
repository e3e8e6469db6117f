/*
 * Holds images in memory as four bytes per texel (red, green, blue, alpha), top row first, decodes
 * them from PNG or JPEG data and writes them out as PNG. Decode reads format and size from the raw
 * bytes, applies the limits, and only then lets SDL_image decode, checking the result against the
 * size it was promised. A render target has a size but no pixels here, so saving it fails and
 * pixel access does nothing.
 */
#include "runtime/gfx/Texture.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include <SDL.h>
#include <SDL_image.h>

namespace zq {
namespace {
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Reads byte by byte, so the result does not depend on the machine's byte order: 0x01, 0x02 gives
// 258. The caller checks that the bytes exist.
unsigned Be16(const std::uint8_t* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
std::uint32_t Be32(const std::uint8_t* p) { return static_cast<std::uint32_t>(Be16(p)) << 16 | Be16(p + 2); }

struct Header {
    const char* type;
    std::uint32_t width, height;
};

// Format and size from the first bytes, so that a hostile size is refused before the decoder
// allocates for it.
std::optional<Header> ReadHeader(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t PNG[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The 24 bytes are the signature (8), the chunk's length and type (4 each), then width and
    // height (4 each).
    if (b.size() >= 24 && std::memcmp(b.data(), PNG, 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0)
        return Header{"PNG", Be32(b.data() + 16), Be32(b.data() + 20)};
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    // JPEG: walk the marker segments to the first start-of-frame.
    std::size_t i = 2;
    // Four bytes cover a marker and the length after it. Each round moves i forward, so the walk
    // ends.
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return std::nullopt;
        const std::uint8_t marker = b[i + 1];
        // Extra 0xFF bytes may pad a marker; step by one until the last of them.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // These markers stand alone, with no length to skip.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            i += 2;
            continue;
        }
        const unsigned length = Be16(b.data() + i + 2);
        // The three values left out lie in the same range but do not start a frame.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 9 > b.size()) return std::nullopt;
            // Height comes before width in the frame segment.
            return Header{"JPG", Be16(b.data() + i + 7), Be16(b.data() + i + 5)};
        }
        // The length includes its own two bytes, so less than 2 is malformed. A segment at 2 with
        // length 16 puts the next marker at 20.
        if (length < 2) return std::nullopt;
        i += 2 + length;
    }
    return std::nullopt;
}
}  // namespace

std::uint64_t Texture::NextVersion() {
    // One counter serves all textures and threads. Relaxed order is enough, since only the
    // uniqueness of the number matters.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Texture::Texture(int width, int height) : Texture(width, height, false) {}

Texture::Texture(int width, int height, bool target) : width_(width), height_(height), target_(target) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        throw std::invalid_argument("texture size out of range");
    }
    // Starts as transparent black. The largest size takes 1 GiB, while a target takes nothing.
    if (!target) pixels_.assign(static_cast<std::size_t>(width) * height * 4, 0);
}

std::unique_ptr<Texture> Texture::Target(int width, int height) {
    return std::unique_ptr<Texture>(new Texture(width, height, true));
}

std::unique_ptr<Texture> Texture::Decode(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.empty()) {
        if (error) *error = "empty image data";
        return nullptr;
    }
    const auto header = ReadHeader(bytes);
    if (!header) {
        if (error) *error = "not a PNG or JPEG image";
        return nullptr;
    }
    if (header->width == 0 || header->height == 0 || header->width > MAX_DECODE_SIDE ||
        header->height > MAX_DECODE_SIDE ||
        static_cast<std::uint64_t>(header->width) * header->height * 4 > MAX_DECODED_BYTES) {
        if (error)
            *error = "image of " + std::to_string(header->width) + "x" + std::to_string(header->height) +
                     " is past the limit of " + std::to_string(MAX_DECODE_SIDE) + " per side and " +
                     std::to_string(MAX_DECODED_BYTES >> 20) + " MiB decoded";
        return nullptr;
    }
    // SDL takes the length as an int, so the cast below must not overflow.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        if (error) *error = "image data too large";
        return nullptr;
    }
    // The decoders' one-time set-up happens once, so that images can decode on several threads.
    [[maybe_unused]] static const int DECODERS = IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes SDL_image close `rw`, also when decoding fails.
    SurfacePtr decoded(rw ? IMG_LoadTyped_RW(rw, 1, header->type) : nullptr);
    if (!decoded) {
        if (error) *error = IMG_GetError();
        return nullptr;
    }
    // Decoders return various layouts, such as palettes or three bytes per pixel; this brings them
    // to one.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ABGR8888, 0));
    if (!rgba) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    // The limits were applied to the header's size, so a surface of another size is refused.
    if (rgba->w <= 0 || rgba->h <= 0 || static_cast<std::uint32_t>(rgba->w) != header->width ||
        static_cast<std::uint32_t>(rgba->h) != header->height) {
        if (error) *error = "image size out of range";
        return nullptr;
    }
    auto tex = std::make_unique<Texture>(rgba->w, rgba->h);
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are copied singly because the surface's pitch may be larger than the row's own
        // bytes.
        std::memcpy(tex->pixels_.data() + y * row, src + static_cast<std::size_t>(y) * rgba->pitch, row);
    }
    return tex;
}

bool Texture::SavePng(const std::string& path, std::string* error) const {
    if (target_) {
        if (error) *error = "a render target keeps no pixels to save";
        return false;
    }
    return SaveRgbaPng(pixels_.data(), width_, height_, path, error);
}

bool Texture::SaveRgbaPng(const std::uint8_t* rgba, int width, int height, const std::string& path,
                          std::string* error) {
    // Wraps the caller's pixels without copying them, so `rgba` must hold width * height * 4 bytes
    // until the save is done. The cast only satisfies SDL's signature; saving just reads.
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), width, height, 32, width * 4,
                                                    SDL_PIXELFORMAT_ABGR8888));
    if (!s) {
        if (error) *error = SDL_GetError();
        return false;
    }
    if (IMG_SavePNG(s.get(), path.c_str()) != 0) {
        if (error) *error = IMG_GetError();
        return false;
    }
    return true;
}

void Texture::SetPixel(int x, int y, Color32 c) {
    // Writes outside the image are ignored, so callers may draw past the edges.
    if (target_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
}

Color32 Texture::GetPixel(int x, int y) const {
    if (target_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // At width 10, the texel x = 3, y = 2 starts at byte (2 * 10 + 3) * 4 = 92.
    const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Texture::Fill(Color32 c) {
    // For a target the array is empty and the loop does not run.
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = c.r; pixels_[i + 1] = c.g; pixels_[i + 2] = c.b; pixels_[i + 3] = c.a;
    }
}

}  // namespace zq
