/*
 * Pins the byte-level contract of the session codec: multi-byte values travel high byte first,
 * reads move a public cursor, and a read that does not fit throws. Each reader test starts from a
 * hand-written byte list, while the writer test feeds its own output back through a reader. A
 * change of format on one side alone breaks that round trip.
 */
#include <gtest/gtest.h>

#include "session/DataReader.h"
#include "session/DataWriter.h"

namespace zq {
namespace {

using B = std::vector<std::uint8_t>;

TEST(DataReader, FixedWidthReadsAreBigEndian) {
    B data{0xFF, 0xFF, 0xFE, 0x80, 0x00, 0x00, 0x01, 0x3F, 0x80, 0x00, 0x00};
    DataReader r(data);
    // The 8-bit read is unsigned, so 0xFF gives 255, while the 16-bit read is signed and 0xFF 0xFE
    // gives -2.
    EXPECT_EQ(r.GetInt8(), 255);
    EXPECT_EQ(r.GetInt16(), -2);
    EXPECT_EQ(r.GetInt32(), static_cast<std::int32_t>(0x80000001u));
    EXPECT_EQ(r.GetFloat32(), 1.0f);
    EXPECT_EQ(r.pointer, 11);
}

TEST(DataReader, Size4Table) {
    struct Case {
        B bytes;
        std::int32_t value;
        int consumed;
    };
    // Each byte carries seven bits, high group first, and a set top bit asks for another byte:
    // 0x81 0x00 is 1 * 128 + 0 = 128. Four bytes is the limit, so a top bit still set on the
    // fourth yields -1 instead of reading on.
    const Case cases[] = {
        {{0x7F}, 127, 1},
        {{0x81, 0x00}, 128, 2},
        {{0x80, 0x05}, 5, 2},
        {{0xFF, 0x7F}, 16383, 2},
        {{0x81, 0x80, 0x00}, 16384, 3},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 268435455, 4},
        {{0x80, 0x80, 0x80, 0x80}, -1, 4},
    };
    for (const auto& c : cases) {
        DataReader r(c.bytes);
        EXPECT_EQ(r.GetSize4(), c.value);
        EXPECT_EQ(r.pointer, c.consumed);
    }
}

TEST(DataReader, FailedReadsLeavePointerAndSayEndOfStream) {
    B data{0x01, 0x02, 0x03};
    DataReader r(data);
    r.Skip(2);
    try {
        r.GetInt16();
        FAIL() << "no exception";
    } catch (const DataReader::EndOfStream& e) {
        EXPECT_STREQ(e.what(), "end of stream");
    }
    EXPECT_EQ(r.pointer, 2);
    EXPECT_THROW(r.GetInt32(), DataReader::EndOfStream);
    EXPECT_THROW(r.GetUtf16String(1), DataReader::EndOfStream);
    EXPECT_THROW(r.Skip(2), DataReader::EndOfStream);
    EXPECT_EQ(r.pointer, 2);
    r.Skip(-5);  // never backwards
    EXPECT_EQ(r.pointer, 2);
    EXPECT_EQ(r.GetInt8(), 3);
    EXPECT_EQ(r.GetUtf16String(0), u"");  // at the very end
    // A size whose continuation byte is missing fails after the bytes it consumed.
    B cut{0x81};
    DataReader s(cut);
    EXPECT_THROW(s.GetSize4(), DataReader::EndOfStream);
    EXPECT_EQ(s.pointer, 1);
}

TEST(DataReader, Utf16StringsTakeCodeUnitsAsTheyCome) {
    B data{0x00, 0x42, 0xD8, 0x3D, 0x04, 0x10};  // 'B', a lone high surrogate, Cyrillic A
    DataReader r(data);
    std::u16string s = r.GetUtf16String(3);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], u'B');
    EXPECT_EQ(s[1], char16_t{0xD83D});
    EXPECT_EQ(s[2], u'\u0410');
}

TEST(DataWriter, WritesBigEndianAndArrayHoldsOnlyWrittenBytes) {
    DataWriter w(70);
    w.PutInt8(129);
    w.PutInt16(static_cast<std::int16_t>(2900));
    w.PutInt16(u'b');
    w.PutInt16(static_cast<std::int16_t>(-2));
    EXPECT_EQ(w.Array(), (B{0x81, 0x0B, 0x54, 0x00, 0x62, 0xFF, 0xFE}));
    w.PutInt8(0x1FF);  // low 8 bits only
    w.PutInt32(0x01020304);
    w.PutFloat32(1.0f);
    w.PutInt64(-1);
    B all = w.Array();
    // The size counts written bytes, not the 70 given to the constructor: 7 + 1 + 4 + 4 + 8 = 24.
    EXPECT_EQ(all.size(), 24u);
    DataReader r(all);
    r.Skip(7);
    EXPECT_EQ(r.GetInt8(), 0xFF);
    EXPECT_EQ(r.GetInt32(), 0x01020304);
    EXPECT_EQ(r.GetFloat32(), 1.0f);
    EXPECT_EQ(r.GetInt64(), -1);
}

}  // namespace
}  // namespace zq
