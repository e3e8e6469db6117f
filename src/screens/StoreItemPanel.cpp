/*
 * Builds the controls under an item in a store screen and switches them to match the item on show.
 * Build creates them once under the caller's parent and must run before ShowState, ShowDescription
 * or ShowTooFewCoins, which use the stored pointers unchecked. ShowState then picks one of three
 * controls from the item's Valuable and availability, while ShowDescription fills a separate
 * label. Catalogue texts come from the registry in the player's language, and fixed phrases from
 * the app's translations.
 */
#include "screens/StoreItemPanel.h"

#include "assets/Valuable.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "shell/IGameApp.h"
#include "shell/UiKit.h"
#include "shell/Utils.h"

namespace zq {

// The locked bar, buy button and owned mark share one place and size, so no more than one may be
// active at a time. All three start hidden until ShowState chooses.
void StoreItemPanel::Build(Node* parent, float centreX) {
    descriptionText = UiKit::Text(parent, "DescriptionText", "", 22, Label::Alignment::MIDDLE_CENTER, UiKit::DimTextColor());
    UiKit::Place(&descriptionText->node(), {0.5f, 0.5f}, {640, 56}, {centreX, -96});

    lockedBar = parent->CreateChild("LockedBar");
    UiKit::Place(lockedBar, {0.5f, 0.5f}, {440, 64}, {centreX, -176});
    UiKit::Panel(lockedBar, "Back", UiKit::Hex(0x3a2f47))->raycastTarget = false;
    Node* lock = lockedBar->CreateChild("Lock");
    UiKit::Place(lock, {0, 0.5f}, {28, 28}, {20, 0}, {0, 0.5f});
    auto* lockImage = lock->AddComponent<Image>();
    lockImage->sprite = UiKit::CircleSprite();
    lockImage->color = UiKit::WarnColor();
    lockImage->raycastTarget = false;
    lockedBarText = UiKit::Text(lockedBar, "Text", "", 24, Label::Alignment::MIDDLE_CENTER, UiKit::Hex(0xffb0a8));
    // The lock covers 20 to 48 from the bar's left edge, so an inset of 56 keeps the caption 8
    // clear of it.
    lockedBarText->node().Rect().SetStretch(56, 0, 16, 0);
    lockedBar->SetActive(false);

    buyButton = UiKit::MakeButton(parent, "BuyButton", "", UiKit::Hex(0xf0a030), 26);
    UiKit::Place(&buyButton->node(), {0.5f, 0.5f}, {440, 64}, {centreX, -176});
    buyButtonPrice = UiKit::CaptionOf(buyButton);
    buyButtonPrice->bold = true;
    Node* coin = buyButton->node().CreateChild("Coin");
    UiKit::Place(coin, {1, 0.5f}, {30, 30}, {-22, 0}, {1, 0.5f});
    auto* coinImage = coin->AddComponent<Image>();
    coinImage->sprite = UiKit::CircleSprite();
    coinImage->color = UiKit::Hex(0xffe27a);
    // The coin lies on top of the button, so it stays out of raycasts and leaves the press to the
    // button.
    coinImage->raycastTarget = false;
    buyButton->node().SetActive(false);

    ownedMark = UiKit::Text(parent, "OwnedMark", "", 24, Label::Alignment::MIDDLE_CENTER, UiKit::PlayColor());
    ownedMark->bold = true;
    UiKit::Place(&ownedMark->node(), {0.5f, 0.5f}, {440, 64}, {centreX, -176});
    ownedMark->node().SetActive(false);

    tooFewCoinsText = UiKit::Text(parent, "TooFewCoinsText", "", 22, Label::Alignment::MIDDLE_CENTER, UiKit::WarnColor());
    UiKit::Place(&tooFewCoinsText->node(), {0.5f, 0.5f}, {640, 40}, {centreX, -232});
    tooFewCoinsText->node().SetActive(false);
}

void StoreItemPanel::ShowTooFewCoins(IGameApp& gameApp, std::int64_t missing) {
    std::string text = gameApp.GetI18n("index.game.popup.menu.store.tooFewCoins");
    // Only the first {0} is replaced; a translation without it is shown as it stands.
    if (const auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, Utils::SpaceSeparatedThousands(missing));
    tooFewCoinsText->text = text;
    tooFewCoinsText->node().SetActive(true);
}

std::string StoreItemPanel::CatalogueText(IGameApp& gameApp, const AssetsRegistry& registry, const std::string& textId,
                                          bool asMarkup) {
    if (textId.empty()) return {};
    const AssetsRegistry::LangMap* texts = registry.FindText(textId);
    if (!texts) return {};
    std::string text = AssetsRegistry::ChooseText(texts, gameApp.GetLanguageCode());
    return asMarkup ? Utils::ConvertI18nStringToLinkMarkup(text) : text;
}

std::string StoreItemPanel::PriceText(IGameApp& gameApp, std::int32_t price) {
    return gameApp.GetI18n("index.game.popup.menu.store.buyFor") + " " + Utils::SpaceSeparatedThousands(price);
}

// Availability is tested first, so an available item gets the mark even with a null valuable.
// Otherwise a null or nonbuyable valuable means locked, and anything else gets the buy button,
// even at price 0.
bool StoreItemPanel::ShowState(IGameApp& gameApp, const AssetsRegistry& registry, const Valuable* valuable, bool available,
                               bool signedIn) {
    bool locked = false;
    tooFewCoinsText->node().SetActive(false);
    if (available) {
        lockedBar->SetActive(false);
        buyButton->node().SetActive(false);
        // Free for everyone, or the player's own.
        const bool owned = signedIn && valuable && (valuable->GetPrice() != 0 || valuable->IsNonbuyable());
        // When signed in, an available item priced 250 reads as owned, and so does a nonbuyable
        // one priced 0; a buyable one priced 0 reads as free. Signed out, or without a valuable,
        // it is always free.
        ownedMark->text = gameApp.GetI18n(owned ? "index.game.popup.menu.store.owned" : "index.game.popup.menu.store.free");
        ownedMark->node().SetActive(true);
    } else if (!valuable || valuable->IsNonbuyable()) {
        lockedBar->SetActive(true);
        buyButton->node().SetActive(false);
        ownedMark->node().SetActive(false);
        std::string text = gameApp.GetI18n("index.game.popup.menu.store.locked");
        if (valuable) {
            std::string cause = CatalogueText(gameApp, registry, valuable->GetNonbuyableCause(), false);
            // An empty cause, from a missing or unknown text id, keeps the general locked text, so
            // the bar is not left blank by it.
            if (!cause.empty()) text = cause;
        }
        lockedBarText->text = text;
        locked = true;
    } else {
        lockedBar->SetActive(false);
        buyButton->node().SetActive(true);
        ownedMark->node().SetActive(false);
        buyButtonPrice->text = PriceText(gameApp, valuable->GetPrice());
    }
    return locked;
}

// ShowState does not touch this label, so a change of item needs both calls.
void StoreItemPanel::ShowDescription(IGameApp& gameApp, const AssetsRegistry& registry, const Valuable* valuable) {
    descriptionText->text.clear();
    if (valuable) descriptionText->text = CatalogueText(gameApp, registry, valuable->GetDescription(), true);
}

}  // namespace zq
