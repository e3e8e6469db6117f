/*
 * Builds the game's services, engine and screens on top of a frame loop and connects them through
 * callbacks. The constructor makes the parts and registers the stage hooks, and Start then shows
 * the loading screen and begins loading the assets. A round goes from StartGame through the
 * gateway's answer to the engine's connection, and the engine's callbacks for start, end and lost
 * connection become scene changes. Many callbacks look up members when they run, so they can be
 * wired before those members exist but must not fire before then. Round facts also go to the event
 * log, the demo recorder, analytics and breadcrumbs.
 */
#include "app/zelquin/GameApp.h"

#include <filesystem>
#include <vector>

#include "account/AppleSignInManager.h"
#include "account/EEAMap.h"
#include "account/FacebookAuthBridge.h"
#include "account/GatewayBridgeManager.h"
#include "account/GoogleSignInBridge.h"
#include "account/LocationManager.h"
#include "account/UserManager.h"
#include "app/zelquin/EventLog.h"
#include "app/zelquin/GameViewHost.h"
#include "assets/AssetsDataLoader.h"
#include "assets/AssetsManager.h"
#include "assets/AvatarStorage.h"
#include "assets/PropertyManager.h"
#include "controls/GameControls.h"
#include "demo/DemoRecorder.h"
#include "runtime/Browser.h"
#include "runtime/Input.h"
#include "runtime/LocationService.h"
#include "runtime/Paths.h"
#include "runtime/ProcessUsage.h"
#include "runtime/Screen.h"
#include "runtime/audio/DeferredAudioDevice.h"
#include "runtime/audio/NullAudioDevice.h"
#include "runtime/audio/SdlAudioDevice.h"
#include "runtime/gfx/Renderer.h"
#include "runtime/gfx/Sprite.h"
#include "runtime/ui/Canvas.h"
#include "runtime/ui/CanvasGroup.h"
#include "runtime/ui/Clipboard.h"
#include "runtime/ui/EventSystem.h"
#include "runtime/ui/FontLibrary.h"
#include "runtime/ui/GameControllers.h"
#include "runtime/ui/Image.h"
#include "runtime/ui/Node.h"
#include "runtime/ui/SdlEventPump.h"
#include "screens/BackgroundView.h"
#include "screens/DeleteAccountView.h"
#include "screens/ErrorGatewayDownView.h"
#include "screens/ErrorWebSocketView.h"
#include "screens/HouseInterstitialView.h"
#include "screens/LeadersView.h"
#include "screens/LoadingView.h"
#include "screens/LoginView.h"
#include "screens/MainMenuView.h"
#include "screens/ProfileView.h"
#include "screens/ReplaysView.h"
#include "screens/RestrictedView.h"
#include "screens/ResultView.h"
#include "screens/SettingsView.h"
#include "screens/SkinsView.h"
#include "screens/StoreView.h"
#include "screens/ToasterContainerView.h"
#include "screens/WearView.h"
#include "screens/WithdrawConsentView.h"
#include "services/AdsBridge.h"
#include "services/AnalyticsBridge.h"
#include "services/CrashReportsManager.h"
#include "services/DeviceServices.h"
#include "services/FeedbackManager.h"
#include "services/NotificationsBridge.h"
#include "services/PostRoundAdsManager.h"
#include "services/PreRoundAdsManager.h"
#include "session/MessageProcessor.h"
#include "shell/AppIdentity.h"
#include "shell/Logger.h"
#include "shell/OverlayContainerView.h"
#include "shell/PopupContainerView.h"
#include "shell/ScenesManager.h"
#include "shell/Scheduler.h"
#include "shell/Tweener.h"
#include "shell/UiKit.h"
#include "shell/Utils.h"
#include "shell/ZQPrefsStorage.h"

