/*
 * Pins down the results of helpers for time steps, hashing, number text, random picks, name
 * tables, colours and UTF-16 text, then of weighted progress ranges and duration records. Literal
 * inputs are compared with literal results, so a change in rounding, letter case or fallback fails
 * a test. Random output can only be sampled, so it is checked by range over many draws. The
 * duration records outlive a single call and are reached through static functions, so their test
 * clears them before and after itself.
 */
#include "shell/Utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <sstream>

#include "shell/ProbeService.h"
#include "shell/ProgressManager.h"

namespace zq {
namespace {

TEST(Utils, TimeDeltaIncrementSecNeverOvershoots) {
    // The step is delta time times speed, 0.1 * 8 = 0.8, moving the first argument towards the
    // second. From 0.8 the same step would reach 1.6, so the result stops at the target 1.
    // Downwards, 1 - 0.05 * 8 gives 0.6, and a value already at its target stays there.
    EXPECT_FLOAT_EQ(Utils::TimeDeltaIncrementSec(0, 1, 0.1f, 8), 0.8f);
    EXPECT_FLOAT_EQ(Utils::TimeDeltaIncrementSec(0.8f, 1, 0.1f, 8), 1.0f);
    EXPECT_FLOAT_EQ(Utils::TimeDeltaIncrementSec(1, 0, 0.05f, 8), 0.6f);
    EXPECT_FLOAT_EQ(Utils::TimeDeltaIncrementSec(1, 1, 0.05f, 8), 1.0f);
}

TEST(Utils, HashesAreLowerCaseHex) {
    EXPECT_EQ(Utils::Hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The empty text and multi-byte characters must also give the full 64 digits, two for each of
    // the 32 digest bytes, so leading zeros may not be dropped.
    for (const char* text : {"", "a", "http://127.0.0.1:1/x.png", "ünïcödé"}) {
        const std::string h = Utils::Sha256(text);
        ASSERT_EQ(h.size(), 64u);
        EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    // The stream overload has to agree with the text one on the same bytes.
    std::istringstream in("abc");
    EXPECT_EQ(Utils::Sha256(in), Utils::Hash("abc"));
    EXPECT_EQ(Utils::ByteArrayToHexString(std::vector<std::uint8_t>{0x00, 0xAB, 0x0f}), "00ab0f");
}

TEST(Utils, SpaceSeparatedThousands) {
    struct Case {
        std::int64_t n;
        const char* text;
    };
    // Groups are counted from the right and the sign is no digit, so -999 gets no space. The
    // minimum is the hard case: its magnitude does not fit in a signed 64-bit integer, so simply
    // negating it would overflow.
    for (const Case& c : {Case{1234567, "1 234 567"}, Case{999, "999"}, Case{0, "0"}, Case{-1234, "-1 234"},
                          Case{1000, "1 000"}, Case{-999, "-999"},
                          Case{std::numeric_limits<std::int64_t>::min(), "-9 223 372 036 854 775 808"}})
        EXPECT_EQ(Utils::SpaceSeparatedThousands(c.n), c.text);
}

TEST(Utils, RandomHelpers) {
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Utils::Rand(1), 0);
    // An upper bound of 0 yields 0 instead of failing, while a negative one throws.
    EXPECT_EQ(Utils::Rand(0), 0);
    EXPECT_THROW(Utils::Rand(-1), std::invalid_argument);
    for (int i = 0; i < 1000; ++i) {
        const int r = Utils::Rand(3);
        ASSERT_TRUE(r >= 0 && r < 3);
        // Without an argument the largest int is excluded, as the upper bound is in Rand(3).
        ASSERT_NE(Utils::Rand(), std::numeric_limits<int>::max());
    }
    const std::string hex = Utils::RandomHexString(40);
    EXPECT_EQ(hex.size(), 40u);
    EXPECT_EQ(hex.find_first_not_of(Utils::HEX_CHARS_STRING), std::string::npos);

    const std::map<int, int> map{{1, 10}, {2, 20}, {3, 30}};
    // Starts at a value that is not in the map, so the check below shows that a failed search
    // resets the key to 0 rather than leaving it alone.
    int key = 99;
    EXPECT_FALSE(Utils::TryGetRandomKey(map, [](const auto& e) { return e.second > 100; }, key));
    EXPECT_EQ(key, 0);
    ASSERT_TRUE(Utils::TryGetRandomKey(map, [](const auto& e) { return e.second == 20; }, key));
    EXPECT_EQ(key, 2);
    EXPECT_EQ(Utils::GetValueByKeyOrDefault(map, 5, -1), -1);
    EXPECT_EQ(Utils::GetValueByKeyOrDefault(map, 3, -1), 30);
    std::list<int> list{1, 2, 3};
    // Polling removes the element it returns, which is why only 2 is left after one call at each
    // end.
    EXPECT_EQ(Utils::PollFirst(list), 1);
    EXPECT_EQ(Utils::PollLast(list), 3);
    EXPECT_EQ(list, std::list<int>{2});
    // Two separate variables with the same value: equality must come from the values, not from the
    // addresses.
    const int a = 1, b = 1;
    EXPECT_TRUE(Utils::ObjectsEquals<int>(nullptr, nullptr));
    EXPECT_FALSE(Utils::ObjectsEquals<int>(nullptr, &b));
    EXPECT_FALSE(Utils::ObjectsEquals<int>(&a, nullptr));
    EXPECT_TRUE(Utils::ObjectsEquals(&a, &b));
}

TEST(Utils, NameTables) {
    EXPECT_EQ(Utils::GameModeByName("TEAM2"), GameMode::TEAM2);
    EXPECT_EQ(Utils::GameModeByName("ARENA"), GameMode::ARENA);
    // Lookup by name is case-sensitive, and an unknown name or id gives an empty optional, not a
    // default mode.
    EXPECT_EQ(Utils::GameModeByName("team2"), std::nullopt);
    EXPECT_EQ(Utils::GameModeById(16), GameMode::TEAM2);
    EXPECT_EQ(Utils::GameModeById(1), std::nullopt);
    EXPECT_EQ(Utils::NameOfGameMode(GameMode::TEAM2), "TEAM2");
    EXPECT_EQ(Utils::NameOfPropertyType(PropertyType::GLASSES), "GLASSES");
    // The cast makes a value that has no entry in the name table.
    EXPECT_EQ(Utils::NameOfPropertyType(static_cast<PropertyType>(9)), std::nullopt);
    EXPECT_EQ(Utils::PropertyTypeByName("HAT"), PropertyType::HAT);
}

TEST(Utils, ParseHexColor) {
    const Color fallback(0.1f, 0.2f, 0.3f, 0.4f);
    struct Case {
        const char* hex;
        Color32 expected;
    };
    // In the short forms each digit is doubled, so 0f08 reads as 00ff0088 with alpha 0x88 = 136.
    // Without alpha digits the colour is opaque.
    for (const Case& c : {Case{"ff0000", {255, 0, 0, 255}}, Case{"00ff0080", {0, 255, 0, 128}},
                          Case{"f00", {255, 0, 0, 255}}, Case{"0f08", {0, 255, 0, 136}}, Case{"AbCdEf", {171, 205, 239, 255}}})
        EXPECT_EQ(Utils::ParseHexColor(c.hex, fallback).ToColor32(), c.expected) << c.hex;
    // A leading #, a length other than 3, 4, 6 or 8 and a non-hex digit all return the caller's
    // fallback unchanged.
    for (const char* bad : {"#ff0000", "", "ff000", "gg0000", "ff0000ff00"})
        EXPECT_EQ(Utils::ParseHexColor(bad, fallback), fallback) << bad;
    EXPECT_EQ(Utils::ParseHexColor("nothex"), Color::White());
}

TEST(Utils, HsvAndHslConversions) {
    struct Case {
        float h, s, v;
        Color32 rgb;
    };
    // Hue is a fraction of a full turn, so 1/3 is green and 1 wraps round to red. With saturation
    // 0 the hue has no effect, and 0.5 * 255 = 127.5 rounds up to 128.
    for (const Case& c : {Case{0, 1, 1, {255, 0, 0, 255}}, Case{1.0f / 3, 1, 1, {0, 255, 0, 255}},
                          Case{2.0f / 3, 1, 1, {0, 0, 255, 255}}, Case{1, 1, 1, {255, 0, 0, 255}},
                          Case{0.5f, 0, 0.5f, {128, 128, 128, 255}}})
        EXPECT_EQ(Utils::ColorFromHSV(c.h, c.s, c.v).ToColor32(), c.rgb) << c.h << " " << c.s << " " << c.v;
    EXPECT_EQ(Utils::ColorFromHSL(0, 1, 0.5f).ToColor32(), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(Utils::ColorFromHSL(0.3f, 1, 1).ToColor32(), (Color32{255, 255, 255, 255}));
    // Black has no hue: no division by zero, no NaN.
    EXPECT_EQ(Utils::ColorFromHSLA(0.3f, 1, 0, 0.5f), Color(0, 0, 0, 0.5f));
    EXPECT_EQ(Utils::WithAlpha(Color::White(), 0.25f).a, 0.25f);
}

TEST(ProgressManager, SplitsTheRangeByWeightInOrder) {
    enum class Step { A, B, C, D, E };
    // The weights add up to 91. C starts after A and B at (1 + 10) / 91, and half of its own
    // weight adds 25 / 91.
    auto pm = ProgressManager<Step>::Builder()
                  .Add(Step::A, 1)
                  .Add(Step::B, 10)
                  .Add(Step::C, 50)
                  .Add(Step::D, 5)
                  .Add(Step::E, 25)
                  .Build();
    EXPECT_FLOAT_EQ(pm.Get(Step::A).from(), 0.0f);
    EXPECT_FLOAT_EQ(pm.Get(Step::A).to(), 1.0f / 91);
    EXPECT_FLOAT_EQ(pm.Get(Step::C).from(), 11.0f / 91);
    EXPECT_FLOAT_EQ(pm.Get(Step::C).ToGlobalProgress(0.5f), 11.0f / 91 + 25.0f / 91);
    EXPECT_FLOAT_EQ(pm.Get(Step::E).to(), 1.0f);

    ProgressManager<std::string>::Builder names;
    names.Add("FETCH_REVISION", 1);
    try {
        // A repeated key must throw at once, before Build(); reaching the next line fails the
        // test.
        names.Add("FETCH_REVISION", 2);
        FAIL() << "duplicate accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "FETCH_REVISION in already added");
    }
}

TEST(ProbeService, RecordsAndFormats) {
    ProbeService::Reset();
    ProbeService::Record("load", 10);
    ProbeService::Record("load", 20);
    auto stats = ProbeService::GetStatsList();
    ASSERT_EQ(stats.size(), 1u);
    // Both durations fall under one name, so there is a single entry with (10 + 20) / 2 = 15.
    EXPECT_DOUBLE_EQ(stats[0].GetAvgDurationMs(), 15.0);
    EXPECT_EQ(stats[0].ToString(), "load: avg. 15 ms (2 records)");
    { auto probe = ProbeService::Begin("inert"); }
    EXPECT_EQ(ProbeService::GetStatsList().size(), 1u);  // Begin measures nothing
    EXPECT_EQ(ProbeService::Begin("a"), ProbeService::Begin("b"));
    { ProbeService::ProbeImpl measuring("measured"); }
    // The record is made when the ProbeImpl object leaves its scope, adding a second name beside
    // "load".
    EXPECT_EQ(ProbeService::GetStatsList().size(), 2u);
    ProbeService::Reset();
    EXPECT_TRUE(ProbeService::GetStatsList().empty());
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

TEST(Utils, Utf16NamesBecomeUtf8) {
    EXPECT_EQ(Utils::Utf16ToUtf8(u"bot"), "bot");
    EXPECT_EQ(Utils::Utf16ToUtf8(u"Змей"), "Змей");
    // This character takes a surrogate pair in UTF-16 and must become one four-byte sequence, not
    // two three-byte ones.
    EXPECT_EQ(Utils::Utf16ToUtf8(u"\U0001F40D"), "\xF0\x9F\x90\x8D");
    // A high surrogate with no low one after it becomes U+FFFD, and the "b" behind it must
    // survive. The expected literal is split because "b" is a hex digit and would otherwise extend
    // the \xBD escape.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(Utils::Utf16ToUtf8(lone),
              "a\xEF\xBF\xBD"
              "b");
}

}  // namespace
}  // namespace zq
