// The result panel's lines about how the round went, from a table of round endings, in the
// shipped English texts.
#include "screens/ResultView.h"

#include <gtest/gtest.h>

#include "shell/Localisation.h"

namespace zq {
namespace {

using Summary = ResultView::Summary;
using Cause = Summary::Cause;

// Each case goes through the three line builders separately, so a wrong text points to one of
// them.
TEST(ResultViewLines, EachRoundEndingSaysWhatTheSessionWasTold) {
    Localisation i18n;
    i18n.InitLanguage("en");
    const ResultView::Texts texts = [&](const std::string& key) { return i18n.GetI18n(key); };
    // An empty {} in a summary means the value is not known and its part is left out, while a
    // known 0 is printed as "Kills: 0". Times are minutes and two-digit seconds: 83.4 s gives
    // 1:23, 5 s gives 0:05, and 3600 s gives 60:00 because minutes do not turn into hours.
    // Thousands are set apart by a space, so 1234 coins read +1 234.
    const struct {
        const char* ending;
        Summary summary;
        const char* cause;
        const char* stats;
        const char* reward;
    } cases[] = {
        {"crashed into a named worm",
         {Cause::WORM, "Noodle", 83.4f, 3, {}, {}},
         "You crashed into Noodle",
         "Survived: 1:23  \xC2\xB7  Kills: 3",
         ""},
        {"head-on into a named worm",
         {Cause::WORM_HEAD_ON, "Noodle", 5.0f, 0, {}, {}},
         "Head-on into Noodle",
         "Survived: 0:05  \xC2\xB7  Kills: 0",
         ""},
        {"into a worm whose name is hidden",
         {Cause::WORM, "", 61.0f, 1, {}, {}},
         "You crashed into another worm",
         "Survived: 1:01  \xC2\xB7  Kills: 1",
         ""},
        {"into the border, signed in",
         {Cause::BORDER, "", 3600.0f, 12, 1234, 40},
         "You hit the edge of the arena",
         "Survived: 60:00  \xC2\xB7  Kills: 12",
         "Coins: +1 234  \xC2\xB7  XP: +40"},
        {"levelled up: the experience gained is not known",
         {Cause::WORM, "Zig", 10.0f, 0, 7, {}},
         "You crashed into Zig",
         "Survived: 0:10  \xC2\xB7  Kills: 0",
         "Coins: +7"},
        {"nothing said of the death nor the time", {Cause::UNKNOWN, "", {}, 2, {}, {}}, "", "Kills: 2", ""},
        {"nothing known at all", {}, "", "", ""},
    };
    for (const auto& c : cases) {
        // The case's description is appended to a failure, since the line number is the same for
        // all cases.
        EXPECT_EQ(ResultView::CauseLine(c.summary, texts), c.cause) << c.ending;
        EXPECT_EQ(ResultView::StatsLine(c.summary, texts), c.stats) << c.ending;
        EXPECT_EQ(ResultView::RewardLine(c.summary, texts), c.reward) << c.ending;
    }
    // Every language has every line's text.
    for (auto code : Localisation::LANGUAGE_CODES) {
        // A new object for each language, so no text loaded for the previous one can fill a gap.
        Localisation other;
        other.InitLanguage(std::string(code));
        // Includes the unnamed head-on text, which no case in the table reaches.
        for (const char* key :
             {"index.game.result.cause.worm", "index.game.result.cause.wormUnnamed", "index.game.result.cause.headOn",
              "index.game.result.cause.headOnUnnamed", "index.game.result.cause.border", "index.game.result.lived",
              "index.game.result.kills", "index.game.result.coins", "index.game.result.experience"})
            EXPECT_FALSE(other.GetI18n(key).empty()) << code << " " << key;
    }
}

}  // namespace
}  // namespace zq
