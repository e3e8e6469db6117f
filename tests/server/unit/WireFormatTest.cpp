// Byte-level encodings: counts, coordinates, hellos, body rules and the minimap layout.
#include "server/Arena.h"
#include "server/ClientHello.h"
#include "server/MessageEncoder.h"
#include "server/MiniMap.h"
#include "server/WireWriter.h"
#include "server/WormBody.h"
#include "tests/server/support/WireDecoder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zq::test {
namespace {

using server::WireWriter;
using Bytes = std::vector<std::uint8_t>;

TEST(WireFormat, CountsAndCoordinatesMatchTheTables) {
    struct SizeCase { std::uint32_t value; Bytes bytes; };
    // Sizes are written in groups of 7 bits, highest group first, with the top bit set on each
    // byte but the last. 128 is 1 * 128 + 0 and becomes 81 00. Four bytes hold 28 bits, so
    // 268435455 is the largest value.
    for (const SizeCase& c : std::vector<SizeCase>{{0, {0x00}}, {127, {0x7F}}, {128, {0x81, 0x00}}, {16383, {0xFF, 0x7F}},
                                                   {16384, {0x81, 0x80, 0x00}}, {268435455, {0xFF, 0xFF, 0xFF, 0x7F}}}) {
        WireWriter w;
        w.PutSize4(c.value);
        EXPECT_EQ(w.Bytes(), c.bytes) << c.value;
        WireReader r(w.Bytes());
        EXPECT_EQ(r.Size(), static_cast<std::int32_t>(c.value));
    }
    struct CoordCase { float value; Bytes bytes; };
    // The range from -10000 to 10000 is spread over 24 bits with 0 at 0x800000. Values outside are
    // clamped to the ends, and NaN is written as 0.
    for (const CoordCase& c : std::vector<CoordCase>{{0.0f, {0x80, 0x00, 0x00}}, {-10000.0f, {0x00, 0x00, 0x00}},
                                                     {-20000.0f, {0x00, 0x00, 0x00}}, {10000.0f, {0xFF, 0xFF, 0xFF}},
                                                     {NAN, {0x80, 0x00, 0x00}}}) {
        WireWriter w;
        w.PutCoord24(c.value);
        EXPECT_EQ(w.Bytes(), c.bytes) << c.value;
    }
    // A quantized coordinate survives the trip exactly, so server and client agree bit for bit.
    for (float x : {0.3f, -17.25f, 59.99f, 1234.5678f}) {
        float q = WireWriter::QuantizeCoord(x);
        // One step is 20000 / 2^24, about 0.0012, so rounding moves a value by at most half of
        // that, about 0.0006.
        EXPECT_NEAR(q, x, 0.0007f);
        WireWriter w;
        w.PutCoord24(q);
        WireReader r(w.Bytes());
        EXPECT_EQ(r.Coord(), q);
    }
    WireWriter p;
    // Fractions become whole percents and are clamped to 0 to 100, so 1.5 gives 100 and -1 gives
    // 0.
    for (float v : {0.0f, 0.5f, 1.0f, 1.5f, -1.0f}) p.PutPercent(v);
    EXPECT_EQ(p.Bytes(), (Bytes{0, 50, 100, 100, 0}));
}

TEST(WireFormat, ShortestFramesAreElevenAndNineteenBytes) {
    server::MessageEncoder::Frame first(false);
    // Type 1, the interval 100 as big-endian 00 64, and 8 bytes that stay zero when nothing was
    // added: 1 + 2 + 8 = 11.
    EXPECT_EQ(first.Finish(100), (Bytes{0x01, 0x00, 0x64, 0, 0, 0, 0, 0, 0, 0, 0}));
    server::MessageEncoder::Frame later(false);
    // With both optional values left out, the own record adds 8 bytes to the 11.
    later.MoveWormThis(false, std::nullopt, std::nullopt, 0.0f, 0.0f, {});
    EXPECT_EQ(later.Finish(100).size(), 19u);
}

TEST(WireFormat, TeamBytesOnlyInTeamMode) {
    for (bool team : {false, true}) {
        server::MessageEncoder::Frame f(team);
        f.CreatePortion(0x80008000, 2, 0.25f, 7);
        f.CreateWorm(9, 1, {3, 1, 2, 0, 0}, u"Ann");
        Bytes m = f.Finish(100);
        WireFrame d = DecodeFrame(m, team, false);
        ASSERT_EQ(d.createPortions.size(), 1u);
        EXPECT_EQ(d.createPortions[0].team, team ? 2 : 0);
        EXPECT_NEAR(d.createPortions[0].radius, 0.25f, 0.001f);
        EXPECT_EQ(d.createWorms[0].name, u"Ann");
        // The name has 3 units of 2 bytes, so the worm record takes 13 + 6 = 19 bytes, or 20 with
        // its team byte. The totals are 38 without teams and 40 with them.
        EXPECT_EQ(m.size(), team ? 11u + 9 + 20 : 11u + 8 + 19);  // records of 9 and 14 + 2n vs 8 and 13 + 2n
    }
    Bytes plain = server::MessageEncoder::ScoreBoard(false, 3, 2, std::vector<server::MessageEncoder::PlayerScore>{{1, 50}}, {});
    Bytes teams = server::MessageEncoder::ScoreBoard(true, 3, 2, std::vector<server::MessageEncoder::PlayerScore>{{1, 50}},
                                                     std::vector<server::MessageEncoder::TeamScore>{{1, 50}, {2, 0}});
    EXPECT_EQ(DecodeScoreBoard(plain, false).players.size(), 1u);
    EXPECT_EQ(DecodeScoreBoard(teams, true).teams.size(), 2u);
}

TEST(ClientHelloParse, AcceptsTheTwoHellosAndRefusesTheRest) {
    std::string error;
    // The layout is 0x81, the version 0x0B54, kind 0 for a guest, the skin as two big-endian
    // bytes, the name length in units, and the name as big-endian UTF-16.
    Bytes bob{0x81, 0x0B, 0x54, 0x00, 0x00, 0x05, 0x03, 0x00, 0x42, 0x00, 0x6F, 0x00, 0x62};
    EXPECT_EQ(GuestHello(u"Bob", 5), bob);
    auto g = server::ClientHello::Parse(bob.data(), bob.size(), error);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, server::ClientHello::Kind::GUEST);
    EXPECT_EQ(g->skinId, 5);
    EXPECT_EQ(g->name, u"Bob");

