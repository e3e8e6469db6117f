/*
 * Turns label markup into a flat list of spans in one left-to-right scan. Parse keeps open-tag
 * counters and a stack of link indexes, and cuts a new span at each accepted tag, so a span
 * carries one style throughout. PlainText joins the same spans back together, which leaves out the
 * accepted tags but keeps the rejected ones as text.
 */
#include "runtime/ui/RichText.h"

namespace zq {

namespace {
bool StartsWith(const std::string& s, std::size_t at, const char* prefix) {
    return s.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}
}  // namespace

RichText RichText::Parse(const std::string& text, bool rich) {
    RichText out;
    if (!rich) {
        if (!text.empty()) out.spans.push_back({text});
        return out;
    }
    int underline = 0, bold = 0;
    std::vector<int> linkStack;
    Span cur;
    // Stores the finished run under its old style, then loads the style now in force into the
    // emptied span. Empty runs are dropped, so adjoining tags leave no blank spans.
    auto flush = [&] {
        if (!cur.text.empty()) out.spans.push_back(cur);
        cur.text.clear();
        cur.underline = underline > 0;
        cur.bold = bold > 0;
        cur.link = linkStack.empty() ? -1 : linkStack.back();
    };
    flush();
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            std::size_t close = text.find('>', i);
            if (close != std::string::npos) {
                std::string tag = text.substr(i + 1, close - i - 1);
                // Each branch flushes before it changes the state, so text already read keeps its
                // old style. In "a<b>c" the "a" is stored plain, then bold rises to 1.
                bool handled = true;
                if (tag == "u") { flush(); ++underline; }
                else if (tag == "/u" && underline > 0) { flush(); --underline; }
                else if (tag == "b") { flush(); ++bold; }
                else if (tag == "/b" && bold > 0) { flush(); --bold; }
                else if (tag == "/link" && !linkStack.empty()) { flush(); linkStack.pop_back(); }
                else if (StartsWith(tag, 0, "link=")) {
                    std::string addr = tag.substr(5);
                    // The length check keeps a lone quote from counting as both its opening and
                    // closing mark.
                    if (addr.size() >= 2 && (addr.front() == '"' || addr.front() == '\'') && addr.back() == addr.front()) {
                        addr = addr.substr(1, addr.size() - 2);
                    }
                    flush();
                    out.links.push_back(addr);
                    // The stack holds indexes into links, so closing an inner link returns to the
                    // outer one. Repeated addresses each get their own entry.
                    linkStack.push_back(static_cast<int>(out.links.size()) - 1);
                } else {
                    handled = false;
                }
                if (handled) {
                    // The text is empty here, so this second flush only loads the new style into
                    // the next span.
                    flush();
                    i = close + 1;
                    continue;
                }
            }
        }
        // A rejected tag gives up just its '<', and the scan goes on right behind it. In "<x<b>"
        // the first candidate is "x<b", so "<x" becomes text and "<b>" is still recognised.
        cur.text.push_back(text[i]);
        ++i;
    }
    flush();
    return out;
}

std::string RichText::PlainText() const {
    std::string s;
    for (const Span& sp : spans) s += sp.text;
    return s;
}

}  // namespace zq
