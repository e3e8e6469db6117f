#pragma once
// Strict UTF-8 as every text from outside must be before it is stored or echoed: no overlong
// forms, no surrogates, nothing above U+10FFFF. A name that slipped through once would make
// every JSON answer about its account fail.

#include <cstddef>
#include <optional>
#include <string>

namespace zq::server {

class Utf8Text {
public:
    // Length of the next well-formed sequence at `i`, or 0 when it is not one.
    static std::size_t SequenceLength(const std::string& s, std::size_t i);
    static bool IsValid(const std::string& s);
    // Number of UTF-16 units of valid text without control characters; nothing otherwise.
    static std::optional<std::size_t> Utf16Length(const std::string& s);
    // Each maximal ill-formed part becomes U+FFFD; valid text comes back as it is.
    static std::string Repair(const std::string& s);
    // UTF-16 with unpaired surrogates is not text.
    static bool IsValid(const std::u16string& s);
};

}  // namespace zq::server
