/*
 * Reads values out of an HTTP request and reduces client addresses to a comparable key. Query
 * lookups cut the target at its first '?', form lookups take the body, and both pass through one
 * pair splitter that decodes names and values before they are compared. Each lookup scans the text
 * again and stores nothing.
 */
#include "server/HttpExchange.h"

#include <arpa/inet.h>

#include <cstring>

namespace zq::server {

// The path is returned still percent-encoded.
std::string HttpExchange::Request::Path() const {
    auto q = target.find('?');
    return q == std::string::npos ? target : target.substr(0, q);
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Calls fn(name, value) for each raw name=value pair of the query.
template <typename Fn>
void ForEachPairOf(const std::string& query, Fn&& fn) {
    std::size_t start = 0;
    // With <=, an empty query or a trailing '&' still yields one pair with an empty name; setting
    // start past the last end finishes the loop.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        auto eq = pair.find('=');
        // Splitting comes before decoding, so an encoded separator stays data: "a=1%262" gives
        // "1&2". A pair without '=' has an empty value.
        fn(HttpExchange::UrlDecode(pair.substr(0, eq)),
           eq == std::string::npos ? std::string() : HttpExchange::UrlDecode(pair.substr(eq + 1)));
        start = end + 1;
    }
}

template <typename Fn>
void ForEachPair(const std::string& target, Fn&& fn) {
    auto q = target.find('?');
    if (q == std::string::npos) return;
    ForEachPairOf(target.substr(q + 1), std::forward<Fn>(fn));
}
}  // namespace

std::string HttpExchange::UrlDecode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            // Malformed or cut-off escapes are copied through unchanged; "%41" becomes 4 * 16 + 1
            // = 65, 'A'.
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::string HttpExchange::Request::Query(const std::string& name) const {
    std::string value;
    bool found = false;
    ForEachPair(target, [&](const std::string& k, const std::string& v) {
        // The first of several equal names wins; an absent name and an empty value both return "",
        // which HasQuery tells apart.
        if (!found && k == name) {
            value = v;
            found = true;
        }
    });
    return value;
}

bool HttpExchange::Request::HasQuery(const std::string& name) const {
    bool found = false;
    ForEachPair(target, [&](const std::string& k, const std::string&) { found = found || k == name; });
    return found;
}

std::string HttpExchange::Request::Form(const std::string& name) const {
    std::string value;
    bool found = false;
    if (body.empty()) return value;
    ForEachPairOf(body, [&](const std::string& k, const std::string& v) {
        if (!found && k == name) {
            value = v;
            found = true;
        }
    });
    return value;
}

bool HttpExchange::Request::HasForm(const std::string& name) const {
    bool found = false;
    // Without this, an empty body would count as holding a field with an empty name.
    if (body.empty()) return false;
    ForEachPairOf(body, [&](const std::string& k, const std::string&) { found = found || k == name; });
    return found;
}

std::string HttpExchange::Request::Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string HttpExchange::AddressKey(const std::string& address) {
    unsigned char v6[16];
    // Text that does not parse as IPv6, plain IPv4 included, is its own key.
    if (inet_pton(AF_INET6, address.c_str(), v6) != 1) return address;
    static const unsigned char MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    char text[INET6_ADDRSTRLEN] = {};
    // An IPv4-mapped address gets the same key as its plain IPv4 form.
    if (std::memcmp(v6, MAPPED, sizeof MAPPED) == 0) {
        inet_ntop(AF_INET, v6 + 12, text, sizeof text);
        return text;
    }
    // Clearing the low 8 bytes gives hosts sharing the first 64 bits one key.
    std::memset(v6 + 8, 0, 8);
    inet_ntop(AF_INET6, v6, text, sizeof text);
    return std::string(text) + "/64";
}

}  // namespace zq::server