    Bytes user = UserHello(std::u16string(20000, u'k'));
    // The token is cut to 16384 units of 2 bytes, after a 6-byte header.
    EXPECT_EQ(user.size(), 6u + 32768u);
    auto u = server::ClientHello::Parse(user.data(), user.size(), error);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->token.size(), 16384u);

    // An empty name is valid, and the skin id is signed: a negative one passes the parser
    // unchanged.
    Bytes empty = GuestHello(u"", -3);
    auto e = server::ClientHello::Parse(empty.data(), empty.size(), error);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->skinId, -3);

    Bytes longName = GuestHello(u"", 0);
    // Byte 6 is the name length. 33 is one over the limit, and the resize below supplies the
    // matching 66 bytes, so the limit is the only reason left to refuse it.
    longName[6] = 33;
    longName.resize(7 + 66, 0x41);
    struct Bad { const char* name; Bytes bytes; };
    for (const Bad& b : std::vector<Bad>{{"empty", {}},
                                         {"steering byte first", {0x00}},
                                         {"bad magic", {0x80, 0x0B, 0x54, 0x00, 0x00, 0x00, 0x00}},
                                         {"bad version", {0x81, 0x0B, 0x53, 0x00, 0x00, 0x00, 0x00}},
                                         {"unknown kind", {0x81, 0x0B, 0x54, 0x02, 0x00, 0x00, 0x00}},
                                         {"truncated guest", {0x81, 0x0B, 0x54, 0x00, 0x00, 0x00, 0x02, 0x00}},
                                         {"trailing bytes", {0x81, 0x0B, 0x54, 0x00, 0x00, 0x00, 0x00, 0x00}},
                                         {"name over 32 units", longName},
                                         {"truncated user", {0x81, 0x0B, 0x54, 0x01, 0x00, 0x02, 0x00, 0x41}}}) {
        EXPECT_FALSE(server::ClientHello::Parse(b.bytes.data(), b.bytes.size(), error)) << b.name;
        EXPECT_FALSE(error.empty()) << b.name;
    }
}

TEST(WormBodyRules, WeightGivesTheClientsRadiusAndPointCount) {
    struct Case { float weight; float radius; int points; };
    // A radius of -1 means that only the point count is checked. The count stops growing at 200,
    // which the weights 4000 and 100000 both reach.
    for (const Case& c : std::vector<Case>{{0.25f, 0.24759f, 3}, {1, 0.26275f, 6}, {10, 0.33678f, 23}, {1000, 1.04600f, 180},
                                           {4000, -1, 200}, {100000, -1, 200}}) {
        if (c.radius > 0) {
            EXPECT_NEAR(server::WormBody::RadiusForWeight(c.weight), c.radius, 1e-4f) << c.weight;
        }
        EXPECT_EQ(server::WormBody::PointsForWeight(c.weight), c.points) << c.weight;
    }
    server::WormBody body;
    body.Reset(0, 0, 0.25f);
    body.Step(1, 0);
    body.Step(2, 0);
    // At weight 0.25 the body has 3 points, so index 2 is its tail. It is copied before
    // SetWeight() changes the body; the points added by growing to 6 must all start at that tail.
    server::Point oldLast = body.At(2);
    body.SetWeight(1);
    ASSERT_EQ(body.PointsCount(), 6);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(body.At(i).x, oldLast.x);
}

