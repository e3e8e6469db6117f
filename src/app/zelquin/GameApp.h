#pragma once
// GameApp: the application's root object and the composition of every single instance (the
// scene): frame-loop hooks, UI canvas and input routing, the gateway client, the catalogue,
// the session engine and its world view, the wardrobe, the view stack and every screen. It
// runs the start-up, the round flow (start through the gateway and the engine, end, results),
// consent, and pause/resume/focus. Screens reach it only through IGameApp.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/OAuthLoopbackFlow.h"
#include "account/UserData.h"
#include "runtime/FrameLoop.h"
#include "runtime/net/HttpClient.h"
#include "runtime/ui/FontLibrary.h"
#include "screens/ResultView.h"
#include "session/Engine.h"
#include "shell/GameTypes.h"
#include "shell/IGameApp.h"
#include "shell/Localisation.h"

namespace zq {

class AdsBridge;
class AudioDevice;
class DeferredAudioDevice;
class AppleSignInManager;
class AssetsManager;
class AvatarStorage;
class BackgroundView;
class DemoRecorder;
class DeviceServices;
class FacebookAuthBridge;
class GoogleSignInBridge;
class PostRoundAdsManager;
class PreRoundAdsManager;
class UserManager;
class Canvas;
class ErrorGatewayDownView;
class ErrorWebSocketView;
class EventLog;
class EventSystem;
class FeedbackManager;
class GameControllers;
class GatewayBridgeManager;
class Input;
class LoadingView;
class LocationManager;
class LocationService;
class MainMenuView;
class MessageProcessor;
class Node;
class OverlayContainerView;
class PopupContainerView;
class PropertyManager;
class Renderer;
class ReplaysView;
class RestrictedView;
class SkinsView;
class StoreView;
class WearView;
class HouseInterstitialView;
class ToasterContainerView;
class DeleteAccountView;
class LeadersView;
class LoginView;
class ProfileView;
class SettingsView;
class WithdrawConsentView;
class ScenesManager;
class Scheduler;
class Screen;
class SdlEventPump;
class Tweener;
class GameViewHost;

class GameApp final : public IGameApp {
public:
    static constexpr const char* NOT_AVAILABLE = "not available";

    struct Options {
        std::string gatewayHost;    // GATEWAY_HOST, no trailing slash
        std::string resourcesHost;  // RESOURCES_HOST
        std::string dataDir;
        std::string cacheDir;  // texture cache; empty: dataDir
        std::string stateDir;  // analytics; empty: dataDir
        Engine::ConnectionSettings connection;
        std::string revisionCode;  // the build's version code; empty: not available
        std::string language;  // the language setting; empty: the system's
        bool window = false;  // SDL events are pumped from a real window
        bool embeddedGateway = false;  // the practice gateway: sign-in uses its development provider
        std::string googleWebClientId, facebookAppId;
        std::string adsAppKey;
        bool reminders = false;  // schedule come-back reminders as user timers
        bool removeReminders = false;  // reminders were turned off: remove those scheduled earlier
        std::string storeUrl;          // the rating toaster's "rate now"; empty opens nothing
        std::string analyticsUrl;      // empty: analytics stay in the data directory
        std::string fontFamily;  // empty: the default
        std::optional<FontLibrary::Files> fontFiles;  // found beforehand; wins over fontFamily
        OAuthLoopbackFlow::Endpoints googleSignIn;    // browser sign-in endpoints and client ids
        OAuthLoopbackFlow::Endpoints facebookSignIn;
        std::string location;  // "lat,lon" when no location service answers, "off" for none
        bool useGeoClue = true;
        std::string appVersion;        // shown in settings
        std::string productLabel;      // starts the settings' client line, ends with one space
        std::string privacyPolicyUrl;  // empty: the settings' link opens nothing
        bool gatewayRevokesOnLogout = false;  // besides the embedded one, which always does
        bool audio = false;                   // open a sound device (else the game is silent)
        std::string soundsDir;                // the generated sounds; empty: found beside the program
        std::optional<bool> music, sfx;       // forced for this run; unset: the stored switches
        int volume = 100;                     // master level, 0..100
        std::string demoDir;                  // every round is recorded here; empty: none
        int demosKept = 20;
    };

    GameApp(FrameLoop& loop, Renderer& renderer, Input& input, Screen& screen, Options options, EventLog* events);
    ~GameApp() override;
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // The start-up algorithm: language, engine callbacks, user listener, screens, catalogue.
    void Start();

