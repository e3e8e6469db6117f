#pragma once
// Price and buyability of the things a player can own: skins and wear items.
#include <cstdint>
#include <string>

namespace zq {

class Valuable {
public:
    virtual ~Valuable() = default;
    virtual std::int32_t GetPrice() const = 0;
    virtual bool IsGuest() const = 0;
    virtual bool IsNonbuyable() const = 0;
    // Text id explaining the lock; empty when there is none.
    virtual const std::string& GetNonbuyableCause() const = 0;
    // Text id of the description; empty when there is none.
    virtual const std::string& GetDescription() const = 0;
};

}  // namespace zq
