#pragma once
// One game session at a time: the WebSocket to a game server, the session state machine, the
// hellos and the steering byte, the clock that maps server frames onto display frames, and
// the world model (own worm, other worms, portions, round parameters) the protocol fills.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/FrameClock.h"
#include "runtime/Rect.h"
#include "session/GameParams.h"
#include "session/IAbilitiesRoot.h"
#include "session/IFeedbackManager.h"
#include "session/IFloatingStringRoot.h"
#include "session/IGameView.h"
#include "session/IMessageTap.h"
#include "session/IPortionsClusterMeshManager.h"
#include "session/IScoreTable.h"
#include "session/IWormMeshManager.h"
#include "session/Portion.h"
#include "session/PortionsDict.h"
#include "session/RoundRecord.h"
#include "session/SplitMix64.h"
#include "session/Worm.h"
#include "shell/GameTypes.h"

namespace zq {

class MessageProcessor;
class Scheduler;
class Texture;
class WebSocket;

class Engine {
public:
    enum class State : std::int32_t {
        STATE_IDLE = 0,
        STATE_ESTABLISHMENT = 1,
        STATE_ONLINE = 2,
        STATE_COMPLETION = 3,
    };
    static const char* StateName(State state);

    // What the scene wires in. Every view pointer may be null (nothing is shown); the clock
    // and the scheduler are required. Everything pointed to must outlive the engine's use of
    // it; a destroyed engine calls into none of them, so views must not draw its portions
    // or worms after that.
    struct Scene {
        const FrameClock* clock = nullptr;  // required
        IGameView* gameView = nullptr;
        IScoreTable* scoreTable = nullptr;
        IAbilitiesRoot* abilitiesRoot = nullptr;
        IFloatingStringRoot* floatingStringRoot = nullptr;
        IFeedbackManager* feedbackManager = nullptr;
        IPortionsClusterMeshManager* portionsClusterMeshManager = nullptr;
        IWormMeshManager::Factory* wormMeshManagerFactory = nullptr;
        // The assets manager's 80 x 80 minimap texture; null leaves the minimap undrawn.
        Texture* miniMapTexture = nullptr;
        // The player's show-player-names setting; empty means true.
        std::function<bool()> shouldShowPlayerNames;
        // Runs the delayed close and the worms' delayed mesh release; required.
        Scheduler* scheduler = nullptr;
        // Told every message received and every steering byte sent; may be null.
        IMessageTap* messageTap = nullptr;
    };

    // Values of the connection handshake; the platform token is never logged.
    struct ConnectionSettings {
        std::string appVersion = "0.1.0";
        std::string revisionCode = "not available";
        std::string platformToken;
        // Extra CA bundle (PEM) trusted besides the system store, for tests; empty for none.
        std::string caFile;
    };

    explicit Engine(Scene scene);
    Engine(Scene scene, ConnectionSettings settings);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool Prepare();
    void ConnectAsUser(const std::string& serverUrl, const std::u16string& accessToken);
    void ConnectAsGuest(const std::string& serverUrl, const std::u16string& name, std::int16_t skinId);
    void Cleanup();
    // The player leaves a round on purpose: the socket closes normally, no error is reported,
    // and the engine is idle (ready to Prepare the next round).
    void Leave();
    // A recorded round: no socket, nothing sent; the player pushes the recorded messages into
    // the processor before each step and hands over the recorded steering bytes.
    bool BeginPlayback();
    void EndPlayback() { playback_ = false; }
    bool IsPlayingBack() const { return playback_; }
    void ApplyRecordedControlData(std::uint8_t b);
    // The per-frame step.
    void Update();

    void OnFrame(std::int64_t frameSequential, std::int16_t frameDeltaMs);
    void OnGameOver();
    void Send(std::span<const std::uint8_t> bytes);
    void SendControlData(WormStep step);
    bool Ping();

