#pragma once
// The first message of a game connection: a guest or user hello.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq::server {

struct ClientHello {
    enum class Kind { GUEST = 0, USER = 1 };

    static constexpr std::uint8_t MAGIC = 0x81;
    static constexpr int PROTOCOL_VERSION = 2900;
    static constexpr std::size_t MAX_NAME_UNITS = 32;
    static constexpr std::size_t MAX_TOKEN_UNITS = 16384;
    static constexpr std::size_t MAX_SIZE = 6 + 2 * MAX_TOKEN_UNITS;  // the longest valid hello

    Kind kind = Kind::GUEST;
    std::int16_t skinId = 0;
    std::u16string name;   // guest only
    std::u16string token;  // user only; opaque, never logged

    // Parses a hello; on failure returns nothing and sets `error` to a short reason.
    static std::optional<ClientHello> Parse(const std::uint8_t* data, std::size_t size, std::string& error);
};

}  // namespace zq::server