    // IGameApp.
    void StartGame() override;
    std::string GetI18n(const std::string& key) const override;
    std::string GetLanguageCode() const override { return localisation_.GetLanguageCode(); }
    std::string TimeSecsToIntervalText(std::int64_t secs) const override { return localisation_.TimeSecsToIntervalText(secs); }
    bool IsInEEA() const override;
    bool IsConsentGiven() const override;
    void SetConsentGiven(bool consented, bool populate) override;
    std::int16_t GetGuestSkinId() override;
    bool IsSharedWithFriends() const override;
    void SetSharedWithFriends(bool value) override;
    std::string GetRevisionCode() const override;
    void PlayFeedback(Cue cue) override;
    void SetAudioState(AudioState state) override;
    void OpenUrl(const std::string& url) override;
    void ReportGatewayCall(const std::string& endpoint, const std::string& outcome) override;

    void ConsentThirdParties(bool consented);
    void ShowFinalResults(int score, int rank);
    // The platform's pause, resume and focus.
    void OnPause(bool paused);
    void OnFocus(bool focused);
    void Resume();

    // Draws one frame now (world and UI) and presents it: headless runs draw only what they save.
    void RenderNow();
    // Whether every frame is drawn by the loop (a window); headless runs draw on demand.
    bool DrawsEveryFrame() const { return options_.window; }
    // Runs before the UI routes input each frame: a driver feeds Input here.
    std::function<void()> inputFeeder;
    // Steering while a round runs; empty: the game view's controls steer.
    std::function<WormStep()> steeringSource;
    // Shows a sign-in page to the person; empty: the system browser. A driver may play it.
    std::function<bool(const std::string& url)> openBrowser;
    bool quitRequested = false;

    FeedbackManager& GetFeedbackManager() { return *feedbackManager; }
    UserManager& GetUserManager() { return *userManager; }
    GatewayBridgeManager& GetGatewayBridge() { return *gatewayBridge; }
    PostRoundAdsManager& GetPostRoundAdsManager() { return *postRoundAdsManager; }
    bool IsGameLoaded() const { return isGameLoaded; }
    bool ThirdPartiesConsented() const { return thirdPartiesConsented; }
    ScenesManager& GetScenesManager() { return *scenesManager; }
    Canvas& GetCanvas() { return *canvas_; }
    EventSystem& GetEventSystem() { return *eventSystem_; }
    Input& GetInput() { return input_; }
    Screen& GetScreen() { return screen_; }
    Renderer& GetRenderer() { return renderer_; }
    Engine& GetEngine() { return *engine; }
    Scheduler& GetScheduler() { return *scheduler; }
    FrameLoop& GetLoop() { return loop_; }
    AssetsManager& GetAssetsManager() { return *assetsManager; }
    PropertyManager& GetPropertyManager() { return *propertyManager; }
    MainMenuView& GetMainMenuView() { return *mainMenuView; }
    AvatarStorage& GetAvatarStorage() { return *avatarStorage; }
    StoreView& GetStoreView() { return *storeView; }
    SkinsView& GetSkinsView() { return *skinsView; }
    WearView& GetWearView() { return *wearView; }
    LoadingView& GetLoadingView() { return *loadingView; }
    ResultView& GetResultView() { return *resultView; }
    GameViewHost& GetGameView() { return *gameView; }
    // Null when rounds are not recorded.
    DemoRecorder* GetDemoRecorder() { return demoRecorder_.get(); }
    ReplaysView* GetReplaysView() { return replaysView_.get(); }
    ToasterContainerView& GetToasterContainerView() { return *toasterContainerView; }
    HouseInterstitialView& GetHouseInterstitial() { return *houseInterstitial_; }

private:
    void BuildScene();
    void WireAccountScreens();
    Node* ViewRoot(const std::string& name);
    void InstallEngineCallbacks();
    void OnUserChanged();
    void ReloadAssets(bool showProgress);
    // A catalogue load succeeded (at start-up or on the gateway-down screen's retry).
    void OnAssetsLoaded();
    void InnerStart();
    void StartAsGuest(GameMode mode, std::int64_t geoHash);
    void StartAsUser(GameMode mode, std::int64_t geoHash);
    void OnUserUpdated();
    void BuildServices();
    void OnGameEnded(float durationSec);
    void ShowResults();
    ResultView::Summary RoundSummary() const;
    void ShowError(class BaseView* view);
    void ShowSignInAddress(const std::string& url);
    // Consent depends on the region: decided once the location has answered (or kept silent
    // too long), never before.
    void DecideConsent();
    void QueueConsentToaster();
    // Mutes the sound while the window is in the background or minimised (when set to).
    void UpdateMute();
    // The generated sounds: the setting, beside the program, installed, or in the build tree.
    std::string SoundsDir() const;
    // Desktop keys after the UI had its turn: F11, Escape, Enter.
    void HandleDesktopKeys();
    Node* NavigationRoot() const;
    void SetFullscreen(bool on);
    void LeaveRound();
    // The round's steering is held at its last step (pause panel open, window unfocused).
    void HoldSteering(bool hold);