    std::unique_ptr<Worm> CreateWorm(std::string name, bool isWormThis);
    // A portion outside the world (tests, tools).
    std::unique_ptr<Portion> CreatePortion(std::string_view name);
    // A new portion named `name`, stored under `id` in place of the one there; a spare one is
    // reused, so creating portions allocates nothing once the world has reached its size.
    Portion& StorePortion(std::int32_t id, const Portion::SceneName& name);
    // The portion a create record describes, stored as StorePortion does (the one it replaces is
    // told it will be deleted first), placed and shown. In line: a frame creates hundreds.
    Portion& ShowNewPortion(PortionConfig config) {
        const Portion::Phases phases = Portion::PhasesFromBits(portionPhaseRandom_.Next());
        Portion* replaced = nullptr;
        Portion* portion = portionsDict.StoreSpare(config.id, &replaced);
        if (!portion) portion = &StoreNewPortion(config.id, phases, &replaced);
        // Every portion here was made by this engine, so its mesh manager is this one's.
        IPortionsClusterMeshManager& meshManager = PortionsClusterMeshManager();
        if (replaced) replaced->WillBeDeleted(meshManager);
        portion->Show(phases, config, gameParams.GetWorldRadiusBordered(), meshManager);
        return *portion;
    }

    // The wire forms, also used by tests and tools.
    static std::vector<std::uint8_t> BuildUserHello(const std::u16string& accessToken);
    static std::vector<std::uint8_t> BuildGuestHello(const std::u16string& name, std::int16_t skinId);
    static std::uint8_t EncodeControlData(WormStep step);
    std::string UserAgent() const;

    void SetOnGameStarted(std::function<void()> f) { onGameStarted = std::move(f); }
    void SetOnGameEnded(std::function<void(float)> f) { onGameEnded = std::move(f); }
    void SetOnControlDataRequested(std::function<void(const std::function<void(WormStep)>&)> f) { onParamsRequested = std::move(f); }
    void SetOnConnectionError(std::function<void()> f) { onConnectionError = std::move(f); }
    void SetMessageProcessor(MessageProcessor* processor) { messageProcessor = processor; }

    State GetState() const { return state; }
    WormStep GetLastSentControlData() const { return lastSentControlData; }
    std::uint8_t GetLastSentControlDataByte() const { return lastSentControlDataByte; }
    GameParams& GetGameParams() { return gameParams; }
    const GameParams& GetGameParams() const { return gameParams; }
    Worm& GetWormThis() { return *wormThis; }
    const Worm& GetWormThis() const { return *wormThis; }
    PortionsDict& GetPortionsDict() { return portionsDict; }
    const PortionsDict& GetPortionsDict() const { return portionsDict; }
    std::unordered_map<std::int16_t, std::unique_ptr<Worm>>& GetWormsDict() { return wormsDict; }
    const std::unordered_map<std::int16_t, std::unique_ptr<Worm>>& GetWormsDict() const { return wormsDict; }
    void SetViewMultiplier(float v) { viewMultiplier = v; }
    float GetViewMultiplier() const { return viewMultiplier; }
    float GetViewRadius() const { return viewRadius; }
    std::int32_t GetWormThisRank() const { return wormThisRank; }
    void SetWormThisRank(std::int32_t v) { wormThisRank = v; }
    std::int32_t GetWormThisRankOf() const { return wormThisRankOf; }
    void SetWormThisRankOf(std::int32_t v) { wormThisRankOf = v; }
    void SetViewBorder(const Rect& rect) { viewBorder = rect; }
    RoundRecord& GetRoundRecord() { return roundRecord_; }
    const RoundRecord& GetRoundRecord() const { return roundRecord_; }
    const Rect& GetViewBorder() const { return viewBorder; }
    bool HasSocket() const { return ws != nullptr; }
    // What ended the last connection: the socket's error text or its close code; empty when none.
    const std::string& GetLastConnectionErrorText() const { return lastConnectionErrorText_; }

    // The frame-clock timeline, exposed for tests and traces.
    float GetServerFrameRelativeTimeError() const { return serverFrameRelativeTimeError; }
    float GetServerFrameLerpTimeSec() const { return serverFrameLerpTimeSec; }
    float GetServerFrameCorrectionTimeSec() const { return serverFrameCorrectionTimeSec; }
    float GetServerFramePastTimeSec() const { return serverFramePastTimeSec; }
    float GetServerFrameLastTimeSec() const { return serverFrameLastTimeSec; }
    std::int64_t GetServerFrameSequential() const { return serverFrameSequential; }
    float InterpolationParameter() const;
    // Loudness of an event at distance d from the own head: 1 at the head, 0 from half the view radius.
    float DistanceVolume(float d) const { return std::max(0.0f, 1.0f - d / (0.5f * viewRadius)); }
    // Where an event `offset` away from the own head sits across the view: -1 left .. +1 right.
    float DistancePan(Vector2 offset) const { return std::clamp(offset.x / (0.5f * viewRadius), -1.0f, 1.0f); }