namespace zq {
namespace {

const Logger& LOG = Logger::GetLogger("GameApp");
// The one gateway code that leads to the restricted screen when a round is asked for; other
// failure codes lead to the gateway-down screen.
constexpr std::int32_t CODE_RESTRICTED = 1460;

// Every HTTP client of the game names it in its User-Agent.
HttpClient::Options Named(HttpClient::Options options = {}) {
    options.userAgent = AppIdentity::NAME;
    return options;
}

}  // namespace

// The order of construction matters here: the scheduler comes first because the tweener and the
// services take it, and the screens come last because they take nearly everything else. The event
// log may be null, so each use of it is guarded.
GameApp::GameApp(FrameLoop& loop, Renderer& renderer, Input& input, Screen& screen, Options options, EventLog* events)
    : loop_(loop), renderer_(renderer), input_(input), screen_(screen), options_(std::move(options)), events_(events) {
    scheduler = std::make_unique<Scheduler>(loop_);
    tweener = std::make_unique<Tweener>(*scheduler);
    fonts_ = options_.fontFiles
                 ? std::make_unique<FontLibrary>(*options_.fontFiles)
                 : std::make_unique<FontLibrary>(options_.fontFamily.empty() ? FontLibrary::DEFAULT_FAMILY : options_.fontFamily);
    canvas_ = std::make_unique<Canvas>(Vector2{1280, 720}, 0.5f);
    canvas_->fonts = fonts_.get();
    eventSystem_ = std::make_unique<EventSystem>(*canvas_, input_);
    // Without a window, pump_ and controllers_ stay null. The input hook then starts the input
    // frames itself and takes the screen size from the renderer, and the feedback manager is given
    // a null controllers pointer.
    if (options_.window) {
        controllers_ = std::make_unique<GameControllers>();
        pump_ = std::make_unique<SdlEventPump>(input_, screen_);
        pump_->onPause = [this](bool paused) { OnPause(paused); };
        pump_->onFocusChanged = [this](bool focused) { OnFocus(focused); };
        pump_->onMinimised = [this](bool minimised) {
            minimised_ = minimised;
            UpdateMute();
        };
    }
    // The device opens and the sounds decode on a worker while the first frames are drawn;
    // both are done long before a round can start.
    if (options_.audio) {
        auto opening = std::make_unique<DeferredAudioDevice>([] { return SdlAudioDevice::OpenOrNull(); });
        // A second, non-owning pointer to the device that audio_ owns. The update hook polls the
        // opening through it and drops it once Poll reports true.
        audioOpening_ = opening.get();
        audio_ = std::move(opening);
    } else {
        audio_ = std::make_unique<NullAudioDevice>();
    }
    feedbackManager = std::make_unique<FeedbackManager>(loop_.Clock(), controllers_.get(), audio_.get());
    feedbackManager->SetMasterVolume(options_.volume);
    feedbackManager->SetOverrides(options_.music, options_.sfx);
    feedbackManager->onSound = [this](const char* name, float gain, float pan) {
        // Stamps the sound with the mixer's own frame count, so a log line can be matched to a
        // position in the mixed audio and not just to the frame clock.
        if (events_) events_->Sound(name, gain, pan, audio_->FramesMixed(), audio_->SampleRate());
    };
    feedbackManager->onSoundStopped = [this](const char* name) {
        if (events_) events_->SoundStopped(name, audio_->FramesMixed());
    };
    // The sounds folder is looked up only when the device says it plays; otherwise neither the
    // search nor its warning takes place.
    if (audio_->IsPlaying()) feedbackManager->LoadSounds(SoundsDir());
    // The CA file trusted for wss:// is trusted for the gateway's and resources' https:// too.
    HttpClient::Options http = Named();
    http.caFile = options_.connection.caFile;
    gatewayBridge = std::make_unique<GatewayBridgeManager>(*scheduler, HttpClient(http), options_.gatewayHost);
    locationService = LocationService::Open(AppIdentity::APP_ID, options_.location, options_.useGeoClue);
    locationManager = std::make_unique<LocationManager>(*scheduler, loop_, *locationService);
    // Without a cache folder the assets are kept in the data folder. BuildServices falls back in
    // the same way for the state folder.
    assetsManager = std::make_unique<AssetsManager>(*scheduler, HttpClient(http), options_.resourcesHost,
                                                    options_.cacheDir.empty() ? options_.dataDir : options_.cacheDir);
    // Has to come after the gateway bridge and the assets manager, which it dereferences, and
    // after the canvas, on which it creates the interstitial's layer.
    BuildServices();
    propertyManager = std::make_unique<PropertyManager>(
        *assetsManager, PropertyManager::Account{[this] { return userManager->IsSignedIn(); },
                                                 [this](std::int16_t id, PropertyType type) { return userManager->HasProperty(id, type); }});
    GameView::Context view;
    view.clock = &loop_.Clock();
    view.assetsManager = assetsManager.get();
    view.i18n = &localisation_;
    view.input = &input_;
    view.screen = &screen_;
    view.fonts = fonts_.get();
    view.tweener = tweener.get();
    view.onStateGame = [this] {
        SetAudioState(AudioState::Game);
        PlayFeedback(Cue::Congrats);
    };
    view.onStateResult = [this] {
        // Goes to the feedback manager directly and not through the app's SetAudioState, so
        // audioState_ keeps the value it had before the result.
        feedbackManager->SetAudioState(FeedbackManager::AudioState::CONGRATULATIONS);
        PlayFeedback(Cue::Congrats);
    };
    view.fadeOutMenuBackground = [this] {
        // The game view is made before BuildScene creates the backdrop, hence the test.
        if (backgroundView) backgroundView->FadeOut();
    };
    gameView = std::make_unique<GameViewHost>(std::move(view));

    Engine::Scene scene;
    scene.clock = &loop_.Clock();
    scene.scheduler = scheduler.get();
    scene.miniMapTexture = &assetsManager->GetMiniMapTexture();
    scene.feedbackManager = feedbackManager.get();
    // Names are shown as long as there is no settings view to ask, since the engine gets this
    // callback before the screens are built.
    scene.shouldShowPlayerNames = [this] { return !settingsView || settingsView->ShouldShowPlayerNames(); };
    if (!options_.demoDir.empty()) {
        demoRecorder_ = std::make_unique<DemoRecorder>(
            loop_.Clock(), DemoRecorder::Options{options_.demoDir, options_.demosKept, options_.appVersion, GetRevisionCode()});
        // Set before the engine is made, because the scene is handed over in its constructor.
        // Without a demo folder there is no recorder, and every later use of it is behind a null
        // test.
        scene.messageTap = demoRecorder_.get();
    }
    // The view and the engine need each other, so they are joined in two steps: the view first
    // fills in its part of the scene, and is attached once the engine made from that scene exists.
    gameView->View().InstallInto(scene);
    engine = std::make_unique<Engine>(scene, options_.connection);
    gameView->View().Attach(*engine);
    feedbackManager->isOwnWorm = [this](std::int16_t id) { return id == engine->GetGameParams().wormThisId; };

    // Input first, then the world, then drawing; views add their own per-frame steps in Init.
    inputHook_ = loop_.Add(FrameStage::Input, [this] {
        if (pump_) {
            pump_->Poll();
            controllers_->Sample(input_);
            if (pump_->quitRequested) quitRequested = true;
        } else {
            input_.BeginFrame();
            screen_.SetSize(renderer_.Width(), renderer_.Height());
        }
        // Fed input arrives after the real input was polled and before the event system runs, so a
        // scripted tap is handled in the same frame, like one from a device.
        if (inputFeeder) inputFeeder();
        // Layout comes before event processing, so that after a resize the pointer is tested
        // against this frame's positions.
        canvas_->Layout(renderer_.Width(), renderer_.Height());
        eventSystem_->SetNavigationRoot(NavigationRoot());
        eventSystem_->Process(loop_.Clock().TimeSec(), loop_.Clock().DeltaTimeSec());
        // Comes after Process because it asks the event system which keys the interface has
        // already used this frame.
        HandleDesktopKeys();
    });
    updateHook_ = loop_.Add(FrameStage::Update, [this] {
        if (audioOpening_ && audioOpening_->Poll()) audioOpening_ = nullptr;
        if (demoRecorder_) demoRecorder_->OnFrame();
        if (replaysView_ && scenesManager->GetCurrentView() == replaysView_.get())
            replaysView_->Update(loop_.Clock().DeltaTimeSec());
        gameView->Update();
        engine->Update();
    });
    // Without a window there are no drawing hooks at all. Pictures are still possible, because
    // RenderNow goes through the same drawing steps on demand.
    if (options_.window) {
        worldHook_ = loop_.Add(FrameStage::RenderWorld, [this] {
            if (replaysView_ && replaysView_->IsWatching()) {
                replaysView_->Render(renderer_);
                return;
            }
            // When the round is not drawn, the frame is cleared to the same dark colour the
            // overlay container has as its ground. RenderNow makes the same choice, so the two
            // must be changed together.
            renderer_.BeginFrame(gameView->IsDrawn() ? gameView->View().ClearColor() : UiKit::Hex(0x141828));
            gameView->Render(renderer_);
        });
        uiHook_ = loop_.Add(FrameStage::RenderUi, [this] { canvas_->Draw(renderer_, loop_.Clock().TimeSec()); });
        presentHook_ = loop_.Add(FrameStage::Present, [this] { renderer_.Present(); });
    }
    BuildScene();
}

GameApp::~GameApp() {
    // The engine's worms hold meshes of the world view: it goes first.
    engine.reset();
}

// Creates the services from the bottom up, ending with the user manager, which takes the gateway
// bridge and the three sign-in objects. Callbacks made on the way refer to members that are filled
// in later, here or in BuildScene.
void GameApp::BuildServices() {
    DeviceServices::Options device;
    device.stateDir = options_.stateDir.empty() ? options_.dataDir : options_.stateDir;
    device.reminders = options_.reminders;
    device.removeReminders = options_.removeReminders;
    device.timerCommands.appId = AppIdentity::APP_ID;
    device.timerCommands.launch = Paths::ExecutablePath().string();
    device.analyticsUrl = options_.analyticsUrl;
    device.http = Named();
    deviceServices_ = std::make_unique<DeviceServices>(*scheduler, device);
    // The advertising service: the house interstitial, on a layer it lifts over everything else.
    houseInterstitial_ = std::make_unique<HouseInterstitialView>(*ViewRoot("InterstitialLayer"), *this, *assetsManager,
                                                                 *scheduler, *tweener);
    houseInterstitial_->onEvent = [this](const std::string& what) {
        if (events_) events_->Note("interstitial", what);
    };
    adsBridge = std::make_unique<AdsBridge>(houseInterstitial_.get(), options_.adsAppKey);
    postRoundAdsManager = std::make_unique<PostRoundAdsManager>(
        *adsBridge,
        [this] {
            // The user manager is created further down in this method, so until then the player
            // counts as neither signed in nor a buyer.
            return PostRoundAdsManager::Player{userManager && userManager->IsSignedIn(), userManager && userManager->IsBuyer()};
        },
        [this] { toasterContainerView->AddFirstToaster(toasterContainerView->NewRateAppToasterIntent()); });
    preRoundAdsManager = std::make_unique<PreRoundAdsManager>();

    // Sign-in: the practice gateway's development provider, else the real providers.
    auto endpoints = [this](const char* provider, const std::string& clientId, const char* authUrl, const char* tokenUrl,
                            const char* scope) {
        OAuthLoopbackFlow::Endpoints e;
        // With the practice gateway the provider's name becomes part of the path: for google the
        // pages are the gateway host followed by /dev/oauth/google/authorize and
        // /dev/oauth/google/token. An empty client id is replaced by a fixed one here, whereas for
        // the real providers it is passed on as it is.
        if (options_.embeddedGateway) {
            const std::string base = options_.gatewayHost + "/dev/oauth/" + provider;
            e = {base + "/authorize", base + "/token", clientId.empty() ? "zelquin-practice" : clientId, scope};
        } else {
            e = {authUrl, tokenUrl, clientId, scope};
        }
        return e;
    };
    // Endpoints given by the settings win.
    auto chosen = [](const OAuthLoopbackFlow::Endpoints& given, OAuthLoopbackFlow::Endpoints fallback) {
        // The authorization address alone decides, and the endpoints are taken as a whole.
        // Settings that give it must therefore give the token address, client id and scope too, as
        // none of them is filled in from the fallback.
        return given.authorizationUrl.empty() ? fallback : given;
    };
    auto browser = [this](const std::string& url) {
        // A replacement opener takes over completely: its result is returned, and no launcher is
        // started or watched.
        if (openBrowser) return openBrowser(url);
        // The launcher may start and still find no browser: watched for a while, and when it
        // gives up the address goes on the login screen (and the clipboard) to be opened by hand.
        // The attempt keeps listening either way.
        const int launcher = Browser::Start(url);
        // A launcher that did not start still counts as success for the sign-in flow, because the
        // player can open the shown address by hand while the attempt goes on listening.
        if (launcher < 0) {
            ShowSignInAddress(url);
            return true;
        }
        // The waiting time is shared because the task's lambda cannot change its own captured
        // copy. The task runs every 0.25 s while it returns true: it stops as soon as the
        // launcher's outcome is known, or after 240 runs, when the sum reaches 60 s.
        auto waitedSec = std::make_shared<float>(0.0f);
        scheduler->Post(
            [this, launcher, url, waitedSec] {
                const auto opened = Browser::HasOpened(launcher);
                if (opened && !*opened) ShowSignInAddress(url);
                *waitedSec += 0.25f;
                return !opened && *waitedSec < 60.0f;
            },
            0.25f, 0.25f);
        return true;
    };
    googleSignInBridge = std::make_unique<GoogleSignInBridge>(
        *scheduler, HttpClient(Named()),
        chosen(options_.googleSignIn,
               endpoints("google", options_.googleWebClientId, GoogleSignInBridge::DEFAULT_AUTHORIZATION_URL,
                         GoogleSignInBridge::DEFAULT_TOKEN_URL, GoogleSignInBridge::SCOPE)),
        browser);
    facebookAuthBridge = std::make_unique<FacebookAuthBridge>(
        *scheduler, HttpClient(Named()),
        chosen(options_.facebookSignIn,
               endpoints("facebook", options_.facebookAppId, FacebookAuthBridge::DEFAULT_AUTHORIZATION_URL,
                         FacebookAuthBridge::DEFAULT_TOKEN_URL, FacebookAuthBridge::SCOPE)),
        browser);
    appleSignInManager = std::make_unique<AppleSignInManager>();
    UserManager::Hooks hooks;
    // The screens named in these hooks do not exist yet. ShowError accepts a missing view, but the
    // two toaster hooks need the container that BuildScene makes.
    hooks.showGatewayError = [this] { ShowError(errorGatewayDownView.get()); };
    hooks.queueLevelUpToaster = [this](std::int32_t level) {
        toasterContainerView->AddLastToaster(toasterContainerView->NewLevelUpToasterIntent(level));
    };
    hooks.queueCoinsToaster = [this](std::int32_t coins) {
        toasterContainerView->AddLastToaster(toasterContainerView->NewCoinsToasterIntent(coins));
    };
    // With the practice gateway this is always on, whatever the option says.
    hooks.gatewayRevokesOnLogout = options_.embeddedGateway || options_.gatewayRevokesOnLogout;
    userManager = std::make_unique<UserManager>(*gatewayBridge, *googleSignInBridge, *facebookAuthBridge,
                                                *appleSignInManager, hooks);
}

// Tells the event system which part of the tree keyboard and controller navigation may reach. It
// is asked anew every frame because the scene can change at any time, and the main menu and the
// game view narrow it further themselves. Null means there is no current view yet.
Node* GameApp::NavigationRoot() const {
    BaseView* current = scenesManager ? scenesManager->GetCurrentView() : nullptr;
    if (!current) return nullptr;
    if (current == mainMenuView.get()) return mainMenuView->NavigationRoot();
    if (current == gameView.get()) return gameView->NavigationRoot();
    return current->ViewNode();
}

void GameApp::HandleDesktopKeys() {
    // A key the interface has already taken this frame, in a text field for instance, does not
    // also act as a shortcut.
    auto pressed = [this](Input::Key key) { return input_.GetKeyDown(key) && !eventSystem_->KeyUsed(key); };
    if (pressed(Input::Key::F11) && pump_) {
        SetFullscreen(!pump_->IsFullscreen());
        // Saves what the window reports after the switch and not what was asked for, so a refused
        // change is not remembered for the next start.
        if (ZQPrefsStorage::IsBound()) ZQPrefsStorage::FULLSCREEN.Set(pump_->IsFullscreen());
        settingsView->ShowFullscreenState(pump_->IsFullscreen());
    }
    BaseView* current = scenesManager->GetCurrentView();
    if (pressed(Input::Key::Escape)) {
        // Escape is also the platform's back: popups close; the menu asks to quit; a round pauses.
        if (current == mainMenuView.get()) {
            mainMenuView->EscapePressed();
        } else if (current == gameView.get()) {
            gameView->EscapePressed();
        } else if (current && current->type == ViewType::INTERRUPTABLE) {
            // Only views marked as interruptable can be left with Escape. On the others, such as
            // the loading screen, the key does nothing unless a branch above handles it.
            PlayFeedback(Cue::Click);
            scenesManager->Back();
        }
    }
    if (pressed(Input::Key::Return)) {
        // The menu can be the current view while its node is inactive; Enter must not start
        // anything from there.
        if (current == mainMenuView.get() && mainMenuView->ViewNode() && mainMenuView->ViewNode()->ActiveSelf())
            mainMenuView->EnterPressed();
        else if (current == gameView.get()) gameView->EnterPressed();
    }
}

void GameApp::SetFullscreen(bool on) {
    if (!pump_) return;
    if (!pump_->SetFullscreen(on)) LOG.Warn(std::string("The window could not ") + (on ? "go fullscreen" : "leave fullscreen"));
}

// Freezes or releases the step sent for the worm. While heldSteering_ is set, the engine's
// requests for control data get that step in place of the player's or the autopilot's. The pause
// panel and the loss of window focus both use it.
void GameApp::HoldSteering(bool hold) {
    if (!hold) {
        heldSteering_.reset();
        return;
    }
    // The first hold wins. If the window loses focus and the pause panel then opens, the step from
    // the first moment stays; taking it again could pick up input made since. Outside an online
    // round there is nothing to hold.
    if (heldSteering_ || engine->GetState() != Engine::State::STATE_ONLINE) return;
    WormStep step = gameView->View().Controls().GetControlData();
    step.haste = false;  // a held step never spends the worm's mass
    heldSteering_ = step;
}

void GameApp::LeaveRound() {
    LOG.Info("The player left the round");
    // Released first, so that the old heading does not carry over into the next round.
    HoldSteering(false);
    // Written before the engine leaves, while score and rank can still be read from the finished
    // round. The test keeps a round that has already ended or been lost from being logged a second
    // time.
    if (events_ && events_->RoundRunning()) {
        events_->RoundLeft(static_cast<int>(engine->GetWormThis().GetScore()), engine->GetWormThisRank(),
                           engine->GetWormThisRankOf());
    }
    engine->Leave();
    if (demoRecorder_) demoRecorder_->EndRound();
    scenesManager->SetScene(mainMenuView.get());
}

void GameApp::ShowSignInAddress(const std::string& url) {
    const bool copied = Clipboard::SetText(url);
    // The log says that the address is shown but leaves the address itself out.
    LOG.Warn(std::string("No browser opened the sign-in page; its address is shown") + (copied ? " and on the clipboard" : ""));
    loginView->ShowSignInAddress(url, copied);
}

void GameApp::ShowError(BaseView* view) {
    // Errors can be reported from services that exist before the screens do, so a missing view or
    // scenes manager makes this a no-op.
    if (view && scenesManager) scenesManager->SetScene(view);
}

// Adds a node that fills the canvas. Later nodes draw over earlier ones, so the order of the calls
// is the order of the layers. The name also matters: it is the first part of the paths by which
// the autopilot finds buttons, such as MainMenuView/ButtonGuestPlay.
Node* GameApp::ViewRoot(const std::string& name) {
    Node* n = canvas_->Root().CreateChild(name);
    n->Rect().SetStretch();
    return n;
}

// Works in three passes: make all the views, give each its node in drawing order, then hand out
// the pointers between them. The pointers come last because views refer to each other in both
// directions. Nothing is initialised here; Start does that once every pointer is set.
void GameApp::BuildScene() {
    scenesManager = std::make_unique<ScenesManager>();
    overlayContainerView = std::make_unique<OverlayContainerView>();
    popupContainerView = std::make_unique<PopupContainerView>();
    mainMenuView = std::make_unique<MainMenuView>(*this, *propertyManager, *assetsManager, loop_);
    loadingView = std::make_unique<LoadingView>(*this, *assetsManager, loop_);
    resultView = std::make_unique<ResultView>(*this);
    errorWebSocketView = std::make_unique<ErrorWebSocketView>(*this, *assetsManager);
    errorGatewayDownView = std::make_unique<ErrorGatewayDownView>(*this, *assetsManager, *gatewayBridge);
    restrictedView = std::make_unique<RestrictedView>(*this);
    avatarStorage = std::make_unique<AvatarStorage>(*scheduler, HttpClient(Named(AvatarStorage::DefaultClientOptions())));
    deleteAccountView = std::make_unique<DeleteAccountView>();
    leadersView = std::make_unique<LeadersView>();
    profileView = std::make_unique<ProfileView>();
    loginView = std::make_unique<LoginView>();
    settingsView = std::make_unique<SettingsView>();
    storeView = std::make_unique<StoreView>(*this, *propertyManager, *assetsManager, loop_);
    skinsView = std::make_unique<SkinsView>(*this, *propertyManager, *userManager, *assetsManager, loop_);
    wearView = std::make_unique<WearView>(*this, *propertyManager, *userManager, *assetsManager, loop_);
    withdrawConsentView = std::make_unique<WithdrawConsentView>();
    toasterContainerView = std::make_unique<ToasterContainerView>(
        *this, ToasterContainerView::Links{options_.privacyPolicyUrl, options_.storeUrl});

    // Drawing order is tree order: the round, the backdrop, the menus, the errors on top.
    gameView->SetViewNode(ViewRoot("GameView"));
    overlayContainerView->SetViewNode(ViewRoot("OverlayContainerView"));
    overlayContainerView->ViewNode()->AddComponent<Image>()->color = UiKit::Hex(0x141828, 0.97f);
    // The drifting backdrop sits on the container's dark ground, under every menu.
    Node* background = overlayContainerView->ViewNode()->CreateChild("BackgroundView");
    background->Rect().SetStretch();
    backgroundView = std::make_unique<BackgroundView>(*background, *tweener, loop_);
    overlayContainerView->backgroundFadeIn = [this] { backgroundView->FadeIn(); };
    mainMenuView->SetViewNode(ViewRoot("MainMenuView"));
    // Replays exist only with a demo folder. Without one replaysView_ stays null and the menu has
    // no button for them, so code that uses the view tests it first.
    if (!options_.demoDir.empty()) {
        replaysView_ = std::make_unique<ReplaysView>(
            *this, options_.demoDir, options_.demosKept,
            ReplayScene::Shared{assetsManager.get(), &localisation_, &input_, &screen_, fonts_.get()});
        replaysView_->SetViewNode(ViewRoot("ReplaysView"));
        mainMenuView->AddMenuButton("ButtonReplays", "index.game.main.menu.replays",
                                    [this] { scenesManager->SetScene(replaysView_.get()); });
    }
    popupContainerView->SetViewNode(ViewRoot("PopupContainerView"));
    BasePopupView* popups[] = {withdrawConsentView.get(), deleteAccountView.get(), leadersView.get(),
                               profileView.get(),         loginView.get(),         settingsView.get(),
                               skinsView.get(),           storeView.get(),         wearView.get()};
    // Popups get their shared pointers here and are not in the list further down. A new popup
    // needs an entry in this array and another in the list that Start passes to the scenes
    // manager.
    for (BasePopupView* v : popups) {
        v->SetViewNode(ViewRoot(v->Name()));
        v->gameApp = this;
        v->popupContainerView = popupContainerView.get();
        v->scenesManager = scenesManager.get();
        v->scheduler = scheduler.get();
        v->tweener = tweener.get();
    }
    toasterContainerView->SetViewNode(ViewRoot("ToasterContainerView"));
    loadingView->SetViewNode(ViewRoot("LoadingView"));
    errorWebSocketView->SetViewNode(ViewRoot("ErrorWebSocketView"));
    errorGatewayDownView->SetViewNode(ViewRoot("ErrorGatewayDownView"));
    restrictedView->SetViewNode(ViewRoot("RestrictedView"));
    // The result lives inside the game view's node, so it is shown and hidden with the round and
    // is not a scene of its own. The autopilot's path GameView/ResultView depends on this.
    resultView->SetViewNode(gameView->ViewNode()->CreateChild("ResultView"));
    resultView->ViewNode()->Rect().SetStretch();

    gameView->resultView = resultView.get();
    gameView->onPauseShown = [this] { HoldSteering(true); };
    gameView->onResume = [this] { HoldSteering(false); };
    gameView->onLeaveRound = [this] { LeaveRound(); };
    resultView->onContinue = [this] {
        scenesManager->SetScene(mainMenuView.get());
        postRoundAdsManager->AskRate();
        // The results read score, rank and the round record from the engine, so it is kept until
        // the player continues.
        engine->Cleanup();
    };
    errorWebSocketView->mainMenuView = mainMenuView.get();
    errorGatewayDownView->mainMenuView = mainMenuView.get();
    errorGatewayDownView->loadingView = loadingView.get();
    // The gateway-down screen can reload the assets itself, and its success has to count as the
    // initial load if the one at start-up failed.
    errorGatewayDownView->onReloaded = [this] { OnAssetsLoaded(); };
    popupContainerView->gameApp = this;
    WireAccountScreens();
    storeView->skinsView = skinsView.get();
    storeView->wearView = wearView.get();
    mainMenuView->storeView = storeView.get();
    mainMenuView->skinsView = skinsView.get();
    mainMenuView->avatarStorage = avatarStorage.get();

    BaseView* all[] = {gameView.get(),       overlayContainerView.get(), popupContainerView.get(), mainMenuView.get(),
                       loadingView.get(),    resultView.get(),           errorWebSocketView.get(), errorGatewayDownView.get(),
                       restrictedView.get(), toasterContainerView.get(), replaysView_.get()};
    for (BaseView* v : all) {
        // The replays view is the entry that may be missing.
        if (!v) continue;
        v->scenesManager = scenesManager.get();
        v->scheduler = scheduler.get();
        v->tweener = tweener.get();
    }
    for (BaseOverlayView* v : std::initializer_list<BaseOverlayView*>{mainMenuView.get(), loadingView.get(), popupContainerView.get(),
                                                                       errorWebSocketView.get(), errorGatewayDownView.get(),
                                                                       restrictedView.get(), toasterContainerView.get()}) {
        v->overlayContainerView = overlayContainerView.get();
    }
    scenesManager->overlayContainerView = overlayContainerView.get();
    scenesManager->popupContainerView = popupContainerView.get();
    scenesManager->toasterContainerView = toasterContainerView.get();
    // Asked by the scenes manager, which thus needs to know nothing about the queue inside the
    // toaster container.
    scenesManager->toasterWantsToShow = [this] { return toasterContainerView->WantToShow(); };
    toasterContainerView->onToasterShown = [this](const std::string& kind) {
        if (events_) events_->Note("toaster", kind);
        // The level-up and coins toasters sound their own cues.
        if (kind != "levelUp" && kind != "coins") feedbackManager->OnUiToaster();
    };
    // The one place where scene changes are recorded, so screens do not have to log themselves. It
    // reads the game view's mode, which is why callers set the mode before they change the scene.
    scenesManager->onViewChanged = [this](BaseView& view) {
        LOG.Info("View: " + view.Name());
        // The game view in its result state is the result screen, as its screenshot names it.
        const bool result = &view == gameView.get() && gameView->GetMode() == GameViewHost::Mode::Result;
        CrashReportsManager::Breadcrumb("view " + (result ? resultView->Name() : view.Name()));
        if (events_) {
            events_->View(result ? resultView->Name() : view.Name());
            if (&view == errorWebSocketView.get() || &view == errorGatewayDownView.get() || &view == restrictedView.get())
                events_->ErrorScreen(view.Name());
        }
    };
}

void GameApp::WireAccountScreens() {
    const AssetSprite& guest = assetsManager->guestAvatar;
    // The sprite borrows the texture, which stays with the assets manager, and both the profile
    // and the leaders screens share it. Without a texture the pointer is null.
    std::shared_ptr<const Sprite> guestAvatar = guest.texture ? Sprite::Borrow(guest.texture, guest.UvRect()) : nullptr;
    loginView->userManager = userManager.get();
    loginView->googleSignInBridge = googleSignInBridge.get();
    loginView->facebookAuthBridge = facebookAuthBridge.get();
    loginView->appleSignInManager = appleSignInManager.get();
    profileView->userManager = userManager.get();
    profileView->avatarStorage = avatarStorage.get();
    profileView->guestAvatar = guestAvatar;
    leadersView->gatewayBridgeManager = gatewayBridge.get();
    leadersView->avatarStorage = avatarStorage.get();
    leadersView->input = &input_;
    leadersView->guestAvatar = guestAvatar;
    leadersView->errorGatewayDownView = errorGatewayDownView.get();
    settingsView->userManager = userManager.get();
    settingsView->feedbackManager = feedbackManager.get();
    settingsView->deleteAccountView = deleteAccountView.get();
    settingsView->withdrawConsentView = withdrawConsentView.get();
    withdrawConsentView->mainMenuView = mainMenuView.get();
    // Withdrawing brings the consent question back at once, ahead of other waiting toasters.
    withdrawConsentView->onWithdrawn = [this] { QueueConsentToaster(); };
    settingsView->productLabel = options_.productLabel;
    settingsView->appVersion = options_.appVersion;
    settingsView->privacyPolicyUrl = options_.privacyPolicyUrl;
    deleteAccountView->userManager = userManager.get();
    // Without a window there is nothing to switch, so the settings screen's callback stays unset.
    if (options_.window) settingsView->onFullscreenChanged = [this](bool on) { SetFullscreen(on); };
    mainMenuView->onQuit = [this] { quitRequested = true; };
    mainMenuView->loginView = loginView.get();
    mainMenuView->settingsView = settingsView.get();
    mainMenuView->profileView = profileView.get();
    mainMenuView->leadersView = leadersView.get();
}

// Runs once after construction. The language comes first so that the screens find their texts when
// they are initialised, and the engine's callbacks are in place before any round can be asked for.
// The loading scene is set before the assets reload, whose success leads on to the main menu.
void GameApp::Start() {
    localisation_.InitLanguage(Localisation::ChooseLanguageCode(options_.language, Paths::MessagesLocale()));
    LOG.Info("System lang: " + localisation_.GetLanguageCode());
    // The notifications object can be missing, and the later uses test for it as well.
    if (LocalNotifications* notifications = deviceServices_->Notifications())
        NotificationsBridge::OnInit(*notifications, [this](const std::string& key) { return GetI18n(key); });
    messageProcessor = std::make_unique<MessageProcessor>(*engine);
    engine->SetMessageProcessor(messageProcessor.get());
    InstallEngineCallbacks();

    // The list in its fixed order; views of other screens join it as they are built.
    scenesManager->Init({gameView.get(), mainMenuView.get(), withdrawConsentView.get(), deleteAccountView.get(),
                         leadersView.get(), profileView.get(), loginView.get(), settingsView.get(), skinsView.get(),
                         storeView.get(), wearView.get(), toasterContainerView.get(), loadingView.get(), errorWebSocketView.get(),
                         errorGatewayDownView.get(), restrictedView.get(), replaysView_.get()});
    // Every screen starts hidden at once: their closing fades would otherwise show them all
    // over each other for the first 0.2 s.
    for (BaseView* view : scenesManager->ViewList())
        if (view->ViewNode()) view->ViewNode()->SetActive(false);
    // The result view is not in the scenes manager's list, so it is initialised and hidden by
    // hand.
    resultView->Init();
    resultView->ViewNode()->SetActive(false);
    // The please-wait badge shows over every popup's own content.
    if (CanvasGroup* badge = popupContainerView->pleaseWaitBadge) badge->node().SetParent(&canvas_->Root());
    // Registered once the views are initialised, because both listeners write to screens straight
    // away.
    userManager->AddUserChangedListener([this] { OnUserChanged(); });
    userManager->AddUserUpdatedListener([this] { OnUserUpdated(); });
    if (options_.window && ZQPrefsStorage::IsBound() && ZQPrefsStorage::FULLSCREEN.Get(false)) SetFullscreen(true);
    // The bar belongs to the start-up load. InnerStart hides it before it uses the same screen for
    // connecting.
    loadingView->ShowProgressBar();
    scenesManager->SetScene(loadingView.get());
    // A warm start begins with the catalogue of the last run; the reload then only checks it.
    assetsManager->RestoreCached();
    ReloadAssets(true);

    startupConsentPending_ = true;
    DecideConsent();
}

void GameApp::QueueConsentToaster() {
    toasterContainerView->AddFirstToaster(toasterContainerView->NewConsentAcceptanceToasterIntent());
}

// Settles two separate questions, each with its own pending flag: what start-up asks of a guest,
// and what a change of user asks of an account. Both depend on where the player is, so nothing is
// decided before the location is settled. A flag is cleared as its question is handled, so a
// further call does not ask it again.
void GameApp::DecideConsent() {
    if (!locationManager->IsSettled()) {
        // Start and OnUserChanged can both arrive here while the location is still open; the flag
        // keeps them to one waiting task. That task returns true to run again next frame, and
        // clears the flag before it comes back into this method.
        if (!consentWaiting_) {
            consentWaiting_ = true;
            scheduler->Post(
                [this] {
                    if (!locationManager->IsSettled()) return true;
                    consentWaiting_ = false;
                    DecideConsent();
                    return false;
                },
                0.0f, 0.0f);  // every frame: the consent request follows the location at once
        }
        return;
    }
    const bool signedIn = userManager->IsSignedIn();
    // Outside the consent region, or with consent already stored on this device, the outside
    // services are told yes at once. A guest inside the region without a stored answer gets the
    // toaster.
    if (startupConsentPending_) {
        startupConsentPending_ = false;
        // A signed-in player's answer is the account's, decided below.
        if (!IsInEEA() || IsConsentGiven()) ConsentThirdParties(true);
        else if (!signedIn) QueueConsentToaster();
    }
    if (userConsentPending_) {
        userConsentPending_ = false;
        // For an account in the region that has not consented there are two ways: a yes stored on
        // the device is passed on to the account, while without one the device's answer is set to
        // no and the player is asked. An account that needs no question leads to consent straight
        // away.
        if (signedIn && IsInEEA() && !userManager->IsConsentGiven()) {
            // Accepted on this device a moment ago (as a guest, or before this sign-in): the
            // account is told, not asked again.
            if (IsConsentGiven()) {
                SetConsentGiven(true, true);
            } else {
                SetConsentGiven(false, false);
                QueueConsentToaster();
            }
        } else if (signedIn) {
            ConsentThirdParties(true);
        }
    }
}

void GameApp::ReloadAssets(bool showProgress) {
    (void)showProgress;
    // Success goes to the main menu and failure to the gateway-down screen, so the loading screen
    // is left in both cases. Progress goes to the loading view step by step.
    assetsManager->Reload(
        [this] {
            OnAssetsLoaded();
            scenesManager->SetScene(mainMenuView.get());
        },
        [this](const std::string& error) {
            LOG.Warn("Assets load failed: " + error);
            scenesManager->SetScene(errorGatewayDownView.get());
        },
        [this](AssetsDataLoader::Step step, float value) {
            loadingView->SetProgressParams(AssetsDataLoader::StepName(step), value);
        });
}

void GameApp::OnAssetsLoaded() {
    // Later loads, such as a retry from the gateway-down screen, must not repeat the first-time
    // work. The flag also tells Resume that the start-up load is over.
    if (isGameLoaded) return;
    isGameLoaded = true;
    LOG.Info("Initial assets loaded..!");
    // The guest look can only be checked against a catalogue now.
    OnUserUpdated();
}

void GameApp::InstallEngineCallbacks() {
    engine->SetOnConnectionError([this] {
        LOG.Info("websocket onConnectionError");
        // The recording is closed and the loss logged before the scene changes, so the log shows
        // the lost round ahead of the error screen.
        if (demoRecorder_) demoRecorder_->EndRound();
        CrashReportsManager::Breadcrumb("round lost: connection error");
        if (events_) events_->RoundLost();
        scenesManager->SetScene(errorWebSocketView.get());
    });
    engine->SetOnGameStarted([this] {
        // What start-up and the menus freed would stay resident through the round.
        if (options_.window) {
            const std::int64_t released = ProcessUsage::ReleaseFreeMemory();
            // The shift by 10 turns bytes into KiB: 5242880 bytes print as 5120.
            LOG.Debug("free memory handed back at the round start: " + std::to_string(released >> 10) + " KiB");
        }
        const std::string mode(Utils::NameOfGameMode(mainMenuView->GetGameMode()));
        AnalyticsBridge::LogEvent("game_start", {{"gameMode", mode}});
        CrashReportsManager::Breadcrumb("round start " + mode);
        if (events_) events_->RoundStart(mode);
        if (demoRecorder_) demoRecorder_->OnRoundStarted();
        // The mode is set before the scene: the view-changed callback reads it, and a mode left
        // over from the last result would log this round as the result screen.
        gameView->SetMode(GameViewHost::Mode::Game);
        scenesManager->SetScene(gameView.get());
    });
    engine->SetOnGameEnded([this](float durationSec) { OnGameEnded(durationSec); });
    engine->SetOnControlDataRequested([this](const std::function<void(WormStep)>& callback) {
        // The autopilot's step goes through the controls, so the arrow shows where the worm is steered.
        GameControls& controls = gameView->View().Controls();
        // A held step beats the autopilot, and the autopilot beats the player. With neither, an
        // empty value leaves the controls to the player's own input.
        if (heldSteering_) controls.SteerBy(heldSteering_);
        else controls.SteerBy(steeringSource ? std::optional<WormStep>(steeringSource()) : std::nullopt);
        callback(controls.GetControlData());
    });
}

void GameApp::OnUserChanged() {
    BaseView* current = scenesManager->GetCurrentView();
    // An open popup may show the previous user's data, so it is closed in favour of the menu.
    // Views that are not interruptable, such as a running round, stay.
    if (current && current->type == ViewType::INTERRUPTABLE) scenesManager->SetScene(mainMenuView.get());
    const bool signedIn = userManager->IsSignedIn();
    AnalyticsBridge::SetUserId(signedIn ? std::optional<std::string>(userManager->GetUserId()) : std::nullopt);
    // Signing out takes the come-back reminders with it.
    if (wasSignedIn_ && !signedIn)
        if (LocalNotifications* notifications = deviceServices_->Notifications()) notifications->CancelAll();
    // Updated after the comparison above, which needs the old value to tell a sign-out from a
    // guest who was never signed in.
    wasSignedIn_ = signedIn;
    userConsentPending_ = true;
    DecideConsent();
    // Nobody signed in: outside services get consent only once the player has accepted (or
    // outside the consent region, at start-up), never by default.
}

// Copies the account into the menu's card. For a guest the card keeps its default values with
// signedIn false, and the popups' coin display reads 0.
void GameApp::OnUserUpdated() {
    MainMenuView::Card card;
    card.signedIn = userManager->IsSignedIn();
    if (card.signedIn) {
        card.username = userManager->GetUsername();
        card.coins = userManager->GetCoins();
        card.expOnLevel = userManager->GetExpOnLevel();
        card.expToNext = userManager->GetExpToNext();
        card.level = userManager->GetLevel();
        card.nickname = userManager->GetNickname();
        card.avatarUrl = userManager->GetAvatarUrl();
        card.skinId = userManager->GetSkinId();
        card.eyesId = userManager->GetEyesId();
        card.mouthId = userManager->GetMouthId();
        card.glassesId = userManager->GetGlassesId();
        card.hatId = userManager->GetHatId();
    }
    mainMenuView->OnUserUpdated(card);
    popupContainerView->SetCoinsText(card.signedIn ? Utils::SpaceSeparatedThousands(card.coins) : "0");
}

void GameApp::StartGame() {
    LOG.Info("StartGame");
    // The round starts in the continuation, so the ads manager decides when that happens.
    preRoundAdsManager->OnStartGameRequested([this] { InnerStart(); });
}

void GameApp::InnerStart() {
    // When the engine cannot prepare, the method returns before anything is touched: the player
    // stays on the same screen and no setting is saved.
    if (!engine->Prepare()) {
        LOG.Info("Can not prepare");
        return;
    }
    LOG.Info("InnerStart");
    // A hold taken while the window was away in an earlier round would otherwise steer the new
    // worm.
    HoldSteering(false);
    loadingView->HideProgressBar();
    scenesManager->SetScene(loadingView.get());
    const GameMode mode = mainMenuView->GetGameMode();
    const std::string modeName(Utils::NameOfGameMode(mode));
    if (ZQPrefsStorage::IsBound()) ZQPrefsStorage::GAME_MODE.Set(modeName);
    LOG.Debug("save gm: " + modeName);
    const bool showNames = settingsView->ShouldShowPlayerNames();
    if (ZQPrefsStorage::IsBound()) ZQPrefsStorage::SHOW_PLAYER_NAMES.Set(showNames);
    LOG.Info(std::string("save showPlayerNames ") + (showNames ? "True" : "False"));
    const std::int64_t geoHash = Utils::ToGeoHash(locationManager->GetLocation());
    if (demoRecorder_)
        demoRecorder_->BeginRound(modeName, mainMenuView->GetNickname(), assetsManager->GetAssetsData().GetRevision());
    // What the last round left for the summary is dropped here, so that a round without an account
    // or an end time shows no old figures.
    lastRoundSec_.reset();
    userAtRoundStart_.reset();
    // A snapshot from before the round, against which RoundSummary works out the gains. For guests
    // it stays empty.
    if (userManager->IsSignedIn()) userAtRoundStart_ = userManager->GetUserData();
    if (userManager->IsSignedIn()) StartAsUser(mode, geoHash);
    else StartAsGuest(mode, geoHash);
}

void GameApp::StartAsUser(GameMode mode, std::int64_t geoHash) {
    const std::string nickname = mainMenuView->GetNickname();
    const WormLookDescriptor look = propertyManager->GetCurrentLook();
    LOG.Info("Starting game as USER with gameMode " + std::string(Utils::NameOfGameMode(mode)) + " and gh " +
             std::to_string(geoHash));
    // Used for reporting only; the user manager makes the call itself. Being static, the name can
    // be used in the callbacks without being captured.
    static constexpr const char* ENDPOINT = "/pub/user/action/startGame";
    // Through the session's token guard: a token left to expire since the last call is refreshed
    // first, and a 1401 refreshes once before any error shows.
    userManager->DoStartGame(
        mode, geoHash, nickname, look,
        [this](const std::string& error) {
            LOG.Info("Error while startGame as USER, error: " + error);
            // An empty error text would leave the log without an outcome, so a fixed word takes
            // its place.
            ReportGatewayCall(ENDPOINT, error.empty() ? "error" : error);
            ShowError(errorGatewayDownView.get());
        },
        [this](std::int32_t code) {
            LOG.Info("Fail while startGame as USER, code: " + std::to_string(code));
            ReportGatewayCall(ENDPOINT, std::to_string(code));
            // The casts give both branches the same type, without which the conditional expression
            // would not compile.
            ShowError(code == CODE_RESTRICTED ? static_cast<BaseView*>(restrictedView.get())
                                              : static_cast<BaseView*>(errorGatewayDownView.get()));
        },
        [this](const JsonResult::StartGameResult& result) {
            ReportGatewayCall(ENDPOINT, "1200");
            LOG.Info("Connecting as USER to: " + result.server_url);
            // The token is read now and not when the call was made, so one refreshed on the way is
            // the one used for the connection.
            engine->ConnectAsUser(result.server_url, Utils::ToUtf16(userManager->GetAccessToken()));
        },
        [this] {
            // Signed out on the way: the round does not start.
            if (scenesManager->GetCurrentView() == loadingView.get()) scenesManager->SetScene(mainMenuView.get());
        });
}

void GameApp::StartAsGuest(GameMode mode, std::int64_t geoHash) {
    const std::string nickname = mainMenuView->GetNickname();
    const std::int16_t skinId = propertyManager->GetCurrentItemId(PropertyType::SKIN);
    if (ZQPrefsStorage::IsBound()) {
        // Kept for the next start; GetGuestSkinId reads the skin back from here.
        ZQPrefsStorage::GUEST_NICKNAME.Set(nickname);
        ZQPrefsStorage::GUEST_SKIN.Set(skinId);
    }
    LOG.Info("Starting game as GUEST with gameMode " + std::string(Utils::NameOfGameMode(mode)) + " and gh " +
             std::to_string(geoHash));
    static constexpr const char* ENDPOINT = "/pub/guest/action/startGame";
    gatewayBridge->Pub_Guest_Action_StartGame(
        mode, geoHash,
        [this](const std::string& error) {
            LOG.Info("Error while startGame as GUEST, error: " + error);
            ReportGatewayCall(ENDPOINT, error.empty() ? "error" : error);
            scenesManager->SetScene(errorGatewayDownView.get());
        },
        [this](std::int32_t code) {
            LOG.Info("Fail while startGame as GUEST, code: " + std::to_string(code));
            ReportGatewayCall(ENDPOINT, std::to_string(code));
            scenesManager->SetScene(code == CODE_RESTRICTED ? static_cast<BaseView*>(restrictedView.get())
                                                            : static_cast<BaseView*>(errorGatewayDownView.get()));
        },
        [this, nickname, skinId](const JsonResult::StartGameResult& result) {
            ReportGatewayCall(ENDPOINT, "1200");
            LOG.Info("Connecting as GUEST to: " + result.server_url);
            // A nameless guest is named in the player's language (the server's default is English).
            const std::string shown = nickname.empty() ? GetI18n("index.game.main.menu.username.guest") : nickname;
            engine->ConnectAsGuest(result.server_url, Utils::ToUtf16(shown), skinId);
        });
}

// Records the end of the round everywhere and then schedules what follows. The results do not
// appear at once: the world goes on for a moment, which gives the demo its last second.
void GameApp::OnGameEnded(float durationSec) {
    AnalyticsBridge::LogEvent("game_end", {{"durationSec", durationSec}});
    if (demoRecorder_) {
        demoRecorder_->OnRoundEnded(static_cast<std::int32_t>(engine->GetWormThis().GetScore()), engine->GetWormThisRank(),
                                    engine->GetWormThisRankOf(), durationSec);
    }
    lastRoundSec_ = durationSec;
    CrashReportsManager::Breadcrumb("round end");
    if (events_) {
        events_->RoundEnd(static_cast<int>(engine->GetWormThis().GetScore()), engine->GetWormThisRank(),
                          engine->GetWormThisRankOf(), durationSec);
    }
    // Must come before the state is read below, because this call tells the ads manager that a
    // round is over.
    postRoundAdsManager->OnGameEnded();
    // Called without callbacks, so no scene change from this class depends on how it ends.
    assetsManager->Reload();
    if (postRoundAdsManager->GetState() == PostRoundAdsManager::State::SHOW_ADS) {
        // With ads, they are shown after 1 s and the results after 2 s. Without them, the results
        // come after 1 s.
        scheduler->Post(
            [this] {
                SetAudioState(AudioState::Ads);
                postRoundAdsManager->ShowAds();
            },
            1.0f);
        scheduler->Post([this] { ShowResults(); }, 2.0f);
    } else {
        scheduler->Post([this] { ShowResults(); }, 1.0f);
    }
}

void GameApp::ShowResults() {
    // The world's last second after the game over is in the demo too.
    if (demoRecorder_) demoRecorder_->EndRound();
    // Score and rank are read now and carried into the callback, since the engine may have moved
    // on by the time the account's answer arrives.
    const int score = static_cast<int>(engine->GetWormThis().GetScore());
    const int rank = engine->GetWormThisRank();
    if (!userManager->IsSignedIn()) {
        ShowFinalResults(score, rank);
        return;
    }
    // The update's continuation always runs, also when its call was dropped; the results show
    // only while the finished round is still on screen (not over a gateway-down screen or the
    // menus the player reached meanwhile).
    userManager->UpdateUserData([this, score, rank] {
        if (scenesManager->GetCurrentView() != gameView.get() || gameView->GetMode() != GameViewHost::Mode::Game) return;
        // The view and the mode would look the same in a round started since; an online engine
        // tells that the finished one is no longer on screen.
        if (engine->GetState() == Engine::State::STATE_ONLINE) return;
        ShowFinalResults(score, rank);
    });
}

void GameApp::ShowFinalResults(int score, int rank) {
    const std::string message = GetI18n("index.game.result.your");
    std::string place, board;
    // The first ten ranks have texts of their own: rank 3 uses the key ending in place.i3 together
    // with the board line. Rank 11, or 0 for no rank, leaves the place empty and shows the
    // encouraging line.
    if (rank >= 1 && rank <= 10) {
        place = GetI18n("index.game.result.place.i" + std::to_string(rank));
        board = GetI18n("index.game.result.placeInBoard");
    } else {
        board = GetI18n("index.game.result.tryHit");
    }
    resultView->SetParams(message, score, place, board);
    resultView->SetSummary(RoundSummary());
    // Set before the scene, so that the view change is logged as the result screen.
    gameView->SetMode(GameViewHost::Mode::Result);
    scenesManager->SetScene(gameView.get());
}

ResultView::Summary GameApp::RoundSummary() const {
    using Cause = ResultView::Summary::Cause;
    ResultView::Summary summary;
    const RoundRecord& record = engine->GetRoundRecord();
    // A killer goes before the border: the border is considered only when no killer was recorded.
    // If neither applies, the cause keeps its default value.
    if (record.died && record.killerId) {
        summary.cause = record.headshot ? Cause::WORM_HEAD_ON : Cause::WORM;
        // Names stay hidden when the player hides them in the round.
        if (settingsView->ShouldShowPlayerNames()) summary.killerName = Utils::Utf16ToUtf8(record.killerName);
    } else if (record.DiedAtBorder(engine->GetGameParams().worldRadius)) {
        summary.cause = Cause::BORDER;
    }
    summary.livedSec = lastRoundSec_;
    summary.kills = record.kills;
    // Gains need both a snapshot from the start and a player who is still signed in; the user id
    // is compared too, in case another account took over in between.
    if (userAtRoundStart_ && userManager->IsSignedIn()) {
        const UserData& now = userManager->GetUserData();
        const UserData& before = *userAtRoundStart_;
        // Without a refreshed account (same numbers) the gains are unknown; a level-up leaves
        // the experience gained unknown too (the level's size is not sent).
        if (now.userId == before.userId &&
            (now.coins != before.coins || now.expOnLevel != before.expOnLevel || now.level != before.level)) {
            // Example: 100 coins and 250 experience before, 130 and 310 after on the same level,
            // give 30 coins and 60 experience. Had the level risen, only the 30 coins would be
            // shown.
            summary.coins = now.coins - before.coins;
            if (now.level == before.level) summary.experience = now.expOnLevel - before.expOnLevel;
        }
    }
    return summary;
}

std::string GameApp::GetI18n(const std::string& key) const { return localisation_.GetI18n(key); }

bool GameApp::IsInEEA() const {
    const auto location = locationManager->GetLocation();
    // An unknown location counts as inside the region, so in doubt the player is asked.
    return !location || EEAMap::IsInEEA(location->latitude, location->longitude);
}

// Without bound preferences there is no stored answer, which counts as no consent.
bool GameApp::IsConsentGiven() const { return ZQPrefsStorage::IsBound() && ZQPrefsStorage::CONSENT_STATE.Get(false); }

// Takes the answer to up to three places: this device, the account when populate is set and a user
// is signed in, and the outside services. The services are told at once, without waiting for the
// account, and a failed call does not take the local answer back.
void GameApp::SetConsentGiven(bool consented, bool populate) {
    if (ZQPrefsStorage::IsBound()) ZQPrefsStorage::CONSENT_STATE.Set(consented);
    if (populate && userManager->IsSignedIn()) {
        const std::string userId = userManager->GetUserId();
        static constexpr const char* ENDPOINT = "/pub/user/action/changeConsent";
        userManager->DoChangeConsent(
            consented,
            [this, userId](const std::string& error) {
                LOG.Error("Error while changing consent for user: " + userId + ", error: " + error);
                ReportGatewayCall(ENDPOINT, error.empty() ? "error" : error);
                ShowError(errorGatewayDownView.get());
            },
            [this, userId](std::int32_t code) {
                LOG.Error("Failed while changing consent for user: " + userId + ", code: " + std::to_string(code));
                // A refusal by code is only logged and reported, whereas a call that fails with an
                // error also brings up the gateway-down screen.
                ReportGatewayCall(ENDPOINT, std::to_string(code));
            },
            [this, userId, consented](const JsonResult&) {
                ReportGatewayCall(ENDPOINT, "1200");
                LOG.Info(std::string("Consent ") + (consented ? "GIVEN" : "NOT_GIVEN") + " on remote side for user: " + userId);
            });
    }
    ConsentThirdParties(consented);
}

void GameApp::ConsentThirdParties(bool consented) {
    // Repeated answers stop here, so callers may report consent as often as they like. The new
    // value is stored before the service is told and stays even if the service throws.
    if (consented == thirdPartiesConsented) return;
    thirdPartiesConsented = consented;
    try {
        adsBridge->ChangeConsent(consented);
    } catch (const std::exception& e) {
        LOG.Warn(std::string("The advertising service refused the consent change: ") + e.what());
    }
}

std::int16_t GameApp::GetGuestSkinId() {
    if (!IsSharedWithFriends()) {
        try {
            const std::int32_t stored = ZQPrefsStorage::IsBound() ? ZQPrefsStorage::GUEST_SKIN.Get() : 0;
            const auto id = static_cast<std::int16_t>(stored);
            // The comparison catches a stored number that does not fit 16 bits: 70000 would turn
            // into 4464, a different skin, and is rejected. A skin that is no longer available
            // also falls through to the random choice.
            if (stored == id && propertyManager->IsAvailableProperty(id, PropertyType::SKIN)) return id;
        } catch (const std::exception&) {
            // An unreadable stored skin is as good as none.
        }
    }
    return propertyManager->GetRandomFreeSkinId();
}

bool GameApp::IsSharedWithFriends() const {
    return ZQPrefsStorage::IsBound() && ZQPrefsStorage::SHARED_WITH_FRIENDS.Get(false);
}

void GameApp::SetSharedWithFriends(bool value) {
    if (ZQPrefsStorage::IsBound()) ZQPrefsStorage::SHARED_WITH_FRIENDS.Set(value);
}

std::string GameApp::GetRevisionCode() const {
    return options_.revisionCode.empty() ? std::string(NOT_AVAILABLE) : options_.revisionCode;
}

void GameApp::PlayFeedback(Cue cue) {
    switch (cue) {
        case Cue::Click: feedbackManager->OnUiClick(); break;
        case Cue::Error: feedbackManager->OnUiError(); break;
        case Cue::Swipe: feedbackManager->OnUiSwipe(); break;
        case Cue::Congrats: feedbackManager->OnUiCongrats(); break;
        case Cue::CoinsReward: feedbackManager->OnUiCoinsReward(); break;
        case Cue::LevelUp: feedbackManager->OnUiLevelUp(); break;
    }
}

void GameApp::SetAudioState(AudioState state) {
    audioState_ = state;
    switch (state) {
        case AudioState::MainMenu: feedbackManager->SetAudioState(FeedbackManager::AudioState::MAIN_MENU); break;
        case AudioState::Loading: feedbackManager->SetAudioState(FeedbackManager::AudioState::LOADING); break;
        case AudioState::Game: feedbackManager->SetAudioState(FeedbackManager::AudioState::GAME); break;
        case AudioState::Ads: feedbackManager->SetAudioState(FeedbackManager::AudioState::ADS); break;
    }
}

void GameApp::OpenUrl(const std::string& url) {
    // Links such as the privacy policy come from the options and may be empty; then nothing opens
    // and nothing is logged.
    if (url.empty()) return;
    if (!Browser::Open(url)) LOG.Warn("Could not open the address in the browser");
}

void GameApp::ReportGatewayCall(const std::string& endpoint, const std::string& outcome) {
    // Endpoint and outcome code only: never a token.
    CrashReportsManager::Breadcrumb("gateway " + endpoint + " " + outcome);
    // Breadcrumbs are kept even when there is no event log.
    if (events_) events_->Gateway(endpoint, outcome);
}

void GameApp::OnPause(bool paused) {
    adsBridge->OnApplicationPause(paused);
    paused_ = paused;
    UpdateMute();
    // Refreshes only when coming back. The focus handler does the same, so a return to the window
    // can lead here by either path.
    if (!paused) Resume();
}

void GameApp::OnFocus(bool focused) {
    focused_ = focused;
    UpdateMute();
    // Steering pauses while the window is away (the worm keeps its heading); the pause panel
    // keeps holding it after the window is back.
    if (!focused) HoldSteering(true);
    else if (!gameView->IsPaused()) HoldSteering(false);
    if (focused) Resume();
}

void GameApp::UpdateMute() {
    const bool wanted = !ZQPrefsStorage::IsBound() || ZQPrefsStorage::MUTE_IN_BACKGROUND.Get(true);
    // Three independent reasons to be silent, and the sound returns only when none is left. A
    // window restored without focus, for example, stays muted. With the setting off, none of them
    // mutes.
    feedbackManager->SetMuted(wanted && (!focused_ || paused_ || minimised_));
}

std::string GameApp::SoundsDir() const {
    if (!options_.soundsDir.empty()) return options_.soundsDir;
#ifdef ZQ_DATA_FROM_BINDIR
    const std::string dataFromBindir = ZQ_DATA_FROM_BINDIR;
#else
    const std::string dataFromBindir;
#endif
    // The folder is recognised by click.wav being inside it, so that file has to stay among the
    // sounds. A folder given in the options is taken without this check.
    if (auto found = Paths::FindData("sounds", "click.wav", dataFromBindir); !found.empty()) return found.string();
    LOG.Warn("no sounds found beside the program or installed; the game plays silent");
    const auto candidates = Paths::DataCandidates("sounds", dataFromBindir);
    // Nothing was found, so the first candidate is returned as the place to look; the result is
    // empty only when there are no candidates either.
    return candidates.empty() ? std::string() : candidates.front().string();
}

// Refreshes assets, reminders and the account when the player comes back. Before the first load
// has finished it does nothing, so focus changes at start-up do not begin a second reload beside
// the first.
void GameApp::Resume() {
    // A desktop window has no orientation to correct.
    if (!isGameLoaded) return;
    assetsManager->Reload();
    if (LocalNotifications* notifications = deviceServices_->Notifications())
        NotificationsBridge::HandleResume(*notifications, [this](const std::string& key) { return GetI18n(key); });
    userManager->HandleResume();
}

// Draws one whole frame outside the loop, in the order the stage hooks use: layout, world or
// replay, interface, present. Nothing is updated and the clock is not advanced, so it can be
// called between frames for a picture without changing the game.
void GameApp::RenderNow() {
    canvas_->Layout(renderer_.Width(), renderer_.Height());
    if (replaysView_ && replaysView_->IsWatching()) {
        replaysView_->Render(renderer_);
    } else {
        renderer_.BeginFrame(gameView->IsDrawn() ? gameView->View().ClearColor() : UiKit::Hex(0x141828));
        gameView->Render(renderer_);
    }
    canvas_->Draw(renderer_, loop_.Clock().TimeSec());
    renderer_.Present();
}

}  // namespace zq
