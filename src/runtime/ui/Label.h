#pragma once
// Label: UTF-8 text drawn in its node's rect with a font size in UI units, a colour, an
// alignment and optional wrapping at the rect's width. With richText, the markup of RichText
// applies (<u>, <b>, <link="address">); a click on a link raises onLinkClicked with its
// address (the label must stay a raycast target for that). The rasterised text is cached and
// rendered again only when the text, size, wrap width, alignment or drawn scale change;
// colour and alpha are applied as a tint.
#include <memory>
#include <optional>
#include <string>

#include "runtime/ui/Graphic.h"
#include "runtime/ui/TextRenderer.h"
#include "runtime/ui/UiEvent.h"

namespace zq {

class FontLibrary;

class Label final : public Graphic {
public:
    enum class Alignment {
        UPPER_LEFT, UPPER_CENTER, UPPER_RIGHT,
        MIDDLE_LEFT, MIDDLE_CENTER, MIDDLE_RIGHT,
        LOWER_LEFT, LOWER_CENTER, LOWER_RIGHT,
    };

    std::string text;
    float fontSize = 24.0f;
    Alignment alignment = Alignment::MIDDLE_CENTER;
    bool wrap = true;
    bool richText = true;
    bool bold = false;
    // One line cut to the rect's width with a trailing "…" when it does not fit (markup is
    // dropped from a cut text).
    bool ellipsis = false;
    // > 0: rasterise at this many pixels per UI unit whatever scale the label is drawn at, so an
    // animated size (a growing floating text) costs no new rendering; the texture is stretched.
    float rasterScale = 0.0f;
    UiEvent<const std::string&> onLinkClicked;

    Label() = default;
    Label(const Label& o);

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Label>(*this); }
    void Draw(UiDrawContext& ctx) override;
    bool TakesPointer(PointerKind kind) const override;
    void OnPointer(PointerKind kind, PointerEventData& e) override;

    // The link under a canvas-pixel point, as last drawn; empty optional when there is none.
    std::optional<std::string> LinkAt(Vector2 world) const;
    // Lines in the last rendering (0 before the first draw).
    int LineCount() const { return cache_.result.lineCount; }
    // Size of the last rendered text block in UI units.
    Vector2 RenderedSize() const;
    // Local x (UI units) of the boundary after `byteIndex` bytes of the first line, for carets.
    float CaretLocalX(std::size_t byteIndex) const;
    // Local rect (UI units) of the rendered text block as last drawn.
    Rect TextLocalRect() const { return cache_.localRect; }

private:
    void EnsureRendered(UiDrawContext& ctx);
    std::string FitText(FontLibrary& fonts, int pixelSize, float widthPixels) const;

    struct Cache {
        Cache() = default;
        Cache(const Cache&) {}  // a copy renders its own text
        Cache& operator=(const Cache&) { return *this; }
        TextRenderer::Request request;
        std::string source;  // the text as set; request.text may be its cut form
        float fitWidth = 0;  // the pixel width it was cut to (0: not cut)
        bool valid = false;
        TextRenderer::Result result;
        FontLibrary* fonts = nullptr;
        float scale = 1.0f;          // pixels per UI unit the text was rendered for
        float lastSeenScale = 0.0f;  // the drawn scale one frame ago
        Rect localRect;  // where the text block sat in local space at the last draw
    };
    Cache cache_;
};

}  // namespace zq
