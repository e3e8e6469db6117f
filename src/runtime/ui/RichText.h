#pragma once
// RichText: the label markup. Tags: <u>…</u> underline, <b>…</b> bold,
// <link="address">…</link> (or <link=address>) a tappable link. Tags nest; a closing tag
// without its opening tag, or any other tag, is kept as literal text; a tag left open runs to
// the end. Without rich text the whole string is one plain span.
#include <string>
#include <vector>

namespace zq {

class RichText {
public:
    struct Span {
        std::string text;
        bool underline = false;
        bool bold = false;
        int link = -1;  // index into `links`, -1 for none
        bool operator==(const Span&) const = default;
    };

    std::vector<Span> spans;
    std::vector<std::string> links;

    static RichText Parse(const std::string& text, bool rich = true);
    // The text without markup.
    std::string PlainText() const;
};

}  // namespace zq
