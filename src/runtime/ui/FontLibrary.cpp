/*
 * Resolves a family name or path to a regular and a bold font file, then serves SDL_ttf faces from
 * a bounded cache keyed by pixel size and weight. Find needs no FontLibrary object; its result
 * goes to the constructor, which starts SDL_ttf. Measure, LineHeight and Ascent all go through
 * Get, so even a measurement can open one face and close another.
 */
#include "runtime/ui/FontLibrary.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include "runtime/Log.h"

namespace zq {

namespace {
const std::shared_ptr<LogChannel>& LOG() {
    static const std::shared_ptr<LogChannel> CHANNEL = LogChannel::Get("FontLibrary");
    return CHANNEL;
}
}  // namespace

void FontLibrary::FontCloser::operator()(_TTF_Font* f) const { TTF_CloseFont(f); }

namespace {
// fontconfig's file for a pattern such as "DejaVu Sans:bold"; empty when nothing matches.
std::string Locate(FcConfig* config, const std::string& pattern) {
    std::string found;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (pat) {
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pat, &result);
        if (match) {
            FcChar8* file = nullptr;
            // The string belongs to the matched pattern, so it is copied into found before the
            // pattern is destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                found = reinterpret_cast<const char*>(file);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    return found;
}
}  // namespace

FontLibrary::Files FontLibrary::Find(const std::string& familyOrPath) {
    Files files;
    files.asked = familyOrPath;
    std::error_code ec;
    // A name with a slash that is no regular file falls through and is looked up as a family. The
    // error_code overload reports a bad path as false instead of throwing.
    if (familyOrPath.find('/') != std::string::npos && std::filesystem::is_regular_file(familyOrPath, ec)) {
        files.regular = files.bold = familyOrPath;
        return files;
    }
    const std::string family = familyOrPath.empty() ? DEFAULT_FAMILY : familyOrPath;
    // One configuration for both faces: loading it is most of a lookup's cost.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return files;
    files.regular = Locate(config, family);
    files.bold = Locate(config, family + ":bold");
    FcConfigDestroy(config);
    if (files.bold.empty()) files.bold = files.regular;
    return files;
}

FontLibrary::FontLibrary(const Files& files) : regularPath_(files.regular), boldPath_(files.bold) {
    // Checked before TTF_Init, so a missing font leaves nothing to shut down.
    if (regularPath_.empty()) throw std::runtime_error("no font found for \"" + files.asked + "\"");
    if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
    LOG()->Info("font " + regularPath_);
}

FontLibrary::~FontLibrary() {
    // Members are destroyed only after this body, so the faces must be closed by hand while
    // SDL_ttf is still running.
    faces_.clear();
    TTF_Quit();
}

_TTF_Font* FontLibrary::Get(int pixelSize, bool bold) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    auto key = std::make_pair(pixelSize, bold);
    auto it = faces_.find(key);
    if (it != faces_.end()) {
        it->second.lastUse = ++uses_;
        return it->second.font.get();
    }
    // Reached only on a miss. Evicting here invalidates the pointer handed out earlier for the
    // least recently used face.
    if (faces_.size() >= MAX_OPEN_FACES) {
        faces_.erase(std::min_element(faces_.begin(), faces_.end(),
                                      [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; }));
    }
    const std::string& path = bold ? boldPath_ : regularPath_;
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (!f) {
        LOG()->Error("cannot open font " + path + ": " + TTF_GetError());
    } else {
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        // Bold is synthesised only when both weights share one file; a real bold file would
        // otherwise be thickened twice.
        if (bold && boldPath_ == regularPath_) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    }
    // A failed open is stored as null too, so repeated requests return null without retrying or
    // logging until the entry is evicted.
    Face& slot = faces_[key];
    slot.font.reset(f);
    slot.lastUse = ++uses_;
    return f;
}

Vector2 FontLibrary::Measure(int pixelSize, bool bold, const std::string& utf8) {
    TTF_Font* f = Get(pixelSize, bold);
    if (!f) return {};
    int w = 0, h = 0;
    // Empty text still gets the font's height, with width 0.
    if (utf8.empty() || TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0) return {0.0f, static_cast<float>(TTF_FontHeight(f))};
    return {static_cast<float>(w), static_cast<float>(h)};
}

int FontLibrary::LineHeight(int pixelSize) {
    TTF_Font* f = Get(pixelSize, false);
    return f ? TTF_FontLineSkip(f) : pixelSize;
}

int FontLibrary::Ascent(int pixelSize) {
    TTF_Font* f = Get(pixelSize, false);
    return f ? TTF_FontAscent(f) : pixelSize;
}

}  // namespace zq
