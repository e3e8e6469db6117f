#pragma once
// The thin layer over the advertising service. An empty application key turns advertising off:
// nothing is initialised, loaded or shown. Consent is kept and handed on as it arrives.
#include <string>

#include "services/InterstitialAds.h"

namespace zq {

class AdsBridge {
public:
    static constexpr const char* INTERSTITIAL_AD_UNIT = "INTERSTITIAL";

    // `ads` may be null (no advertising service on this build); it must outlive the bridge.
    AdsBridge(InterstitialAds* ads, std::string appKey);

    void Initialize();
    void ChangeConsent(bool consent);
    // Shows an interstitial when one is ready, else asks for one and shows nothing this time.
    void ShowInterstitial(const std::string& placement);
    void OnApplicationPause(bool paused);

    bool IsEnabled() const { return ads_ != nullptr && !ADS_APP_KEY.empty(); }
    bool GetUserConsent() const { return userConsent_; }

    const std::string ADS_APP_KEY;  // NOLINT(readability-identifier-naming)

private:
    InterstitialAds* ads_;
    bool userConsent_ = false;
};

}  // namespace zq
