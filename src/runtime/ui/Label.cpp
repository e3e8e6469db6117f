/*
 * Rasterises a label's text into a cached texture, draws it as one quad, and answers caret and
 * link queries from that cache. Draw first calls EnsureRendered, which renders again only when an
 * input has changed, then aligns the block and records its local rect. RenderedSize, CaretLocalX,
 * LinkAt and TakesPointer read what the last draw left, so they mean little before one. Cached
 * sizes are in texture pixels and the node's rect is in UI units; the cached scale converts
 * between them.
 */
#include "runtime/ui/Label.h"

#include <cmath>
#include <vector>

#include "runtime/ui/FontLibrary.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/PointerEventData.h"
#include "runtime/ui/RichText.h"
#include "runtime/ui/UiDrawContext.h"

namespace zq {

// The cache is left out and starts empty. A new public field has to be added to this list, or
// clones silently get its default.
Label::Label(const Label& o)
    : Graphic(o),
      text(o.text),
      fontSize(o.fontSize),
      alignment(o.alignment),
      wrap(o.wrap),
      richText(o.richText),
      bold(o.bold),
      ellipsis(o.ellipsis),
      rasterScale(o.rasterScale),
      onLinkClicked(o.onLinkClicked) {}

void Label::EnsureRendered(UiDrawContext& ctx) {
    if (!ctx.fonts) return;
    Rect r = node().Rect().rect();
    // Rendered at the scale the label is drawn at (canvas scale times any node scale), so that
    // one texel is one pixel. While a scale animates, small changes keep the old texture until
    // the scale settles: a pop-in tween costs a few renders, not one per frame.
    float scale = std::sqrt(std::abs(ctx.world.Determinant()));
    // The square root of the determinant averages uneven scales: 2 by 3 gives about 2.45. Writing
    // the test as a negation also catches NaN.
    if (!(scale > 0.01f) || !std::isfinite(scale)) scale = ctx.canvasScale > 0 ? ctx.canvasScale : 1.0f;
    const float seen = cache_.lastSeenScale;
    cache_.lastSeenScale = scale;
    // With a cached scale of 2.0, a first frame at 2.03 is within 2% and keeps the old texture; a
    // second frame at 2.03 equals the last one seen, so the text is rendered at 2.03. A jump to
    // 2.05 renders at once.
    if (cache_.valid && std::abs(scale - cache_.scale) <= 0.02f * cache_.scale && scale != seen) scale = cache_.scale;
    if (rasterScale > 0.0f) scale = rasterScale;
    const int pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
    // The 0.01 keeps a product such as 199.999 from flooring to 199. Ellipsis overrides wrap, so
    // at most one of the two widths is non-zero.
    const float wrapWidth = wrap && !ellipsis ? std::floor(r.width * scale + 0.01f) : 0.0f;
    const float fitWidth = ellipsis ? std::floor(r.width * scale + 0.01f) : 0.0f;
    // Relies on the enum's order, three columns per row: MIDDLE_RIGHT is 5, giving column 2 here
    // and row 1 in Draw.
    const int hAlign = static_cast<int>(alignment) % 3;
    // Compared in place: a steady label costs no copy and no allocation per frame.
    const TextRenderer::Request& old = cache_.request;
    // The text is compared with source, because request.text may hold the shortened form and would
    // then never match.
    if (cache_.valid && cache_.fonts == ctx.fonts && cache_.source == text && cache_.fitWidth == fitWidth &&
        old.rich == richText && old.bold == bold && old.pixelSize == pixelSize && old.wrapWidth == wrapWidth &&
        old.hAlign == hAlign && cache_.scale == scale) {
        return;
    }
    TextRenderer::Request req;
    req.text = fitWidth > 0 ? FitText(*ctx.fonts, pixelSize, fitWidth) : text;
    cache_.source = text;
    cache_.fitWidth = fitWidth;
    req.rich = richText;
    req.bold = bold;
    req.pixelSize = pixelSize;
    req.wrapWidth = wrapWidth;
    req.hAlign = hAlign;
    cache_.request = std::move(req);
    cache_.fonts = ctx.fonts;
    cache_.scale = scale;
    cache_.result = TextRenderer::Render(*ctx.fonts, cache_.request);
    cache_.valid = true;
}

std::string Label::FitText(FontLibrary& fonts, int pixelSize, float widthPixels) const {
    std::string plain = RichText::Parse(text, richText).PlainText();
    if (const auto nl = plain.find('\n'); nl != std::string::npos) plain.resize(nl);
    if (fonts.Measure(pixelSize, bold, plain).x <= widthPixels && plain.size() == text.size()) return text;
    if (fonts.Measure(pixelSize, bold, plain).x <= widthPixels) return plain;
    // Code point boundaries; the longest prefix that fits with the mark wins.
    static const std::string MARK = "\xE2\x80\xA6";
    std::vector<std::size_t> cuts;
    // UTF-8 continuation bytes look like 10xxxxxx, so a cut is never placed before one. For "aé",
    // three bytes long, the cuts are 1 and 3.
    for (std::size_t i = 1; i <= plain.size(); ++i)
        if (i == plain.size() || (static_cast<unsigned char>(plain[i]) & 0xC0) != 0x80) cuts.push_back(i);
    std::size_t lo = 0, hi = cuts.size();  // cuts[0..lo) fit
    // Binary search for the number of prefixes that fit, taking width to grow with length. With
    // four cuts of which two fit, mid 2 fails, mid 1 fits, and lo ends at 2, so cuts[1] is used.
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        std::string candidate = plain.substr(0, cuts[mid]);
        while (!candidate.empty() && candidate.back() == ' ') candidate.pop_back();
        if (fonts.Measure(pixelSize, bold, candidate + MARK).x <= widthPixels) lo = mid + 1;
        else hi = mid;
    }
    // When not even one character fits beside the mark, the mark is returned alone.
    std::string cut = lo == 0 ? std::string() : plain.substr(0, cuts[lo - 1]);
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    return cut + MARK;
}

