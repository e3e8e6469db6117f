/*
 * Features a randomly picked skin on a full-screen card and takes it through the phases EMPTY,
 * READY and SHOWN. LoadInterstitial picks the look, name and price; ShowInterstitial puts them on
 * the card, starts the countdown and posts Step; Close returns to EMPTY. Loading, showing and
 * closing return without effect in the wrong phase, so Initialize, LoadInterstitial and
 * ShowInterstitial must come in that order. Step runs from the scheduler while the card is up and
 * makes closing possible by bringing remainingSec_ down to zero.
 */
#include "screens/HouseInterstitialView.h"

#include <cmath>

#include "assets/AssetsManager.h"
#include "runtime/ui/Button.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Label.h"
#include "runtime/ui/Node.h"
#include "screens/WavingWormView.h"
#include "shell/IGameApp.h"
#include "shell/Logger.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"
#include "shell/Utils.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("HouseInterstitialView");
constexpr float FADE_SEC = 0.25f;
}  // namespace

HouseInterstitialView::HouseInterstitialView(Node& layer, IGameApp& gameApp, AssetsManager& assetsManager, Scheduler& scheduler,
                                             Tweener& tweener)
    : gameApp_(gameApp), assetsManager_(assetsManager), scheduler_(scheduler), tweener_(tweener) {
    Build(layer);
}

// The repeating task captures this, so it has to be stopped before the members go.
HouseInterstitialView::~HouseInterstitialView() { scheduler_.Stop(stepper_); }

void HouseInterstitialView::Build(Node& layer) {
    root_ = layer.CreateChild("HouseInterstitialView");
    root_->Rect().SetStretch();
    group_ = root_->AddComponent<CanvasGroup>();
    // The whole screen: nothing under the card can be touched while it is up.
    Image* shade = root_->AddComponent<Image>();
    shade->color = UiKit::Hex(0x070912, 0.92f);
    shade->raycastTarget = true;

    Node* card = root_->CreateChild("Card");
    UiKit::Place(card, {0.5f, 0.5f}, {980, 600});
    UiKit::Panel(card, "Back", UiKit::Hex(0x23305a, 0.98f));
    labelBadge_ = UiKit::Text(card, "LabelBadge", "", 20, Label::Alignment::MIDDLE_LEFT, UiKit::DimTextColor());
    UiKit::Place(&labelBadge_->node(), {0, 1}, {420, 40}, {28, -18}, {0, 1});
    labelTitle_ = UiKit::Text(card, "LabelTitle", "", 44);
    labelTitle_->bold = true;
    UiKit::Place(&labelTitle_->node(), {0.5f, 1}, {860, 70}, {0, -60}, {0.5f, 1});
    Node* preview = card->CreateChild("WormPreview");
    UiKit::Place(preview, {0.5f, 0.5f}, {760, 240}, {0, 10});
    worm_ = std::make_unique<WavingWormView>(*preview, assetsManager_);
    labelItem_ = UiKit::Text(card, "LabelItem", "", 34);
    UiKit::Place(&labelItem_->node(), {0.5f, 0}, {860, 56}, {0, 110}, {0.5f, 0});
    labelPrice_ = UiKit::Text(card, "LabelPrice", "", 28, Label::Alignment::MIDDLE_CENTER, UiKit::Hex(0xffd84a));
    UiKit::Place(&labelPrice_->node(), {0.5f, 0}, {860, 48}, {0, 58}, {0.5f, 0});

    labelCountdown_ = UiKit::Text(card, "LabelCountdown", "", 26, Label::Alignment::MIDDLE_CENTER, UiKit::DimTextColor());
    // The countdown and the close button occupy the same corner rectangle; Step swaps one for the
    // other.
    UiKit::Place(&labelCountdown_->node(), {1, 1}, {64, 64}, {-18, -14}, {1, 1});
    buttonClose_ = UiKit::MakeButton(card, "ButtonClose", "\xE2\x9C\x95", UiKit::Hex(0x4a5172), 30);
    UiKit::Place(&buttonClose_->node(), {1, 1}, {64, 64}, {-18, -14}, {1, 1});
    buttonClose_->onClick.AddListener([this] {
        gameApp_.PlayFeedback(IGameApp::Cue::Click);
        Close();
    });
    buttonClose_->node().SetActive(false);
    root_->SetActive(false);
}

void HouseInterstitialView::Initialize(const std::string& appKey, const std::vector<std::string>& adUnits) {
    (void)appKey;  // the house card needs no account; the key only switches advertising on
    // An empty unit list leaves loading switched off: LoadInterstitial then returns at once.
    initialized_ = !adUnits.empty();
    LOG.Info("House interstitials ready to load");
}

