/*
 * Passes calls on to the advertising service behind one gate, IsEnabled, so neither a null service
 * nor an empty key gets past this layer.
 */
#include "services/AdsBridge.h"

#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("AdsBridge");
}

AdsBridge::AdsBridge(InterstitialAds* ads, std::string appKey) : ADS_APP_KEY(std::move(appKey)), ads_(ads) {}

void AdsBridge::Initialize() {
    if (!IsEnabled()) {
        LOG.Info("Advertising is off (no application key)");
        return;
    }
    ads_->Initialize(ADS_APP_KEY, {INTERSTITIAL_AD_UNIT});
}

void AdsBridge::ChangeConsent(bool consent) {
    // Stored even while advertising is off, so GetUserConsent still reports the latest answer.
    userConsent_ = consent;
    if (IsEnabled()) ads_->SetConsent(consent);
}

void AdsBridge::ShowInterstitial(const std::string& placement) {
    if (!IsEnabled()) return;
    if (ads_->IsInterstitialReady()) {
        ads_->ShowInterstitial(placement);
    } else {
        // The placement is not remembered: a later call has to ask again.
        ads_->LoadInterstitial();
    }
}

void AdsBridge::OnApplicationPause(bool paused) {
    if (IsEnabled()) ads_->OnApplicationPause(paused);
}

}  // namespace zq
