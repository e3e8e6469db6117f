/*
 * Decodes the binary hello that opens a game connection. Parse checks the magic and version, then
 * branches on the kind byte; each kind has a fixed header followed by big-endian 16-bit units that
 * must fill the rest of the message exactly. Sizes are checked before the bytes they cover are
 * read, so truncated input gives an error text and no value.
 */
#include "server/ClientHello.h"

namespace zq::server {

namespace {
std::u16string ReadUnits(const std::uint8_t* p, std::size_t n) {
    std::u16string s;
    s.reserve(n);
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(p[2 * i] << 8 | p[2 * i + 1]));
    return s;
}
}  // namespace

std::optional<ClientHello> ClientHello::Parse(const std::uint8_t* d, std::size_t size, std::string& error) {
    if (size < 4) {
        error = "hello too short";
        return std::nullopt;
    }
    if (d[0] != MAGIC || (d[1] << 8 | d[2]) != PROTOCOL_VERSION) {
        error = "not a hello (bad magic or protocol version)";
        return std::nullopt;
    }
    ClientHello hello;
    if (d[3] == 0) {
        if (size < 7) {
            error = "guest hello too short";
            return std::nullopt;
        }
        hello.kind = Kind::GUEST;
        hello.skinId = static_cast<std::int16_t>(d[4] << 8 | d[5]);
        std::size_t n = d[6];
        // A name of 3 units needs exactly 7 + 2 * 3 = 13 bytes. The exact match also keeps
        // ReadUnits inside the buffer.
        if (n > MAX_NAME_UNITS || size != 7 + 2 * n) {
            error = "guest hello length mismatch";
            return std::nullopt;
        }
        hello.name = ReadUnits(d + 7, n);
        return hello;
    }
    if (d[3] == 1) {
        if (size < 6) {
            error = "user hello too short";
            return std::nullopt;
        }
        hello.kind = Kind::USER;
        std::size_t n = static_cast<std::size_t>(d[4] << 8 | d[5]);
        if (n > MAX_TOKEN_UNITS || size != 6 + 2 * n) {
            error = "user hello length mismatch";
            return std::nullopt;
        }
        hello.token = ReadUnits(d + 6, n);
        return hello;
    }
    error = "unknown hello kind " + std::to_string(d[3]);
    return std::nullopt;
}

}  // namespace zq::server