void Label::Draw(UiDrawContext& ctx) {
    EnsureRendered(ctx);
    const auto& res = cache_.result;
    const float s = cache_.scale > 0 ? cache_.scale : 1.0f;
    Rect r = node().Rect().rect();
    float w = res.width / s, h = res.height / s;
    int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    // The column takes 0, half or all of the spare width: a 60-unit block in a 100-unit rect
    // starts at 0, 20 or 40. The row does the same downwards from the top edge, since y points up.
    float x = r.x + (r.width - w) * 0.5f * static_cast<float>(col);
    float yTop = r.yMax() - (r.height - h) * 0.5f * static_cast<float>(row);
    // Whole pixels keep glyphs crisp when nothing rotates or scales the label.
    if (ctx.world.IsAxisAligned() && std::abs(ctx.world.a - s) < 1e-4f && std::abs(ctx.world.d - s) < 1e-4f) {
        // The pixel shift is divided by the scale to return to local units: at scale 2, a left
        // edge at pixel 10.4 moves by -0.2 units.
        Vector2 p = ctx.world.Apply({x, yTop});
        Vector2 snapped{std::round(p.x), std::round(p.y)};
        x += (snapped.x - p.x) / s;
        yTop += (snapped.y - p.y) / s;
    }
    // Stored before the texture check, so the rect stays current even when there is nothing to
    // draw.
    cache_.localRect = {x, yTop - h, w, h};
    if (!res.texture) return;
    ctx.AddQuad(res.texture.get(), cache_.localRect, {0, 0, 1, 1}, DrawColor(ctx.alpha));
}

Vector2 Label::RenderedSize() const {
    const float s = cache_.scale > 0 ? cache_.scale : 1.0f;
    return {cache_.result.width / s, cache_.result.height / s};
}

// byteIndex counts bytes of the plain text, without markup, and is clamped to the end of the first
// line.
float Label::CaretLocalX(std::size_t byteIndex) const {
    const Rect& lr = cache_.localRect;
    if (!cache_.fonts || !cache_.valid) return lr.x;
    std::string plain = RichText::Parse(text, richText).PlainText();
    std::size_t nl = plain.find('\n');
    if (nl != std::string::npos) plain.resize(nl);
    if (byteIndex > plain.size()) byteIndex = plain.size();
    float full = cache_.fonts->Measure(cache_.request.pixelSize, bold, plain).x;
    float prefix = cache_.fonts->Measure(cache_.request.pixelSize, bold, plain.substr(0, byteIndex)).x;
    // Places the first line inside the block. With a 200-pixel block, a 120-pixel line, centring
    // and a 30-pixel prefix, the offset is 40, and at scale 2 the caret lies 35 units from the
    // block's left edge.
    float lineOffset = (cache_.result.width - full) * 0.5f * static_cast<float>(cache_.request.hAlign);
    return lr.x + (lineOffset + prefix) / cache_.scale;
}

std::optional<std::string> Label::LinkAt(Vector2 world) const {
    const auto& res = cache_.result;
    if (res.linkBoxes.empty()) return std::nullopt;
    Vector2 p = node().WorldToLocal(world);
    const Rect& lr = cache_.localRect;
    // Local to texture pixels (origin top-left, y down).
    float tx = (p.x - lr.x) * cache_.scale, ty = (lr.yMax() - p.y) * cache_.scale;
    for (const auto& b : res.linkBoxes) {
        // Boxes are half-open, so a point on the shared edge of two neighbours belongs to just
        // one.
        if (tx >= b.box.xMin() && tx < b.box.xMax() && ty >= b.box.yMin() && ty < b.box.yMax()) {
            if (b.link >= 0 && b.link < static_cast<int>(res.links.size())) return res.links[static_cast<std::size_t>(b.link)];
        }
    }
    return std::nullopt;
}

// Without links the label declines the click, so the search for a taker goes on to its ancestors,
// such as a button around it.
bool Label::TakesPointer(PointerKind kind) const {
    return kind == PointerKind::Click && !cache_.result.linkBoxes.empty();
}

void Label::OnPointer(PointerKind kind, PointerEventData& e) {
    if (kind != PointerKind::Click) return;
    // The press and the release must both be on the same link.
    auto atPress = LinkAt(e.pressPosition);
    auto atUp = LinkAt(e.position);
    // Addresses are compared, not boxes, so pressing one piece of a link split over two lines and
    // releasing on the other still counts.
    if (atPress && atUp && *atPress == *atUp) onLinkClicked.Invoke(*atUp);
}

}  // namespace zq
