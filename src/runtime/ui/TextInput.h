#pragma once
// TextInput: a single-line text field. A press focuses it (the event system then turns on the
// platform's text entry and IME); typed text is inserted at the caret, Backspace/Delete/
// Left/Right/Home/End edit, Return or Escape or a press elsewhere ends editing. An IME's
// uncommitted composition shows at the caret until committed. The text label shows the text
// without markup and slides so that the caret stays in view; the placeholder shows while the
// field is empty.
//   onValueChanged: after every edit by the player; onEndEdit: when focus leaves.
//   SetTextWithoutNotify: writes the text (a stored nickname) without raising either.
#include <string>

#include "runtime/Input.h"
#include "runtime/ui/Selectable.h"
#include "runtime/ui/UiEvent.h"

namespace zq {

class Label;
class EventSystem;

class TextInput final : public Selectable {
public:
    Label* textComponent = nullptr;
    Label* placeholder = nullptr;
    int characterLimit = 0;  // in code points; 0 = no limit
    // The limit counts UTF-16 units (a code point beyond U+FFFF takes two), as a peer that
    // measures names that way does.
    bool limitInUtf16Units = false;
    Color caretColor{1, 1, 1, 1};
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    TextInput() { pressedColor = normalColor; }

    const std::string& Text() const { return text_; }
    // Sets the text as if typed (raises onValueChanged when it differs).
    void SetText(const std::string& utf8);
    void SetTextWithoutNotify(const std::string& utf8);
    bool IsFocused() const { return focused_; }
    std::size_t CaretPosition() const { return caret_; }
    const std::string& Composition() const { return composition_; }

    // Called by the event system.
    void OnFocus(float timeSec);
    void OnBlur();
    void HandleTextEvent(const Input::TextEvent& e, float timeSec);

    std::unique_ptr<Component> Clone() const override;
    void RemapReferences(const CloneMap& map) override;
    void PreDraw() override;
    void Draw(UiDrawContext& ctx) override;

protected:
    void OnPress(PointerEventData& e) override;

private:
    std::string Sanitize(const std::string& utf8) const;
    void Insert(const std::string& utf8);
    void ScrollToCaret();
    std::string text_;
    std::string composition_;
    std::size_t caret_ = 0;
    bool focused_ = false;
    float lastEditSec_ = 0.0f;
    float scroll_ = 0.0f;      // how far the text label is slid left, UI units
    float scrollBase_ = 0.0f;  // the label's own x position
    bool scrollBaseSet_ = false;
};

}  // namespace zq
