#pragma once
// HouseInterstitialView: the client's own full-screen interstitial, standing in for an
// advertising SDK on the desktop. Loading one picks a catalogue skin (and a hat) to feature;
// it is ready once the catalogue is loaded and an item was picked. Showing it covers the whole
// screen with a card: the item on a waving worm, its name and price, and a close button that
// appears after a short countdown. Showing uses it up: the next one has to be loaded again.
// Consent is recorded and reported; the house card uses no personal data either way.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/WormLookDescriptor.h"
#include "services/InterstitialAds.h"
#include "shell/Scheduler.h"

namespace zq {

class AssetsManager;
class Button;
class CanvasGroup;
class IGameApp;
class Label;
class Node;
class Tweener;
class WavingWormView;

class HouseInterstitialView final : public InterstitialAds {
public:
    static constexpr float COUNTDOWN_SEC = 5.0f;
    static constexpr const char* TWEEN_SUBJECT = "HouseInterstitialView";

    enum class Phase { EMPTY, READY, SHOWN };

    // Builds its hidden layer under `layer` (the top of the canvas).
    HouseInterstitialView(Node& layer, IGameApp& gameApp, AssetsManager& assetsManager, Scheduler& scheduler, Tweener& tweener);
    ~HouseInterstitialView() override;

    // InterstitialAds.
    void Initialize(const std::string& appKey, const std::vector<std::string>& adUnits) override;
    void SetConsent(bool consent) override { consent_ = consent; }
    bool IsInterstitialReady() const override { return phase_ == Phase::READY; }
    void ShowInterstitial(const std::string& placement) override;
    void LoadInterstitial() override;
    void OnApplicationPause(bool paused) override { paused_ = paused; }

    // Closes a shown card (its close button does this once the countdown is over).
    void Close();

    Phase GetPhase() const { return phase_; }
    bool IsShown() const { return phase_ == Phase::SHOWN; }
    bool IsCloseAvailable() const;
    bool GetConsent() const { return consent_; }
    const WormLookDescriptor& FeaturedLook() const { return look_; }
    const std::string& FeaturedName() const { return featuredName_; }

    // Told with "shown <placement>" and "closed <placement>".
    std::function<void(const std::string& what)> onEvent;

private:
    void Build(Node& layer);
    void Step();

    IGameApp& gameApp_;
    AssetsManager& assetsManager_;
    Scheduler& scheduler_;
    Tweener& tweener_;
    Node* root_ = nullptr;
    CanvasGroup* group_ = nullptr;
    Label* labelTitle_ = nullptr;
    Label* labelItem_ = nullptr;
    Label* labelPrice_ = nullptr;
    Label* labelBadge_ = nullptr;
    Label* labelCountdown_ = nullptr;
    Button* buttonClose_ = nullptr;
    std::unique_ptr<WavingWormView> worm_;
    Phase phase_ = Phase::EMPTY;
    bool initialized_ = false;
    bool consent_ = false;
    bool paused_ = false;
    float remainingSec_ = 0.0f;
    double lastStepSec_ = 0.0;
    std::string placement_;
    WormLookDescriptor look_;
    std::string featuredName_;
    std::int32_t featuredPrice_ = 0;
    TaskHandle stepper_;
};

}  // namespace zq