TEST(WormBodyRules, StepPullsEachPointTowardsItsPredecessor) {
    // Radius 1 and a step of length 1: k = 0.5, c = 0, so each new point averages its own and its
    // predecessor's old positions. Weight for radius exactly 1 is not needed: check the formula.
    server::WormBody body;
    body.Reset(0, 0, 10);
    // The steps of 0.2 stretch the body out along x, so that neighbouring points differ and the
    // formula has something to act on.
    for (int i = 1; i <= 30; ++i) body.Step(static_cast<float>(i) * 0.2f, 0);
    // Step() changes the body in place, and the expected values need the old positions, so they
    // are copied first.
    std::vector<server::Point> before(body.Points().begin(), body.Points().begin() + body.PointsCount());
    float r = body.Radius();
    body.Step(before[0].x + 1.0f, 0);
    // Holds for a step of length 1. At weight 10 the radius is about 0.337, which gives k of about
    // 0.252 and c of about 0.496. As 2k + c = 1, each new point is a weighted mean.
    float k = r / (1.0f + r), c = 1 - 2 * k;
    // p holds the predecessor's old position and prev its new one. Both move on only after the
    // point has been checked, since the next point needs them.
    server::Point p = before[0];
    float prev = before[0].x + 1.0f;
    for (int i = 1; i < body.PointsCount(); ++i) {
        float expect = k * (p.x + before[static_cast<std::size_t>(i)].x) + c * prev;
        EXPECT_FLOAT_EQ(body.At(i).x, expect) << i;
        p = before[static_cast<std::size_t>(i)];
        prev = body.At(i).x;
    }
    // A step onto the head's own position changes nothing.
    server::WormBody still = body;
    still.Step(body.Head().x, body.Head().y);
    for (int i = 0; i < body.PointsCount(); ++i) EXPECT_EQ(still.At(i).x, body.At(i).x);
}

TEST(MiniMapLayout, DiscHas5024CellsInRowOrder) {
    const auto& offsets = server::MiniMap::Offsets();
    // The number of cells left out at each end of a row, for the upper half of the disc. Row 0
    // leaves out 34 on both sides and keeps 80 - 68 = 12.
    std::vector<int> first40{34, 29, 26, 24, 22, 20, 18, 17, 15, 14, 13, 12, 11, 10, 9, 8, 8, 7, 6, 6,
                             5,  5,  4,  4,  3,  3,  2,  2,  2,  1,  1,  1,  1,  1,  0, 0, 0, 0, 0, 0};
    int cells = 0;
    for (int j = 0; j < 80; ++j) {
        if (j < 40) {
            EXPECT_EQ(offsets[static_cast<std::size_t>(j)], first40[static_cast<std::size_t>(j)]) << j;
        }
        // The lower half mirrors the upper one, so row 79 must equal row 0.
        EXPECT_EQ(offsets[static_cast<std::size_t>(j)], offsets[static_cast<std::size_t>(79 - j)]);
        cells += 80 - 2 * offsets[static_cast<std::size_t>(j)];
    }
    EXPECT_EQ(cells, 5024);

    // Cell (34, 0) is bit 0 of byte 0; the world's smallest y is row 0, smallest x column 0.
    server::MiniMap map;
    float R = 100;
    // Adding 0.5 aims at the middle of a cell, away from rounding at its edges. With R = 100 this
    // marks x = -13.75, y = -98.75.
    map.Mark((34.5f / 40.0f - 1.0f) * R, (0.5f / 40.0f - 1.0f) * R, R);
    auto bytes = map.Encode();
    EXPECT_EQ(bytes[0], 0x01);
    map.Clear();
    map.Mark(0.1f, 0.1f, R);  // cell (40, 40): row 40 starts at bit 5024 / 2, column 40 is its 40th cell
    auto bits = DecodeMiniMap(server::MessageEncoder::MiniMap(map.Encode()));
    // The 40 rows above hold half of the 5024 cells, 2512, and row 40 leaves out none at its
    // start, so column 40 is index 2552.
    int expected = 2512 + 40;
    EXPECT_TRUE(bits[static_cast<std::size_t>(expected)]);
    EXPECT_EQ(std::count(bits.begin(), bits.end(), true), 1);
}

TEST(PortionIds, EncodeThePositionOnTheBorderedGrid) {
    // The grid reaches 2 percent past an arena of radius 60.
    float R = 60 * 1.02f;
    // Each 16-bit half of the id is one coordinate, computed as (value / 32768 - 1) * R. 0x8000 is
    // 32768 and gives exactly 0.
    auto centre = server::Arena::PortionPosition(static_cast<std::int32_t>(0x80008000u), R);
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.y, 0.0f);
    auto corner = server::Arena::PortionPosition(0, R);
    EXPECT_FLOAT_EQ(corner.x, -R);
    // -1 has all bits set, so both halves are 65535, and the position ends one grid step short of
    // +R.
    auto far = server::Arena::PortionPosition(-1, R);
    EXPECT_FLOAT_EQ(far.x, (65535.0f / 32768.0f - 1.0f) * R);
    for (float x : {-12.3f, 0.0f, 40.7f}) {
        // x and y get opposite signs, so swapped axes would show. The way back may be off by at
        // most one grid step, R / 32768, about 0.0019.
        auto id = server::Arena::PortionIdAt(x, -x, R);
        auto p = server::Arena::PortionPosition(id, R);
        EXPECT_NEAR(p.x, x, R / 32768.0f);
        EXPECT_NEAR(p.y, -x, R / 32768.0f);
    }
}

}  // namespace
}  // namespace zq::test
