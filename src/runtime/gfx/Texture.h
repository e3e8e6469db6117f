#pragma once
// An RGBA8 image held in memory. Renderer backends keep their GPU copy in `backendData`
// and re-upload when `Version()` moves, so pixel writes become visible after Apply().
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/Color.h"

namespace zq {

class Texture {
public:
    Texture(int width, int height);
    // A texture only a renderer draws into (Renderer::BeginLayer): it keeps no pixels here, so
    // Pixels() is empty and pixel reads give transparent black.
    static std::unique_ptr<Texture> Target(int width, int height);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Largest image Decode accepts: well past the biggest atlas shipped, far below what a
    // hostile header could make the decoder allocate.
    static constexpr std::uint32_t MAX_DECODE_SIDE = 4096;
    static constexpr std::uint64_t MAX_DECODED_BYTES = 32ull << 20;
    // Decodes PNG or JPEG bytes; nullptr (and `error` set) when the bytes are not an image or
    // their header declares a size past the limits (refused before anything is decoded).
    // Any thread may decode, several at once.
    static std::unique_ptr<Texture> Decode(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    // Writes the pixels as a PNG file; false (and `error` set) on failure.
    bool SavePng(const std::string& path, std::string* error = nullptr) const;
    // The same for any tightly packed RGBA8 buffer, top row first (screenshots use it).
    static bool SaveRgbaPng(const std::uint8_t* rgba, int width, int height, const std::string& path,
                            std::string* error = nullptr);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Row 0 is the top row of the image.
    std::span<std::uint8_t> Pixels() { return pixels_; }
    std::span<const std::uint8_t> Pixels() const { return pixels_; }
    void SetPixel(int x, int y, Color32 c);
    Color32 GetPixel(int x, int y) const;
    void Fill(Color32 c);
    // Marks the pixels changed; the next draw uploads them.
    void Apply() { version_ = NextVersion(); }

    bool IsTarget() const { return target_; }
    bool Bilinear() const { return bilinear_; }
    void SetBilinear(bool on) {
        bilinear_ = on;
        version_ = NextVersion();
    }
    // Never the same for two textures alive at different times, so that (address, version)
    // names one content even where a freed texture's address is reused.
    std::uint64_t Version() const { return version_; }
    std::string name;

    // Owned by whichever renderer backend drew this texture last.
    mutable std::shared_ptr<void> backendData;
    mutable std::uint64_t backendVersion = 0;

private:
    Texture(int width, int height, bool target);
    static std::uint64_t NextVersion();

    int width_;
    int height_;
    bool target_ = false;
    bool bilinear_ = true;
    std::uint64_t version_ = NextVersion();
    std::vector<std::uint8_t> pixels_;
};

}  // namespace zq
