#pragma once
// IGameApp: what screens and services may ask of the application controller. The controller
// (GameApp, at the top of the program) implements it; everything below sees only this.
#include <cstdint>
#include <string>

namespace zq {

class IGameApp {
public:
    // Sound and haptic cues a screen plays on a tap, a refusal, a swipe or a success.
    enum class Cue { Click, Error, Swipe, Congrats, CoinsReward, LevelUp };
    // The background mood a screen sets when it appears.
    enum class AudioState { MainMenu, Loading, Game, Ads };

    virtual ~IGameApp() = default;

    // Starts a round (main menu's play buttons).
    virtual void StartGame() = 0;
    // The localised text of `key`; empty when the bundle lacks it.
    virtual std::string GetI18n(const std::string& key) const = 0;
    virtual std::string GetLanguageCode() const = 0;
    // A duration in words, in the bundle's unit words ("1 min 5 s").
    virtual std::string TimeSecsToIntervalText(std::int64_t secs) const = 0;
    // True inside the consent region, and while the location is unknown.
    virtual bool IsInEEA() const = 0;
    virtual bool IsConsentGiven() const = 0;
    // Records the answer; with `populate`, a signed-in player's answer also goes to the gateway.
    virtual void SetConsentGiven(bool consented, bool populate) = 0;
    // The skin a guest plays with: the stored one while the wardrobe still offers it.
    virtual std::int16_t GetGuestSkinId() = 0;
    virtual bool IsSharedWithFriends() const = 0;
    virtual void SetSharedWithFriends(bool value) = 0;
    // The build's version code as decimal text, or "not available".
    virtual std::string GetRevisionCode() const = 0;
    virtual void PlayFeedback(Cue cue) = 0;
    virtual void SetAudioState(AudioState state) = 0;
    // Opens an address in the system browser; empty addresses open nothing.
    virtual void OpenUrl(const std::string& url) = 0;
    // Tells the event log how a gateway call ended: its path and "1200", the refusal code, or
    // the transport error. Never pass a token.
    virtual void ReportGatewayCall(const std::string& endpoint, const std::string& outcome) {
        (void)endpoint;
        (void)outcome;
    }
};

}  // namespace zq
