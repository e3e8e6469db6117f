// Label markup: spans, links, and what stays literal.
#include <gtest/gtest.h>

#include "runtime/ui/RichText.h"

namespace zq {
namespace {

using Span = RichText::Span;

TEST(RichText, TableOfMarkup) {
    struct Case {
        const char* text;
        // A span holds its text, underline, bold and an index into links. Links are numbered in
        // order of appearance, so the second one gets 1 even when its target is empty.
        std::vector<Span> spans;
        std::vector<std::string> links;
    };
    const Case cases[] = {
        {"plain", {{"plain"}}, {}},
        {"Read <u><link=\"rules\">terms</link></u> now",
         {{"Read "}, {"terms", true, false, 0}, {" now"}}, {"rules"}},
        {"<link=bare>x</link><link=''>y</link>", {{"x", false, false, 0}, {"y", false, false, 1}}, {"bare", ""}},
        {"<b>bold <u>both</u></b>", {{"bold ", false, true}, {"both", true, true}}, {}},
        {"a < b and <i>x</i> </u>", {{"a < b and <i>x</i> </u>"}}, {}},  // unknown and unopened tags stay
        {"<u>open to the end", {{"open to the end", true}}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An unclosed tag lasts to the end of the text, and an empty text gives no spans at all.
        RichText rt = RichText::Parse(c.text);
        EXPECT_EQ(rt.spans, c.spans);
        EXPECT_EQ(rt.links, c.links);
    }
    // Passing false turns markup off, so the tags come back as literal text in one span.
    EXPECT_EQ(RichText::Parse("<u>x</u>", false).spans, std::vector<Span>{{"<u>x</u>"}});
    EXPECT_EQ(RichText::Parse("Read <u><link=\"a\">terms</link></u> now").PlainText(), "Read terms now");
}

}  // namespace
}  // namespace zq