    void UpdateDynamics();

    // Scene access for worms, portions and the protocol.
    const Scene& GetScene() const { return scene_; }
    const FrameClock& Clock() const { return *scene_.clock; }
    IGameView& GameView() { return *scene_.gameView; }
    IScoreTable& ScoreTable() { return *scene_.scoreTable; }
    IAbilitiesRoot& AbilitiesRoot() { return *scene_.abilitiesRoot; }
    IFloatingStringRoot& FloatingStringRoot() { return *scene_.floatingStringRoot; }
    IFeedbackManager& FeedbackManager() { return *scene_.feedbackManager; }
    IPortionsClusterMeshManager& PortionsClusterMeshManager() { return *scene_.portionsClusterMeshManager; }
    Texture* MiniMapTexture() { return scene_.miniMapTexture; }
    bool ShouldShowPlayerNames() const { return !scene_.shouldShowPlayerNames || scene_.shouldShowPlayerNames(); }
    void PostDelayed(float delaySec, std::function<void()> job);

private:
    void Connect(const std::string& serverUrl, std::vector<std::uint8_t> hello);
    void CloseAfterGameOver(const std::weak_ptr<WebSocket>& captured);
    void CloseOrErrorReceived();
    // ShowNewPortion's rare part, out of its way: a portion made new when none is spare.
    [[gnu::noinline]] Portion& StoreNewPortion(std::int32_t id, Portion::Phases phases, Portion** replaced);

    Scene scene_;
    ConnectionSettings settings_;
    std::unique_ptr<IGameView> nullGameView_;
    std::unique_ptr<IScoreTable> nullScoreTable_;
    std::unique_ptr<IAbilitiesRoot> nullAbilitiesRoot_;
    std::unique_ptr<IFloatingStringRoot> nullFloatingStringRoot_;
    std::unique_ptr<IFeedbackManager> nullFeedbackManager_;
    std::unique_ptr<IPortionsClusterMeshManager> nullPortionsClusterMeshManager_;
    std::unique_ptr<IWormMeshManager::Factory> nullWormMeshManagerFactory_;

    float serverFrameRelativeTimeError = 0.0f;
    float serverFrameCorrectionTimeSec = 0.0f;
    float serverFrameLerpTimeSec = 0.0f;
    float serverFramePastTimeSec = 0.0f;
    float serverFrameLastTimeSec = 0.0f;
    std::int64_t serverFrameSequential = 0;
    State state = State::STATE_IDLE;
    std::shared_ptr<WebSocket> ws;
    float lastPingTimeSec = 0.0f;
    float lastSentTimeSec = 0.0f;
    std::uint8_t lastSentControlDataByte = 0;
    WormStep lastSentControlData{};
    float currentSessionStartTimeSec = 0.0f;
    std::function<void()> onGameStarted = [] {};
    std::function<void(float)> onGameEnded = [](float) {};
    std::function<void(const std::function<void(WormStep)>&)> onParamsRequested = [](const std::function<void(WormStep)>&) {};
    std::function<void()> onConnectionError = [] {};
    GameParams gameParams;
    MessageProcessor* messageProcessor = nullptr;
    std::unique_ptr<Worm> wormThis;
    PortionsDict portionsDict;  // NOLINT(readability-identifier-naming)
    // Seeded from the shared generator, so seeding that one fixes the phases too.
    SplitMix64 portionPhaseRandom_;
    std::unordered_map<std::int16_t, std::unique_ptr<Worm>> wormsDict;
    float viewMultiplier = 12.5f;
    float viewRadius = 40.0f;
    Rect viewBorder{-1.0f, -1.0f, 2.0f, 2.0f};
    std::int32_t wormThisRank = 500;
    std::int32_t wormThisRankOf = 500;
    std::string lastConnectionErrorText_;
    bool playback_ = false;
    RoundRecord roundRecord_;
    // Delayed jobs hold a weak copy; it dies with the engine, which cancels them.
    std::shared_ptr<Engine*> lifeToken_ = std::make_shared<Engine*>(this);
};

}  // namespace zq
