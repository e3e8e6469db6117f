/*
 * Turns a text into one white texture, with its size and link rectangles. The parsed spans are
 * first cut into words, spaces and newlines with measured widths, which are then placed on lines
 * by a moving pen. A second pass measures the lines for alignment, and a last one draws glyphs and
 * underlines and collects link boxes. Placed entries point into the item list and items index the
 * spans, so both lists must stay unchanged once layout begins.
 */
#include "runtime/ui/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "runtime/ui/FontLibrary.h"
#include "runtime/ui/RichText.h"

namespace zq {

namespace {

enum class ItemKind { Word, Space, Newline };

struct Item {
    ItemKind kind;
    int span;
    std::string text;
    float width = 0.0f;
};

struct Placed {
    const Item* item;
    std::string text;  // may be a piece of the item when a long word was broken
    float x;
    float width;
};

struct Line {
    std::vector<Placed> items;
    float width = 0.0f;  // without trailing spaces
};

// i must be below s.size(), which the callers check.
std::size_t NextCodepoint(const std::string& s, std::size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

}  // namespace

namespace {
std::atomic<std::uint64_t>& Renders() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}
}  // namespace

std::uint64_t TextRenderer::RenderCount() { return Renders().load(std::memory_order_relaxed); }

TextRenderer::Result TextRenderer::Render(FontLibrary& fonts, const Request& req) {
    Renders().fetch_add(1, std::memory_order_relaxed);
    Result result;
    RichText rt = RichText::Parse(req.text, req.rich);
    // Set before the early returns, so links are reported even when no texture is made.
    result.links = rt.links;
    const int px = std::clamp(req.pixelSize, 1, 512);
    // Layout measures with the size and weight that drawing uses later, or the widths would not
    // match the glyphs.
    auto measure = [&](const std::string& s, bool bold) { return fonts.Measure(px, bold, s).x; };

    std::vector<Item> items;
    for (int si = 0; si < static_cast<int>(rt.spans.size()); ++si) {
        const RichText::Span& sp = rt.spans[static_cast<std::size_t>(si)];
        bool bold = sp.bold || req.bold;
        std::size_t i = 0;
        while (i < sp.text.size()) {
            char c = sp.text[i];
            if (c == '\n') { items.push_back({ItemKind::Newline, si, "\n"}); ++i; continue; }
            // Dropped, so "\r\n" makes one line break.
            if (c == '\r') { ++i; continue; }
            if (c == ' ' || c == '\t') {
                // A tab becomes one space, and each blank is its own item, so runs of spaces keep
                // their width.
                items.push_back({ItemKind::Space, si, " ", measure(" ", bold)});
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < sp.text.size() && sp.text[j] != ' ' && sp.text[j] != '\t' && sp.text[j] != '\n' && sp.text[j] != '\r') ++j;
            std::string w = sp.text.substr(i, j - i);
            items.push_back({ItemKind::Word, si, w, measure(w, bold)});
            i = j;
        }
    }
    if (items.empty()) return result;

    const float wrap = req.wrapWidth > 0.0f ? req.wrapWidth : 0.0f;
    std::vector<Line> lines(1);
    float penX = 0.0f;
    // Spaces wait here until a word follows on the same line; newLine drops them, so a wrapped
    // line does not start with blanks.
    std::vector<const Item*> pendingSpaces;
    auto newLine = [&] {
        lines.emplace_back();
        penX = 0.0f;
        pendingSpaces.clear();
    };
    auto placeSpaces = [&] {
        for (const Item* s : pendingSpaces) {
            lines.back().items.push_back({s, s->text, penX, s->width});
            penX += s->width;
        }
        pendingSpaces.clear();
    };
    for (std::size_t k = 0; k < items.size();) {
        const Item& it = items[k];
        if (it.kind == ItemKind::Newline) { lines.back().width = penX; newLine(); ++k; continue; }
        if (it.kind == ItemKind::Space) { pendingSpaces.push_back(&it); ++k; continue; }
        // A cluster: words with no space between them (e.g. a link followed by a comma).
        std::size_t end = k;
        float clusterW = 0.0f;
        while (end < items.size() && items[end].kind == ItemKind::Word) clusterW += items[end++].width;
        float spacesW = 0.0f;
        for (const Item* s : pendingSpaces) spacesW += s->width;
        // With wrap 100, the pen at 60, a space of 5 and a cluster of 40, the sum of 105 is too
        // wide and the cluster starts a new line. An empty line is not left, since a new one would
        // have no more room.
        if (wrap > 0.0f && !lines.back().items.empty() && penX + spacesW + clusterW > wrap) {
            lines.back().width = penX;
            newLine();
        }
        placeSpaces();
        for (; k < end; ++k) {
            const Item& w = items[k];
            bool bold = rt.spans[static_cast<std::size_t>(w.span)].bold || req.bold;
            if (wrap <= 0.0f || penX + w.width <= wrap) {
                lines.back().items.push_back({&w, w.text, penX, w.width});
                penX += w.width;
                continue;
            }
            // Too wide even for a line of its own: break between code points.
            std::size_t from = 0;
            while (from < w.text.size()) {
                std::size_t best = from, to = from;
                // Takes the longest piece that fits: at wrap 100 and 30 per code point, three fit
                // (90) and a fourth (120) does not.
                while (to < w.text.size()) {
                    std::size_t next = NextCodepoint(w.text, to);
                    if (penX + measure(w.text.substr(from, next - from), bold) > wrap) break;
                    best = to = next;
                }
                // Either a fresh line or one forced code point follows, so the loop moves on even
                // when nothing fits.
                if (best == from) {
                    if (!lines.back().items.empty()) {  // retry on a line of its own
                        newLine();
                        continue;
                    }
                    best = NextCodepoint(w.text, from);  // one code point wider than the line
                }
                std::string piece = w.text.substr(from, best - from);
                float pw = measure(piece, bold);
                lines.back().items.push_back({&w, piece, penX, pw});
                penX += pw;
                from = best;
                // The last piece leaves the line open, so the next word of the cluster can follow
                // it directly.
                if (from < w.text.size()) newLine();
            }
        }
    }
    lines.back().width = penX;
    for (Line& l : lines) {  // trailing spaces do not count for alignment
        float w = 0.0f;
        for (const Placed& p : l.items) {
            // Measured from words alone, as spaces can be left at a line's end when the word after
            // them moved to a new line.
            if (p.item->kind == ItemKind::Word) w = std::max(w, p.x + p.width);
        }
        l.width = w;
    }

    const int lineSkip = std::max(1, fonts.LineHeight(px));
    const int ascent = fonts.Ascent(px);
    float maxW = 0.0f;
    for (const Line& l : lines) maxW = std::max(maxW, l.width);
    // A texture has at most 16384 pixels a side: an enormous text is cut, never a failure.
    const int texW = std::clamp(static_cast<int>(std::ceil(std::min(maxW, 16384.0f))), 1, 16384);
    const int texH = static_cast<int>(std::clamp<std::size_t>(static_cast<std::size_t>(lineSkip) * lines.size(), 1, 16384));
    result.width = static_cast<float>(texW);
    result.height = static_cast<float>(texH);
    result.lineCount = static_cast<int>(lines.size());
    if (maxW <= 0.0f) {  // only spaces and newlines
        return result;
    }
    auto tex = std::make_unique<Texture>(texW, texH);
    auto pixels = tex->Pixels();
    auto plot = [&](int x, int y, std::uint8_t a) {
        if (x < 0 || y < 0 || x >= texW || y >= texH) return;
        std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * texW + x) * 4];
        p[0] = p[1] = p[2] = 255;
        // Keeps the stronger alpha, so glyphs and underlines that overlap do not erase each other.
        p[3] = std::max(p[3], a);
    };
    // Thickness grows with size: 16 px gives 1 and 48 px gives 3.
    const int underlineThickness = std::max(1, static_cast<int>(std::lround(px / 16.0)));
    // With a skip of 24, an ascent of 18 and 20 px, it starts at min(23, 20) = 20; the min keeps
    // it from running into the next line.
    const int underlineY = std::min(lineSkip - underlineThickness, ascent + std::max(1, px / 10));

    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        const float offset = std::round((maxW - l.width) * 0.5f * static_cast<float>(std::clamp(req.hAlign, 0, 2)));
        const int top = static_cast<int>(li) * lineSkip;
        for (const Placed& p : l.items) {
            const RichText::Span& sp = rt.spans[static_cast<std::size_t>(p.item->span)];
            const bool bold = sp.bold || req.bold;
            const int x0 = static_cast<int>(std::lround(offset + p.x));
            if (p.item->kind == ItemKind::Word) {
                TTF_Font* f = fonts.Get(px, bold);
                std::unique_ptr<SDL_Surface, SurfaceFree> s(
                    f ? TTF_RenderUTF8_Blended(f, p.text.c_str(), SDL_Color{255, 255, 255, 255}) : nullptr);
                // Without a font or a surface the glyphs are skipped, yet the underline and link
                // box below are still made.
                if (s) {
                    // A fixed format puts alpha in the top byte, which the shift by 24 reads.
                    std::unique_ptr<SDL_Surface, SurfaceFree> argb(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_ARGB8888, 0));
                    if (argb && SDL_LockSurface(argb.get()) == 0) {
                        for (int y = 0; y < argb->h; ++y) {
                            // pitch is in bytes and may exceed the row's pixels, so the row is
                            // found by byte offset.
                            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
                            for (int x = 0; x < argb->w; ++x) {
                                auto a = static_cast<std::uint8_t>(row[x] >> 24);
                                if (a) plot(x0 + x, top + y, a);
                            }
                        }
                        SDL_UnlockSurface(argb.get());
                    }
                }
            }
            // Spaces at or past the line's measured width carry no underline and no link.
            const bool trailingSpace = p.item->kind == ItemKind::Space && p.x >= l.width;
            if (sp.underline && !trailingSpace) {
                const int x1 = static_cast<int>(std::lround(offset + p.x + p.width));
                for (int y = underlineY; y < underlineY + underlineThickness; ++y) {
                    for (int x = x0; x < x1; ++x) plot(x, top + y, 255);
                }
            }
            if (sp.link >= 0 && !trailingSpace) {
                Rect box{offset + p.x, static_cast<float>(top), p.width, static_cast<float>(lineSkip)};
                if (!result.linkBoxes.empty()) {
                    LinkBox& last = result.linkBoxes.back();
                    // Neighbouring items of one link on one line share a box: a word over 0..40
                    // and a space over 40..45 give 0..45. A link wrapped onto a second line gets a
                    // new box there.
                    if (last.link == sp.link && last.box.y == box.y && std::abs(last.box.xMax() - box.x) < 0.5f) {
                        last.box.width = box.xMax() - last.box.x;
                        continue;
                    }
                }
                result.linkBoxes.push_back({sp.link, box});
            }
        }
    }
    tex->SetBilinear(true);
    tex->Apply();
    result.texture = std::move(tex);
    return result;
}

}  // namespace zq
