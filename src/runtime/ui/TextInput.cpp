/*
 * Edits one line of UTF-8 text and draws its caret. Text events change text_ and caret_, a byte
 * offset that moves by whole code points, while unfinished IME input waits in composition_.
 * PreDraw joins the two into the label and then scrolls it, and Draw adds the blinking caret on
 * top. Editing works only between OnFocus and OnBlur, and the scrolling has to follow the label's
 * text because it measures that text.
 */
#include "runtime/ui/TextInput.h"

#include <algorithm>
#include <cmath>

#include "runtime/ui/EventSystem.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/PointerEventData.h"
#include "runtime/ui/UiDrawContext.h"

namespace zq {

namespace {
// In UTF-8 every byte after the first of a sequence has the form 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

std::size_t PrevCodepoint(const std::string& s, std::size_t i) {
    if (i == 0) return 0;
    // Steps back over continuation bytes to the lead byte. In a one-byte character followed by a
    // two-byte one, offset 3 leads to 1, not to 2.
    --i;
    while (i > 0 && IsContinuation(static_cast<unsigned char>(s[i]))) --i;
    return i;
}
std::size_t NextCodepoint(const std::string& s, std::size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}
// A code point's weight against the limit: a four-byte sequence is two UTF-16 units.
int Weight(bool utf16, std::size_t from, std::size_t to) { return utf16 && to - from == 4 ? 2 : 1; }
// The byte length of the longest prefix of `s` that weighs at most `room`.
std::size_t FitPrefix(const std::string& s, int room, bool utf16) {
    // Stops at the first code point that does not fit, so none is cut in half and none is skipped.
    // With room for 3 UTF-16 units, two letters and then a four-byte character give 2: one unit is
    // left, but two are needed.
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t next = NextCodepoint(s, i);
        const int w = Weight(utf16, i, next);
        if (w > room) break;
        room -= w;
        i = next;
    }
    return i;
}
int WeightOf(const std::string& s, bool utf16) {
    int n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t next = NextCodepoint(s, i);
        n += Weight(utf16, i, next);
        i = next;
    }
    return n;
}
}  // namespace

std::unique_ptr<Component> TextInput::Clone() const {
    auto c = std::make_unique<TextInput>(*this);
    // Focus belongs to the original. A copy that kept the flag would draw a caret and accept text
    // events without having been focused.
    c->focused_ = false;
    c->composition_.clear();
    return c;
}

void TextInput::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    textComponent = map.Map(textComponent);
    placeholder = map.Map(placeholder);
}

