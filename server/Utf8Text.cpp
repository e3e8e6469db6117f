/*
 * Checks, measures and repairs UTF-8, and checks the surrogate pairing of UTF-16. The UTF-8
 * functions step through a string by SequenceLength, which gives the size of a whole valid
 * sequence or 0. Both it and Repair rely on MaximalSubpart, so a change to the lead-byte rules in
 * SecondByteRange reaches all of them.
 */
#include "server/Utf8Text.h"

namespace zq::server {

namespace {
// Bounds of the second byte for a lead byte (the later ones are always 80..BF); false for a
// byte that can never lead.
bool SecondByteRange(unsigned char lead, std::size_t& length, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;        // overlong below U+0800
        else if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;        // overlong below U+10000
        else if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return false;
    }
    return true;
}

// Bytes at `i` that form the longest start of a valid sequence (at least 1).
std::size_t MaximalSubpart(const std::string& s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t length = 0;
    unsigned char low = 0, high = 0;
    if (!SecondByteRange(lead, length, low, high)) return 1;
    std::size_t n = 1;
    while (n < length && i + n < s.size()) {
        const auto c = static_cast<unsigned char>(s[i + n]);
        // Only the second byte has bounds that depend on the lead: E2 82 41 stops at 2, and ED A0
        // 80 at 1 because A0 is above 9F.
        if (c < (n == 1 ? low : 0x80) || c > (n == 1 ? high : 0xBF)) break;
        ++n;
    }
    return n;
}
}  // namespace

std::size_t Utf8Text::SequenceLength(const std::string& s, std::size_t i) {
    if (i >= s.size()) return 0;
    const auto lead = static_cast<unsigned char>(s[i]);
    // ASCII has to be answered here, since SecondByteRange returns false for it.
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0, high = 0;
    if (!SecondByteRange(lead, length, low, high)) return 0;
    return MaximalSubpart(s, i) == length ? length : 0;
}

bool Utf8Text::IsValid(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::optional<std::size_t> Utf8Text::Utf16Length(const std::string& s) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = SequenceLength(s, i);
        if (n == 0) return std::nullopt;
        const auto c = static_cast<unsigned char>(s[i]);
        // Control characters and DEL refuse the whole text, just as a broken sequence does.
        if (n == 1 && (c < 0x20 || c == 0x7f)) return std::nullopt;
        // Four bytes encode a code point above U+FFFF, which UTF-16 stores as a surrogate pair.
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

std::string Utf8Text::Repair(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t n = SequenceLength(s, i); n != 0) {
            out.append(s, i, n);
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            // One U+FFFD replaces the whole broken piece: E2 82 41 becomes U+FFFD and "A". The
            // step is at least 1, so the loop ends.
            i += MaximalSubpart(s, i);
        }
    }
    return out;
}

bool Utf8Text::IsValid(const std::u16string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
            // Skips the low half of the pair, which the next round would refuse as unpaired.
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace zq::server
