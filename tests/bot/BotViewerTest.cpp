/*
 * Runs BotViewer::ParseSize over accepted and refused texts: sides of 16 and 8192 pass, 15 and
 * 9000 do not, and a trailing space or third number spoils the text.
 */
#include "app/bot/BotViewer.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

TEST(BotViewer, ParseSize) {
    const struct {
        const char* text;
        bool ok;
        int w, h;
    } cases[] = {
        {"1280x720", true, 1280, 720}, {"16x16", true, 16, 16},   {"8192x8192", true, 8192, 8192},
        {"15x720", false, 0, 0},       {"1280x", false, 0, 0},    {"1280*720", false, 0, 0},
        {"1280x720x3", false, 0, 0},   {"-5x10", false, 0, 0},    {"", false, 0, 0},
        {"9000x100", false, 0, 0},     {"640x360 ", false, 0, 0},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(BotViewer::ParseSize(c.text, w, h), c.ok) << c.text;
        // The outputs are compared just for accepted texts; nothing is expected of them after a
        // refusal.
        if (c.ok) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        }
    }
}

}  // namespace
}  // namespace zq
