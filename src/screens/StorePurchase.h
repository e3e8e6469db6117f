#pragma once
// StorePurchase: how the skins and wear screens buy the item on show with coins. Too few coins
// do nothing; otherwise the popup's please-wait badge shows while the gateway is asked. A
// transport error shows the gateway-down screen, a refusal only removes the badge, and a
// purchase refreshes the user data, then puts the look the player had on screen back on and
// wears the bought item. Nothing is changed locally before the gateway has said yes.
#include <cstdint>
#include <functional>
#include <string>

#include "shell/GameTypes.h"

namespace zq {

class BasePopupView;
class Logger;
class PropertyManager;
class UserManager;

class StorePurchase {
public:
    static constexpr float PLEASE_WAIT_SEC = 5.0f;

    // `showGatewayDown` switches to the gateway-down screen. Every reference must outlive the call.
    static void Buy(const Logger& log, BasePopupView& screen, PropertyManager& propertyManager, UserManager& userManager,
                    std::function<void()> showGatewayDown, std::int16_t id, PropertyType type);
    // The type's name as logs and purchase requests carry it ("SKIN"); the number outside the enumeration.
    static std::string TypeName(PropertyType type);
};

}  // namespace zq
