#pragma once
// StoreItemPanel: the part of the skins and wear screens that tells the player what the item
// on show costs or why it is locked: the locked bar with its cause, the buy button with the
// price, the item's description and, for what the player may wear, an owned or free mark.
#include <cstdint>
#include <string>

#include "assets/AssetsRegistry.h"

namespace zq {

class Button;
class IGameApp;
class Label;
class Node;
class Valuable;

class StoreItemPanel {
public:
    // Builds the bar, the button and the labels under `parent`, below its centre.
    void Build(Node* parent, float centreX);

    // Shows the state of an item; true when it is locked (neither available nor buyable).
    bool ShowState(IGameApp& gameApp, const AssetsRegistry& registry, const Valuable* valuable, bool available, bool signedIn);
    // Clears the description, then shows the valuable's own when its text id is known.
    void ShowDescription(IGameApp& gameApp, const AssetsRegistry& registry, const Valuable* valuable);
    // A catalogue text id in the player's language, converted to link markup when `asMarkup`;
    // empty when the id is not in the catalogue.
    static std::string CatalogueText(IGameApp& gameApp, const AssetsRegistry& registry, const std::string& textId, bool asMarkup);
    // "Buy for" and the price grouped by spaces.
    static std::string PriceText(IGameApp& gameApp, std::int32_t price);

    Node* lockedBar = nullptr;
    Label* lockedBarText = nullptr;
    Button* buyButton = nullptr;
    Label* buyButtonPrice = nullptr;
    Label* descriptionText = nullptr;
    Label* ownedMark = nullptr;
    // Under the buy button after a buy the player cannot pay for; hidden by the next ShowState.
    Label* tooFewCoinsText = nullptr;
    void ShowTooFewCoins(IGameApp& gameApp, std::int64_t missing);
};

}  // namespace zq
