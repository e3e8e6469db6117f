/*
 * Turns server messages into plain structs and builds the two hello messages a client sends. A
 * decoder checks the type byte, reads the fields strictly in wire order and then insists that
 * nothing is left over. The messages do not describe their own layout, so the caller must pass in
 * what it learned earlier, such as whether the game has teams. Numbers of more than one byte are
 * big-endian in both directions.
 */
#include "WireDecoder.h"

#include <cstring>

namespace zq::test {

std::uint8_t WireReader::U8() {
    Need(1);
    return data[pos++];
}
std::int16_t WireReader::I16() {
    Need(2);
    // The cast restores the sign: bytes 01 2C give 300, FF FE give -2.
    auto v = static_cast<std::int16_t>(data[pos] << 8 | data[pos + 1]);
    pos += 2;
    return v;
}
std::int32_t WireReader::I32() {
    Need(4);
    // The bytes are widened to unsigned first, so that shifting the top one by 24 cannot run into
    // a sign bit.
    std::uint32_t v = static_cast<std::uint32_t>(data[pos]) << 24 | static_cast<std::uint32_t>(data[pos + 1]) << 16 |
                      static_cast<std::uint32_t>(data[pos + 2]) << 8 | data[pos + 3];
    pos += 4;
    return static_cast<std::int32_t>(v);
}
float WireReader::F32() {
    std::int32_t bits = I32();
    float f;
    // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
    std::memcpy(&f, &bits, 4);
    return f;
}
// Reads a length of one to four bytes, seven bits in each, highest group first; a set top bit
// means another byte follows. 82 05 gives 2 * 128 + 5 = 261. A fourth byte with its top bit set
// gives -1, which the list loops treat as no entries.
std::int32_t WireReader::Size() {
    std::int32_t b0 = U8();
    if (!(b0 & 0x80)) return b0;
    std::int32_t b1 = U8();
    if (!(b1 & 0x80)) return (b0 & 0x7F) << 7 | b1;
    std::int32_t b2 = U8();
    if (!(b2 & 0x80)) return (b0 & 0x7F) << 14 | (b1 & 0x7F) << 7 | b2;
    std::int32_t b3 = U8();
    if (!(b3 & 0x80)) return (b0 & 0x7F) << 21 | (b1 & 0x7F) << 14 | (b2 & 0x7F) << 7 | b3;
    return -1;
}
float WireReader::Coord() {
    Need(3);
    std::uint32_t v = static_cast<std::uint32_t>(data[pos]) << 16 | static_cast<std::uint32_t>(data[pos + 1]) << 8 | data[pos + 2];
    pos += 3;
    // Maps 24 bits onto -10000 up to just under 10000, with 0x800000 as zero: 0xC00000 is 1.5
    // after the division and gives 5000.
    return (static_cast<float>(v) / 8388608.0f - 1.0f) * 10000.0f;
}
float WireReader::Percent() {
    // Hundredths, capped at one: 55 gives 0.55 and 150 gives 1.
    float p = static_cast<float>(U8()) / 100.0f;
    return p > 1.0f ? 1.0f : p;
}
// Counts 16-bit units, not characters, so a surrogate pair takes two. The full length is checked
// once before the loop.
std::u16string WireReader::Utf16(std::size_t units) {
    Need(2 * units);
    std::u16string s;
    for (std::size_t i = 0; i < units; ++i) s.push_back(static_cast<char16_t>(data[pos + 2 * i] << 8 | data[pos + 2 * i + 1]));
    pos += 2 * units;
    return s;
}

namespace {
void ExpectType(WireReader& r, std::uint8_t type) {
    std::uint8_t t = r.U8();
    if (t != type) throw std::runtime_error("unexpected message type " + std::to_string(t));
}
// Leftover bytes mean that the layout assumed by the decoder does not match the message, for
// example after a wrong team flag.
void ExpectEnd(const WireReader& r) {
    if (r.Remaining() != 0) throw std::runtime_error(std::to_string(r.Remaining()) + " trailing bytes");
}
std::vector<WireAbility> Abilities(WireReader& r) {
    std::vector<WireAbility> out;
    std::int32_t n = r.Size();
    for (std::int32_t i = 0; i < n; ++i) {
        // Read into a local first, which keeps the wire order of type and then percentage plain.
        std::uint8_t type = r.U8();
        out.push_back({type, r.Percent()});
    }
    return out;
}
}  // namespace

WireParams DecodeParams(const std::vector<std::uint8_t>& m) {
    WireReader r(m);
    ExpectType(r, 0);
    WireParams p{};
    p.mode = r.U8();
    p.wormId = r.I16();
    p.worldRadius = r.F32();
    p.weightMax = r.F32();
    p.weightSigma = r.F32();
    ExpectEnd(r);
    return p;
}

// The sections follow one another with no markers, so a single misread field shifts everything
// after it. Neither team nor hasOwn can be told from the frame: team follows from the params
// message, hasOwn from whether this connection has already had a frame.
WireFrame DecodeFrame(const std::vector<std::uint8_t>& m, bool team, bool hasOwn) {
    WireReader r(m);
    ExpectType(r, 1);
    WireFrame f;
    f.intervalMs = r.I16();
    for (std::int32_t n = r.Size(), i = 0; i < n; ++i) {
        WireFrame::CreatePortion c{};
        c.id = r.I32();
        // The byte is on the wire in team games only; reading it otherwise would swallow the first
        // byte of the radius.
        c.team = team ? r.U8() : 0;
        c.radius = r.Coord();
        c.skin = r.U8();
        f.createPortions.push_back(c);
    }
    for (std::int32_t n = r.Size(), i = 0; i < n; ++i) f.deletePortions.push_back(r.I32());
    for (std::int32_t n = r.Size(), i = 0; i < n; ++i) {
        std::int32_t id = r.I32();
        f.eats.push_back({id, r.I16()});
    }
    for (std::int32_t n = r.Size(), i = 0; i < n; ++i) {
        WireFrame::CreateWorm c{};
        c.id = r.I16();
        c.team = team ? r.U8() : 0;
        c.skin = r.I16();
        c.eyes = r.I16();
        c.mouth = r.I16();
        c.hat = r.I16();
        c.glasses = r.I16();
        // The inner call runs first and takes the length byte, so a name has at most 255 units.
        c.name = r.Utf16(r.U8());
        f.createWorms.push_back(c);
    }
    for (std::int32_t n = r.Size(), i = 0; i < n; ++i) {
        WireFrame::DeleteWorm d{};
        d.id = r.I16();
        std::uint8_t flags = r.U8();
        // Bit 0 says that a killer id follows; bit 1 is the headshot mark itself and adds no
        // bytes. Flags of 3 mean both.
        if (flags & 1) d.killer = r.I16();
        d.headshot = (flags & 2) != 0;
        f.deleteWorms.push_back(d);
    }
    for (std::int32_t n = r.Size(), i = 0; i < n; ++i) {
        WireFrame::ShowWorm s{};
        s.id = r.I16();
        s.weight = r.F32();
        std::int32_t count = r.Size();
        // Checked before the points are read, so an oversized count is reported as such.
        if (count > 200) throw std::runtime_error("show worm with more than 200 points");
        for (std::int32_t k = 0; k < count; ++k) {
            float x = r.Coord();
            s.points.push_back({x, r.Coord()});
        }
        f.showWorms.push_back(std::move(s));
    }
    for (std::int32_t n = r.Size(), i = 0; i < n; ++i) f.hideWorms.push_back(r.I16());
    for (std::int32_t n = r.Size(), i = 0; i < n; ++i) {
        WireFrame::MoveWorm mv{};
        mv.id = r.I16();
        std::uint8_t flags = r.U8();
        mv.haste = flags & 1;
        // The weight is sent only when bit 1 is set; otherwise the field keeps its initial value.
        if (flags & 2) mv.weight = r.F32();
        mv.x = r.Coord();
        mv.y = r.Coord();
        mv.abilities = Abilities(r);
        f.moveWorms.push_back(std::move(mv));
    }
    // Like a moved worm but without an id, and with bit 2 for the view multiplier. Flags of 6 mean
    // weight first, then multiplier, without haste.
    if (hasOwn) {
        WireFrame::MoveOwn o{};
        std::uint8_t flags = r.U8();
        o.haste = flags & 1;
        if (flags & 2) o.weight = r.F32();
        if (flags & 4) o.viewMultiplier = r.F32();
        o.x = r.Coord();
        o.y = r.Coord();
        o.abilities = Abilities(r);
        f.own = std::move(o);
    }
    ExpectEnd(r);
    return f;
}

WireScoreBoard DecodeScoreBoard(const std::vector<std::uint8_t>& m, bool team) {
    WireReader r(m);
    ExpectType(r, 3);
    WireScoreBoard s{};
    s.counted = r.I16();
    s.place = r.I16();
    for (int n = r.U8(), i = 0; i < n; ++i) {
        // Function arguments have no fixed order of evaluation, so the id is read in its own
        // statement before the score.
        std::int16_t id = r.I16();
        s.players.emplace_back(id, r.F32());
    }
    if (team) {
        for (int n = r.U8(), i = 0; i < n; ++i) {
            std::uint8_t id = r.U8();
            s.teams.emplace_back(id, r.F32());
        }
    }
    ExpectEnd(r);
    return s;
}

std::vector<bool> DecodeMiniMap(const std::vector<std::uint8_t>& m) {
    // One type byte and 628 bytes of map, which unpack to 5024 bits.
    if (m.size() != 629 || m[0] != 2) throw std::runtime_error("bad minimap message");
    std::vector<bool> bits;
    // The lowest bit comes first: bit b of byte i lands at index (i - 1) * 8 + b, so bit 0 of m[2]
    // is entry 8.
    for (std::size_t i = 1; i < m.size(); ++i)
        for (int b = 0; b < 8; ++b) bits.push_back((m[i] >> b) & 1);
    return bits;
}

std::vector<std::uint8_t> GuestHello(const std::u16string& name, std::int16_t skin) {
    // The fourth byte is 0 here and 1 in UserHello. The skin follows with its high byte first;
    // going through an unsigned type keeps a negative value's bits, so -2 is sent as FF FE.
    std::vector<std::uint8_t> m{0x81, 0x0B, 0x54, 0x00, static_cast<std::uint8_t>(static_cast<std::uint16_t>(skin) >> 8),
                                static_cast<std::uint8_t>(skin & 0xFF)};
    // A longer name is cut to 32 units without notice, which also keeps the count within its
    // single byte.
    std::size_t n = std::min<std::size_t>(name.size(), 32);
    m.push_back(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        m.push_back(static_cast<std::uint8_t>(name[i] >> 8));
        m.push_back(static_cast<std::uint8_t>(name[i] & 0xFF));
    }
    return m;
}

std::vector<std::uint8_t> UserHello(const std::u16string& token) {
    // Cut at 16384 units, so the count fits the two bytes below: 300 is sent as 01 2C.
    std::size_t n = std::min<std::size_t>(token.size(), 16384);
    std::vector<std::uint8_t> m{0x81, 0x0B, 0x54, 0x01, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n & 0xFF)};
    for (std::size_t i = 0; i < n; ++i) {
        m.push_back(static_cast<std::uint8_t>(token[i] >> 8));
        m.push_back(static_cast<std::uint8_t>(token[i] & 0xFF));
    }
    return m;
}

}  // namespace zq::test
