#pragma once
// FontLibrary: finds a font file through fontconfig (DejaVu Sans unless a setting names another
// family or a file path), opens it with SDL2_ttf at each pixel size asked for, and keeps those
// faces open. Regular and bold faces; DejaVu covers Latin and Cyrillic.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "runtime/Vector2.h"

struct _TTF_Font;

namespace zq {

class FontLibrary {
public:
    static constexpr const char* DEFAULT_FAMILY = "DejaVu Sans";

    // The files of a family (or the one file a path names), found before the library opens:
    // fontconfig's first lookup reads its whole configuration, which can happen on any thread
    // while other start-up work goes on. `regular` is empty when nothing matches.
    struct Files {
        std::string asked;
        std::string regular;
        std::string bold;
    };
    static Files Find(const std::string& familyOrPath = DEFAULT_FAMILY);

    // `familyOrPath`: a fontconfig family name or a path to a .ttf/.otf file. Throws
    // std::runtime_error when SDL2_ttf cannot start or no font file can be found.
    explicit FontLibrary(const std::string& familyOrPath = DEFAULT_FAMILY) : FontLibrary(Find(familyOrPath)) {}
    explicit FontLibrary(const Files& files);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Faces kept open at once; the least recently used is closed for a new one. Text is drawn
    // at many sizes (zoom, animations), and every open face holds its own tables (~150 KB).
    static constexpr std::size_t MAX_OPEN_FACES = 24;

    // The face at that pixel size (clamped to 1..512); null only when the file cannot be opened.
    // Valid until the next call that asks for another face.
    _TTF_Font* Get(int pixelSize, bool bold);
    std::size_t OpenFaces() const { return faces_.size(); }
    // Width and height in pixels of a single line of UTF-8 text.
    Vector2 Measure(int pixelSize, bool bold, const std::string& utf8);
    int LineHeight(int pixelSize);
    int Ascent(int pixelSize);

    const std::string& RegularPath() const { return regularPath_; }
    const std::string& BoldPath() const { return boldPath_; }

private:
    struct FontCloser {
        void operator()(_TTF_Font* f) const;
    };
    std::string regularPath_;
    std::string boldPath_;
    struct Face {
        std::unique_ptr<_TTF_Font, FontCloser> font;
        std::uint64_t lastUse = 0;
    };
    std::map<std::pair<int, bool>, Face> faces_;
    std::uint64_t uses_ = 0;
};

}  // namespace zq
