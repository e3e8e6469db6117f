/*
 * Runs a purchase as a chain of callbacks: the price is checked locally, the request is sent, and
 * on success the user data is refreshed before the worm is dressed again. The please-wait capture
 * is handed along the chain and released where each branch ends. The look worn at the time of the
 * request travels with it by value.
 */
#include "screens/StorePurchase.h"

#include <string>

#include "account/UserManager.h"
#include "assets/PropertyManager.h"
#include "assets/Valuable.h"
#include "shell/BasePopupView.h"
#include "shell/Logger.h"
#include "shell/Utils.h"

namespace zq {

std::string StorePurchase::TypeName(PropertyType type) {
    const auto name = Utils::NameOfPropertyType(type);
    return name ? std::string(*name) : std::to_string(static_cast<int>(type));
}

void StorePurchase::Buy(const Logger& log, BasePopupView& screen, PropertyManager& propertyManager, UserManager& userManager,
                        std::function<void()> showGatewayDown, std::int16_t id, PropertyType type) {
    const Valuable* valuable = propertyManager.GetValuable(id, type);
    if (!valuable) return;
    // Coins equal to the price are enough: with 500 coins an item at 500 goes through and one at
    // 501 returns silently.
    if (userManager.GetCoins() < valuable->GetPrice()) return;
    const WormLookDescriptor worn = propertyManager.GetCurrentLook();
    auto capture = screen.ShowPleaseWait(PLEASE_WAIT_SEC);
    // The callbacks can run after Buy has returned, so they carry the addresses of these objects,
    // which therefore have to live until the answer has been handled.
    const Logger* logger = &log;
    PropertyManager* wardrobe = &propertyManager;
    UserManager* users = &userManager;
    log.Info("Requesting to buy property: " + std::to_string(id) + " of type " + TypeName(type));
    userManager.DoBuyProperty(
        id, type,
        [logger, capture, showGatewayDown](const std::string& text) mutable {
            logger->Info("Error while buying property: " + text);
            capture.Release();
            if (showGatewayDown) showGatewayDown();
        },
        [logger, capture](std::int32_t code) mutable {
            logger->Info("Failed while buying property, code: " + std::to_string(code));
            capture.Release();
        },
        [logger, capture, wardrobe, users, worn, id, type](const auto&) mutable {
            logger->Info("Success! Property bought, updating user data...");
            users->UpdateUserData([capture, wardrobe, worn, id, type]() mutable {
                // The refreshed data re-applies the look stored on the server; the look the
                // player had chosen on screen goes back on, then the bought item.
                for (PropertyType t :
                     {PropertyType::SKIN, PropertyType::EYES, PropertyType::MOUTH, PropertyType::HAT, PropertyType::GLASSES})
                    wardrobe->WearProperty(worn.Get(t), t);
                // Must come after the loop, which fills the same slot: with skin 5 worn and skin 9
                // bought, the loop puts 5 on and this line replaces it with 9.
                wardrobe->WearProperty(id, type);
                capture.Release();
            });
        });
}

}  // namespace zq
