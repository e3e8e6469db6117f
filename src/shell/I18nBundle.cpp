/*
 * Parses properties text into a table and answers lookups from it. Physical lines are first joined
 * into logical ones, then each is split, trimmed and unescaped in that order, so a "=" or a blank
 * written as \x3D or \x20 stays part of the text. A lookup walks from this bundle along its
 * fallbacks and stops at the first that has the key, even if its text is empty. Placeholders are
 * filled in a copy, which leaves the stored texts untouched.
 */
#include "shell/I18nBundle.h"

#include <cstdint>

#include "shell/Utils.h"

namespace zq {

namespace {

// ASCII blanks only; no byte of a multi-byte UTF-8 character matches, so trimming can't cut one in
// half.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The result is a view into the caller's storage and is valid only as long as that is.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `count` hex digits at `at`, or -1.
long ReadHex(std::string_view s, std::size_t at, std::size_t count) {
    // An escape cut off by the end of the text counts as malformed, just like one with a bad
    // digit.
    if (at + count > s.size()) return -1;
    long v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int d = HexValue(s[at + i]);
        if (d < 0) return -1;
        // "41" gives 4, then 4 * 16 + 1 = 65. Callers ask for at most four digits, so the value
        // can't overflow or be mistaken for -1.
        v = v * 16 + d;
    }
    return v;
}

constexpr std::uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

}  // namespace

std::string I18nBundle::Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // A backslash as the very last character has nothing to escape and is kept.
        if (c != '\\' || i + 1 == s.size()) {
            out += c;
            continue;
        }
        const char e = s[++i];
        switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            case 'a': out += '\a'; break;
            case 'e': out += '\x1b'; break;
            case 'x': {
                const long v = ReadHex(s, i + 1, 2);
                if (v < 0) {
                    // Only the letter is consumed, so the rest is read as plain text: \xZZ becomes
                    // "xZZ".
                    out += e;  // not an escape after all: keep the letter
                } else {
                    Utils::AppendUtf8(out, static_cast<std::uint32_t>(v));
                    i += 2;
                }
                break;
            }
            case 'u': {
                long v = ReadHex(s, i + 1, 4);
                if (v < 0) {
                    out += e;
                    break;
                }
                // Leaves i on the last digit; the loop's own increment then steps past it.
                i += 4;
                if (v >= 0xD800 && v <= 0xDBFF) {
                    // A high surrogate pairs with a following \uDC00..\uDFFF into one character.
                    const long low = (i + 2 < s.size() && s[i + 1] == '\\' && s[i + 2] == 'u') ? ReadHex(s, i + 3, 4) : -1;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
                        i += 6;
                    } else {
                        // An unpaired half has no valid UTF-8 form. Whatever follows it isn't
                        // consumed and is read on its own in the next rounds.
                        v = REPLACEMENT_CHARACTER;
                    }
                } else if (v >= 0xDC00 && v <= 0xDFFF) {
                    v = REPLACEMENT_CHARACTER;
                }
                Utils::AppendUtf8(out, static_cast<std::uint32_t>(v));
                break;
            }
            default: out += e; break;
        }
    }
    return out;
}

std::shared_ptr<const I18nBundle> I18nBundle::ReadFromProperties(std::string_view resource,
                                                                 std::shared_ptr<const I18nBundle> fallback) {
    auto bundle = std::make_shared<I18nBundle>();
    bundle->fallback_ = std::move(fallback);
    // Trim doesn't remove a byte order mark, so it would otherwise become part of the first key.
    if (resource.substr(0, 3) == "\xEF\xBB\xBF") resource.remove_prefix(3);

    std::string pending;
    bool continuing = false;
    std::size_t pos = 0;
    while (pos < resource.size()) {
        std::size_t end = resource.find('\n', pos);
        if (end == std::string_view::npos) end = resource.size();
        std::string_view line = Trim(resource.substr(pos, end - pos));
        pos = end + 1;

        if (!line.empty() && line.back() == '\\') {
            // Blanks before the backslash survive, while the next line loses its indentation: "a=b
            // \" followed by "  c" reads as "a=b c".
            line.remove_suffix(1);
            pending.append(line);
            continuing = true;
            continue;
        }
        std::string logical;
        if (continuing) {
            pending.append(line);
            logical = std::move(pending);
            pending.clear();
            continuing = false;
        } else {
            logical.assign(line);
        }
        const std::size_t eq = logical.find('=');
        // Blank lines have no "=" and drop out here as well.
        if (eq == std::string::npos || eq == 0) continue;
        std::string key = Unescape(Trim(std::string_view(logical).substr(0, eq)));
        std::string value = Unescape(Trim(std::string_view(logical).substr(eq + 1)));
        bundle->dictionary_.insert_or_assign(std::move(key), std::move(value));
    }
    // A continuation still pending at the end of the resource is dropped.
    return bundle;
}

// The pointer refers into the table of the bundle that had the key, so it holds only while that
// bundle lives; this one keeps its fallbacks alive.
const std::string* I18nBundle::Find(std::string_view key) const {
    for (const I18nBundle* b = this; b; b = b->fallback_.get()) {
        auto it = b->dictionary_.find(std::string(key));
        if (it != b->dictionary_.end()) return &it->second;
    }
    return nullptr;
}

bool I18nBundle::Contains(std::string_view key) const { return Find(key) != nullptr; }

std::string I18nBundle::Get(std::string_view key, std::span<const std::string> replacements) const {
    const std::string* found = Find(key);
    if (!found) return {};
    std::string text = *found;
    for (std::size_t i = 0; i < replacements.size(); ++i) {
        const std::string placeholder = "{" + std::to_string(i) + "}";
        const std::string& with = replacements[i];
        std::size_t at = 0;
        while ((at = text.find(placeholder, at)) != std::string::npos) {
            text.replace(at, placeholder.size(), with);
            // Continues behind the inserted text; a replacement that itself contains its
            // placeholder would otherwise be found again forever.
            at += with.size();
        }
    }
    return text;
}

}  // namespace zq
