#pragma once
// The advertising service behind AdsBridge: full-screen interstitials with placement names.
// An interstitial has to be loaded before it is ready; showing one uses it up.
#include <string>
#include <vector>

namespace zq {

class InterstitialAds {
public:
    virtual ~InterstitialAds() = default;
    virtual void Initialize(const std::string& appKey, const std::vector<std::string>& adUnits) = 0;
    virtual void SetConsent(bool consent) = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void ShowInterstitial(const std::string& placement) = 0;
    virtual void LoadInterstitial() = 0;
    virtual void OnApplicationPause(bool paused) = 0;
};

}  // namespace zq