// Single line: control characters (newlines included) are dropped; so is anything past the limit.
std::string TextInput::Sanitize(const std::string& utf8) const {
    std::string out;
    out.reserve(utf8.size());
    // The bytes must be unsigned: as signed values, those of multi-byte characters would be
    // negative and fall under the control test. The length limit is applied by
    // SetTextWithoutNotify and Insert.
    for (unsigned char c : utf8) {
        if (c < 0x20 || c == 0x7F) continue;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

void TextInput::SetTextWithoutNotify(const std::string& utf8) {
    text_ = Sanitize(utf8);
    if (characterLimit > 0) text_.resize(FitPrefix(text_, characterLimit, limitInUtf16Units));
    caret_ = text_.size();
    composition_.clear();
}

void TextInput::SetText(const std::string& utf8) {
    std::string before = text_;
    SetTextWithoutNotify(utf8);
    // Compares the stored results, so a new string that differs only in dropped characters raises
    // no event.
    if (text_ != before) onValueChanged.Invoke(text_);
}

void TextInput::Insert(const std::string& raw) {
    std::string s = Sanitize(raw);
    if (characterLimit > 0) {
        // Only the part that fits is inserted: with a limit of 5 and 3 letters present, a paste of
        // 4 letters adds 2.
        const int room = characterLimit - WeightOf(text_, limitInUtf16Units);
        if (room <= 0) return;
        s.resize(FitPrefix(s, room, limitInUtf16Units));
    }
    if (s.empty()) return;
    text_.insert(caret_, s);
    caret_ += s.size();
    onValueChanged.Invoke(text_);
}

void TextInput::OnFocus(float timeSec) {
    focused_ = true;
    caret_ = text_.size();
    // The blink counts from here, so the caret is visible as soon as the field gets focus.
    lastEditSec_ = timeSec;
}

void TextInput::OnBlur() {
    // Makes a second blur harmless. The flag is cleared before onEndEdit runs, so a handler that
    // blurs the field again does not raise the event twice.
    if (!focused_) return;
    focused_ = false;
    composition_.clear();
    onEndEdit.Invoke(text_);
}

void TextInput::OnPress(PointerEventData& e) {
    // The request goes through the event system; focused_ itself is set only in OnFocus.
    if (e.eventSystem) e.eventSystem->SetFocus(this);
}

void TextInput::HandleTextEvent(const Input::TextEvent& e, float timeSec) {
    if (!focused_) return;
    lastEditSec_ = timeSec;
    if (caret_ > text_.size()) caret_ = text_.size();
    switch (e.type) {
        case Input::TextEventType::Text:
            // Committed text takes the place of the composition that led to it.
            composition_.clear();
            Insert(e.text);
            break;
        case Input::TextEventType::Composition:
            // Kept apart from text_, so a composition raises no onValueChanged and does not count
            // against the limit until it is committed.
            composition_ = Sanitize(e.text);
            break;
        case Input::TextEventType::Key:
            if (!composition_.empty()) break;  // the IME owns the keys while composing
            switch (e.key) {
                case Input::Key::Backspace:
                    if (caret_ > 0) {
                        std::size_t p = PrevCodepoint(text_, caret_);
                        text_.erase(p, caret_ - p);
                        caret_ = p;
                        onValueChanged.Invoke(text_);
                    }
                    break;
                case Input::Key::Delete:
                    if (caret_ < text_.size()) {
                        // The caret stays put, since the bytes after it move up to its offset.
                        text_.erase(caret_, NextCodepoint(text_, caret_) - caret_);
                        onValueChanged.Invoke(text_);
                    }
                    break;
                case Input::Key::Left: caret_ = PrevCodepoint(text_, caret_); break;
                case Input::Key::Right: caret_ = NextCodepoint(text_, caret_); break;
                case Input::Key::Home: caret_ = 0; break;
                case Input::Key::End: caret_ = text_.size(); break;
                default: break;  // Return and Escape: the event system ends editing
            }
            break;
    }
}

void TextInput::PreDraw() {
    Selectable::PreDraw();
    if (textComponent) {
        textComponent->richText = false;  // typed text is never markup
        textComponent->wrap = false;
        if (composition_.empty()) {
            if (textComponent->text != text_) textComponent->text = text_;
        } else {
            std::string shown = text_;
            // The composition appears at the caret, as it will once committed, while text_ stays
            // as it was.
            shown.insert(std::min(caret_, shown.size()), composition_);
            textComponent->text = std::move(shown);
        }
    }
    if (placeholder) placeholder->node().SetActive(text_.empty() && composition_.empty());
    if (textComponent) ScrollToCaret();
}

// A text wider than the field slides left so that the caret stays in view; without focus the
// field shows the start of its text.
void TextInput::ScrollToCaret() {
    RectTransform& lr = textComponent->node().Rect();
    // The label's own x is read once, before the first shift. Since the last line of this method
    // overwrites that x, reading it again would add the scroll up from frame to frame.
    if (!scrollBaseSet_) {
        scrollBase_ = lr.anchoredPosition.x;
        scrollBaseSet_ = true;
    }
    const Rect r = lr.rect();
    const float textW = textComponent->RenderedSize().x;
    if (!focused_ || textW <= r.width) {
        scroll_ = 0.0f;
    } else {
        // A byte offset into the label's shown text, which includes the composition, so the caret
        // stands after it.
        const std::size_t at = std::min(caret_, text_.size()) + composition_.size();
        const float cx = textComponent->CaretLocalX(at) - textComponent->TextLocalRect().x;
        const float margin = std::min(4.0f, r.width * 0.1f);
        // Scrolls just far enough. With a width of 100, a margin of 4 and the caret at 150,
        // scroll_ becomes 54 and the caret shows at 96.
        if (cx - scroll_ > r.width - margin) scroll_ = cx - r.width + margin;
        if (cx - scroll_ < 0.0f) scroll_ = cx;
        // After a deletion the old scroll may be too large for the shorter text; this pulls it
        // back so that no wide gap opens on the right.
        scroll_ = std::clamp(scroll_, 0.0f, textW - r.width + margin);
    }
    lr.anchoredPosition.x = scrollBase_ - scroll_;
}

void TextInput::Draw(UiDrawContext& ctx) {
    Selectable::Draw(ctx);
    if (!focused_ || !textComponent) return;
    // Visible for the first half of each second since the last edit, so the caret stays solid
    // during steady typing.
    if (std::fmod(ctx.timeSec - lastEditSec_, 1.0f) >= 0.5f) return;  // blink
    std::size_t at = std::min(caret_, text_.size()) + composition_.size();
    float cx = textComponent->CaretLocalX(at);
    Rect tr = textComponent->node().Rect().rect();
    float lineH = textComponent->fontSize * 1.2f;
    float cy = tr.center().y;
    // From the label's space into this node's.
    Matrix2D toHere = node().LocalToWorld().Inverse() * textComponent->node().LocalToWorld();
    Vector2 p0 = toHere.Apply({cx, cy - lineH * 0.5f}), p1 = toHere.Apply({cx, cy + lineH * 0.5f});
    // Dividing by the canvas scale keeps the caret equally wide on screen: at scale 2 it is 1
    // unit. The lower bound avoids a division by zero.
    float w = 2.0f / std::max(ctx.canvasScale, 0.01f);
    // Text longer than the field runs under its mask; the caret stays inside the field.
    Rect fr = node().Rect().rect();
    p0.x = p1.x = std::clamp(p0.x, fr.xMin() + w, fr.xMax() - w);
    Color c = caretColor;
    c.a *= ctx.alpha;
    ctx.AddQuad(nullptr, Rect::MinMax(p0.x - w * 0.5f, p0.y, p0.x + w * 0.5f, p1.y), {0, 0, 1, 1}, c);
}

}  // namespace zq