// Whenever nothing can be picked the phase stays EMPTY, so a later call can try again.
void HouseInterstitialView::LoadInterstitial() {
    if (!initialized_ || phase_ != Phase::EMPTY) return;
    if (!assetsManager_.IsLoaded()) {
        LOG.Info("No catalogue yet: nothing to feature");
        return;
    }
    const AssetsRegistry& registry = assetsManager_.GetAssetsData().Registry();
    // Featured: a skin the store sells, worn with a hat when the catalogue has one.
    std::vector<const AssetsRegistry::Skin*> forSale;
    // Pointers into the catalogue are enough here, since they are not kept beyond this call.
    if (registry.skinArrayDict)
        for (const auto& skin : *registry.skinArrayDict)
            if (skin.GetPrice() > 0 && !skin.IsNonbuyable()) forSale.push_back(&skin);
    // With nothing for sale, fall back to the whole skin list, free ones included.
    // ShowInterstitial leaves the price line blank for a price of zero.
    if (forSale.empty() && registry.skinArrayDict)
        for (const auto& skin : *registry.skinArrayDict) forSale.push_back(&skin);
    if (forSale.empty()) return;
    const AssetsRegistry::Skin& skin = *Utils::Any(forSale);
    // Only a hat with a picture: the catalogue's "no hat" entry would feature a bare head.
    std::vector<std::int16_t> hats;
    if (registry.hatDict)
        for (const auto& [id, wear] : registry.hatDict->Items())
            if (const auto& regions = assetsManager_.GetResources().GetHatSkinById(id);
                !wear.base.empty() && regions && !regions->empty())
                hats.push_back(id);
    // An empty list has no entry to pick, so 0 goes into the look instead.
    const std::int16_t hat = hats.empty() ? 0 : Utils::Any(hats);
    look_ = WormLookDescriptor(skin.id, 0, 0, hat, 0);
    featuredName_ = AssetsRegistry::ChooseText(registry.FindText(skin.description), gameApp_.GetLanguageCode());
    featuredPrice_ = skin.GetPrice();
    phase_ = Phase::READY;
}

void HouseInterstitialView::ShowInterstitial(const std::string& placement) {
    if (phase_ != Phase::READY) return;
    // Leaving READY at once uses up the loaded item: a second show, or a load while the card is
    // up, stops at its own phase check.
    phase_ = Phase::SHOWN;
    placement_ = placement;
    worm_->SetLook(look_);
    labelBadge_->text = gameApp_.GetI18n("index.game.ads.house.badge");
    labelTitle_->text = gameApp_.GetI18n("index.game.ads.house.title");
    labelItem_->text = featuredName_;
    labelPrice_->text =
        featuredPrice_ > 0 ? Utils::SpaceSeparatedThousands(featuredPrice_) + " " + gameApp_.GetI18n("index.game.ads.house.coins")
                           : std::string();
    remainingSec_ = COUNTDOWN_SEC;
    // Rounding up means 5.0 and 4.2 both show 5 and 0.1 shows 1, so a 0 does not appear while time
    // remains.
    labelCountdown_->text = std::to_string(static_cast<int>(std::ceil(remainingSec_)));
    // These two calls undo the end of the previous showing, which left the countdown hidden and
    // the close button visible.
    labelCountdown_->node().SetActive(true);
    buttonClose_->node().SetActive(false);
    if (Node* layer = root_->Parent()) layer->SetAsLastSibling();
    root_->SetActive(true);
    // Start fully transparent, whatever alpha the last showing left behind.
    group_->alpha = 0.0f;
    tweener_.FadeIn(TWEEN_SUBJECT, group_, FADE_SEC);
    // The first Step measures from this moment. A stale value would turn all the time since the
    // last showing into one large dt and could end the countdown at once.
    lastStepSec_ = scheduler_.Clock().TimeSecPrecise();
    scheduler_.Stop(stepper_);
    stepper_ = scheduler_.Post([this] { Step(); }, 0.0f, 0.0f);
    LOG.Info("Interstitial shown (placement: " + placement + ", consent: " + (consent_ ? "given" : "not given") + ")");
    if (onEvent) onEvent("shown " + placement);
}

// Turns true as soon as the countdown ends, while the close button is still fading in.
bool HouseInterstitialView::IsCloseAvailable() const { return phase_ == Phase::SHOWN && remainingSec_ <= 0.0f; }

// Advances the worm and the countdown by the time since the last call. While paused, lastStepSec_
// still moves on, so paused time is dropped instead of being taken off the countdown on resuming.
void HouseInterstitialView::Step() {
    const double now = scheduler_.Clock().TimeSecPrecise();
    const float dt = static_cast<float>(now - lastStepSec_);
    lastStepSec_ = now;
    worm_->Tick(static_cast<float>(now), dt);
    // The second test also makes the swap at the end happen once per showing, because later steps
    // return here.
    if (paused_ || remainingSec_ <= 0.0f) return;
    remainingSec_ -= dt;
    if (remainingSec_ > 0.0f) {
        labelCountdown_->text = std::to_string(static_cast<int>(std::ceil(remainingSec_)));
        return;
    }
    labelCountdown_->node().SetActive(false);
    tweener_.Fade(std::string(TWEEN_SUBJECT) + "-close", buttonClose_, true, 0.2f);
}

void HouseInterstitialView::Close() {
    if (!IsCloseAvailable()) return;
    // The phase changes before the fade-out begins, so a second click finds IsCloseAvailable false
    // and returns.
    phase_ = Phase::EMPTY;
    scheduler_.Stop(stepper_);
    // The callback captures the node and not the view, so it reads no member when the fade ends.
    tweener_.FadeOut(TWEEN_SUBJECT, group_, FADE_SEC, nullptr, [root = root_] { root->SetActive(false); });
    LOG.Info("Interstitial closed (placement: " + placement_ + ")");
    // Told last, with the phase already EMPTY, so a listener can load the next one from here.
    if (onEvent) onEvent("closed " + placement_);
}

}  // namespace zq
