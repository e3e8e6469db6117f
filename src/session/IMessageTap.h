#pragma once
// What a session hands on as it talks to a game server: every message as received, and the
// steering bytes as sent (never the hello, which carries the player's token).
#include <cstdint>
#include <span>

namespace zq {

class IMessageTap {
public:
    virtual ~IMessageTap() = default;
    virtual void OnReceived(std::span<const std::uint8_t> message) = 0;
    virtual void OnSent(std::span<const std::uint8_t> message) = 0;
};

}  // namespace zq
