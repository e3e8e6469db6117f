#pragma once
// TextRenderer: lays out a (rich) text in lines — breaking at spaces when a wrap width is given,
// inside a word only when the word alone is too wide — and rasterises it with SDL2_ttf into a
// white texture whose alpha is the glyph coverage (labels tint it at draw time). Underlines are
// drawn under underlined spans; link spans report their boxes for hit testing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Rect.h"
#include "runtime/gfx/Texture.h"

namespace zq {

class FontLibrary;

class TextRenderer {
public:
    struct Request {
        std::string text;
        bool rich = true;
        bool bold = false;
        int pixelSize = 16;
        float wrapWidth = 0.0f;  // pixels; 0 or less: no wrapping
        int hAlign = 0;          // 0 left, 1 centre, 2 right (lines within the block)
    };
    struct LinkBox {
        int link = -1;
        Rect box;  // pixels, origin at the texture's top-left, y down
    };
    struct Result {
        std::unique_ptr<Texture> texture;  // null for empty text
        float width = 0.0f, height = 0.0f;  // pixels
        int lineCount = 0;
        std::vector<LinkBox> linkBoxes;
        std::vector<std::string> links;
    };

    static Result Render(FontLibrary& fonts, const Request& request);
    // How many texts were rasterised since the start (benchmarks show text caching with it).
    static std::uint64_t RenderCount();
};

}  // namespace zq