    FrameLoop& loop_;
    Renderer& renderer_;
    Input& input_;
    Screen& screen_;
    Options options_;
    EventLog* events_;

    bool isGameLoaded = false;
    bool thirdPartiesConsented = false;
    bool startupConsentPending_ = false, userConsentPending_ = false;
    bool consentWaiting_ = false;
    AudioState audioState_ = AudioState::Loading;
    bool focused_ = true, paused_ = false, minimised_ = false;
    bool wasSignedIn_ = false;  // a sign-out removes the reminders
    std::optional<WormStep> heldSteering_;
    // For the result panel: the round's length and the signed-in account as the round began.
    std::optional<float> lastRoundSec_;
    std::optional<UserData> userAtRoundStart_;

    std::unique_ptr<Scheduler> scheduler;
    std::unique_ptr<Tweener> tweener;
    std::unique_ptr<FontLibrary> fonts_;
    std::unique_ptr<Canvas> canvas_;
    std::unique_ptr<EventSystem> eventSystem_;
    std::unique_ptr<SdlEventPump> pump_;
    std::unique_ptr<GameControllers> controllers_;
    std::unique_ptr<AudioDevice> audio_;           // outlives the feedback manager that plays on it
    DeferredAudioDevice* audioOpening_ = nullptr;  // audio_ until the frame loop adopted its device
    std::unique_ptr<FeedbackManager> feedbackManager;
    Localisation localisation_;
    std::unique_ptr<GatewayBridgeManager> gatewayBridge;
    std::unique_ptr<DeviceServices> deviceServices_;
    std::unique_ptr<AdsBridge> adsBridge;
    std::unique_ptr<PostRoundAdsManager> postRoundAdsManager;
    std::unique_ptr<PreRoundAdsManager> preRoundAdsManager;
    std::unique_ptr<GoogleSignInBridge> googleSignInBridge;
    std::unique_ptr<FacebookAuthBridge> facebookAuthBridge;
    std::unique_ptr<AppleSignInManager> appleSignInManager;
    std::unique_ptr<UserManager> userManager;
    std::unique_ptr<LocationService> locationService;
    std::unique_ptr<LocationManager> locationManager;
    std::unique_ptr<AssetsManager> assetsManager;
    std::unique_ptr<PropertyManager> propertyManager;
    std::unique_ptr<GameViewHost> gameView;
    std::unique_ptr<DemoRecorder> demoRecorder_;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<MessageProcessor> messageProcessor;
    std::unique_ptr<ScenesManager> scenesManager;
    std::unique_ptr<OverlayContainerView> overlayContainerView;
    std::unique_ptr<BackgroundView> backgroundView;
    std::unique_ptr<PopupContainerView> popupContainerView;
    std::unique_ptr<AvatarStorage> avatarStorage;
    std::unique_ptr<MainMenuView> mainMenuView;
    std::unique_ptr<LoadingView> loadingView;
    std::unique_ptr<ResultView> resultView;
    std::unique_ptr<ErrorWebSocketView> errorWebSocketView;
    std::unique_ptr<ErrorGatewayDownView> errorGatewayDownView;
    std::unique_ptr<RestrictedView> restrictedView;
    std::unique_ptr<ReplaysView> replaysView_;  // null when rounds are not recorded
    std::unique_ptr<DeleteAccountView> deleteAccountView;
    std::unique_ptr<LeadersView> leadersView;
    std::unique_ptr<ProfileView> profileView;
    std::unique_ptr<LoginView> loginView;
    std::unique_ptr<SettingsView> settingsView;
    std::unique_ptr<StoreView> storeView;
    std::unique_ptr<SkinsView> skinsView;
    std::unique_ptr<WearView> wearView;
    std::unique_ptr<WithdrawConsentView> withdrawConsentView;
    std::unique_ptr<ToasterContainerView> toasterContainerView;
    // Built with the services (the advertising bridge shows it), destroyed before the catalogue.
    std::unique_ptr<HouseInterstitialView> houseInterstitial_;

    FrameLoop::Registration inputHook_, updateHook_, worldHook_, uiHook_, presentHook_;
};

}  // namespace zq
