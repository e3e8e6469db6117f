/*
 * Runs a game session from handshake to close and keeps the world moving between server frames.
 * Prepare clears the old world, a Connect call opens the socket, and Update dispatches its events,
 * lets the processor consume messages, requests steering and advances worms and portions. OnFrame
 * keeps a timeline bounded by the past and last server frames; Update moves a display time along
 * it, and its place between the two drives the worms' interpolation. Prepare must come before a
 * connection, because OnFrame goes online only from STATE_ESTABLISHMENT.
 */
#include "session/Engine.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "runtime/net/WebSocket.h"
#include "session/Ability.h"
#include "session/DataWriter.h"
#include "session/MessageProcessor.h"
#include "session/NullAbilitiesRoot.h"
#include "session/NullFeedbackManager.h"
#include "session/NullFloatingStringRoot.h"
#include "session/NullGameView.h"
#include "session/NullPortionsClusterMeshManager.h"
#include "session/NullScoreTable.h"
#include "session/NullWormMeshManager.h"
#include "shell/Logger.h"
#include "shell/MathUtils.h"
#include "shell/Scheduler.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("Engine");

constexpr float SEND_PERIOD_SEC = 0.1f;
constexpr float PING_PERIOD_SEC = 5.0f;
constexpr float DELAYED_CLOSE_SEC = 5.0f;
// Both limits keep a hello's length field in range: 16384 fits a signed 16-bit value and 32 fits
// one byte.
constexpr std::size_t MAX_TOKEN_UNITS = 16384;
constexpr std::size_t MAX_NAME_UNITS = 32;

}  // namespace

const char* Engine::StateName(State s) {
    switch (s) {
        case State::STATE_IDLE: return "STATE_IDLE";
        case State::STATE_ESTABLISHMENT: return "STATE_ESTABLISHMENT";
        case State::STATE_ONLINE: return "STATE_ONLINE";
        case State::STATE_COMPLETION: return "STATE_COMPLETION";
    }
    return "?";
}

Engine::Engine(Scene scene) : Engine(std::move(scene), ConnectionSettings{}) {}

Engine::Engine(Scene scene, ConnectionSettings settings)
    : scene_(std::move(scene)), settings_(std::move(settings)), portionPhaseRandom_(MathUtils::RANDOM()()) {
    if (!scene_.clock || !scene_.scheduler) throw std::invalid_argument("Engine needs a frame clock and a scheduler");
    // Gives every null view slot an object the engine owns, so accessors such as GameView() can
    // dereference without a check. The minimap texture, the name setting and the message tap are
    // not filled and may stay empty.
    auto fill = [](auto*& slot, auto& owned, auto make) {
        if (!slot) {
            owned = make();
            slot = owned.get();
        }
    };
    fill(scene_.gameView, nullGameView_, [] { return std::make_unique<NullGameView>(); });
    fill(scene_.scoreTable, nullScoreTable_, [] { return std::make_unique<NullScoreTable>(); });
    fill(scene_.abilitiesRoot, nullAbilitiesRoot_, [] { return std::make_unique<NullAbilitiesRoot>(); });
    fill(scene_.floatingStringRoot, nullFloatingStringRoot_, [] { return std::make_unique<NullFloatingStringRoot>(); });
    fill(scene_.feedbackManager, nullFeedbackManager_, [] { return std::make_unique<NullFeedbackManager>(); });
    fill(scene_.portionsClusterMeshManager, nullPortionsClusterMeshManager_,
         [] { return std::make_unique<NullPortionsClusterMeshManager>(); });
    fill(scene_.wormMeshManagerFactory, nullWormMeshManagerFactory_,
         [] { return std::make_unique<NullWormMeshManager::Factory>(); });
    gameParams.worldRadius = 500.0f;
    // By now the view slots are set, so the worm can use the engine it is handed.
    wormThis = CreateWorm("worm_this", true);
}

Engine::~Engine() {
    // Expires the token first: a delayed job that runs later finds it gone and returns without
    // touching the engine.
    lifeToken_.reset();
    // The views may already be gone: nothing is unregistered, the world is simply dropped.
    wormsDict.clear();
    portionsDict.Clear();
    if (ws) {
        ws->Close(WebSocket::Normal);
        ws.reset();
    }
}

std::unique_ptr<Worm> Engine::CreateWorm(std::string name, bool isWormThis) {
    auto worm = std::make_unique<Worm>(*this, std::move(name), isWormThis);
    worm->SetDefaults();
    return worm;
}

std::unique_ptr<Portion> Engine::CreatePortion(std::string_view name) {
    return std::make_unique<Portion>(*this, Portion::SceneName(name), Portion::PhasesFromBits(portionPhaseRandom_.Next()));
}

Portion& Engine::StorePortion(std::int32_t id, const Portion::SceneName& name) {
    // Drawn before the branch, so each stored portion takes exactly one random value whether a
    // spare is reused or a new one is allocated. The phases of later portions therefore do not
    // depend on the spares.
    const Portion::Phases phases = Portion::PhasesFromBits(portionPhaseRandom_.Next());
    if (Portion* spare = portionsDict.StoreSpare(id)) {
        spare->Reuse(name, phases);
        return *spare;
    }
    return portionsDict.InsertOrAssign(id, std::make_unique<Portion>(*this, name, phases));
}

Portion& Engine::StoreNewPortion(std::int32_t id, Portion::Phases phases, Portion** replaced) {
    const Portion::SceneName name = Portion::SceneName::OfPortionId(static_cast<std::uint32_t>(id));
    return portionsDict.InsertOrAssign(id, std::make_unique<Portion>(*this, name, phases), replaced);
}

// Returns false and changes nothing while a live round is online. From any other state, or from a
// playback, it ends the playback, empties the world, drops the old socket and waits in
// STATE_ESTABLISHMENT for the first OnFrame.
bool Engine::Prepare() {
    if (state == State::STATE_ONLINE && !playback_) return false;
    playback_ = false;
    Cleanup();
    roundRecord_ = RoundRecord{};
    wormThis->SetDefaults();
    wormThis->SetVisible(false);
    if (ws) {
        ws->Close(WebSocket::Normal);
        ws.reset();
    }
    state = State::STATE_ESTABLISHMENT;
    return true;
}

// Going idle also disarms a delayed close still pending from OnGameOver, which acts only in
// STATE_COMPLETION.
void Engine::Leave() {
    if (ws) {
        ws->Close(WebSocket::Normal);
        ws.reset();  // its events are no longer current: no close or error reaches the player
    }
    state = State::STATE_IDLE;
    Cleanup();
    LOG.Info("Left the round");
}

bool Engine::BeginPlayback() {
    if (!Prepare()) return false;  // a live round is running
    // Set after Prepare, which clears the flag.
    playback_ = true;
    return true;
}

// Reverses EncodeControlData: 0xA0 has the haste bit set and 32 in the low seven bits, giving a
// direction of PI2f * 32 / 128, a quarter turn.
void Engine::ApplyRecordedControlData(std::uint8_t b) {
    lastSentControlDataByte = b;
    lastSentControlData = {MathUtils::PI2f * static_cast<float>(b & 0x7F) / 128.0f, (b & 0x80) != 0};
}

// Each worm and portion hears WillBeDeleted while it still exists; only then are the containers
// emptied and the shared portion mesh cleared. The own worm is kept, and Prepare resets it
// separately.
void Engine::Cleanup() {
    if (messageProcessor) messageProcessor->Reset();
    for (auto& [id, worm] : wormsDict) worm->WillBeDeleted();
    wormsDict.clear();
    for (const auto& [id, portion] : portionsDict) portion->WillBeDeleted();
    portionsDict.Clear();
    PortionsClusterMeshManager().Clear();
}

std::string Engine::UserAgent() const {
    return "ZelquinIO/" + settings_.appVersion + " (unity/android rev " + settings_.revisionCode + ")";
}

// Six bytes precede the text, the last two holding the count of UTF-16 units, so a token of 3
// units makes 12 bytes. A token over the limit is cut without an error, and the count is that of
// the cut text.
std::vector<std::uint8_t> Engine::BuildUserHello(const std::u16string& accessToken) {
    std::size_t n = std::min(MAX_TOKEN_UNITS, accessToken.size());
    DataWriter w(6 + 2 * n);
    w.PutInt8(129);
    w.PutInt16(static_cast<std::int16_t>(2900));
    w.PutInt8(1);
    w.PutInt16(static_cast<std::int16_t>(n));
    for (std::size_t i = 0; i < n; ++i) w.PutInt16(accessToken[i]);
    return w.Array();
}

// Differs from the user hello in the fourth byte, 0 instead of 1, then carries the skin and a
// one-byte count. With seven bytes before the text, a name of 5 units makes 17 bytes.
std::vector<std::uint8_t> Engine::BuildGuestHello(const std::u16string& name, std::int16_t skinId) {
    std::size_t n = std::min(MAX_NAME_UNITS, name.size());
    DataWriter w(7 + 2 * n);
    w.PutInt8(129);
    w.PutInt16(static_cast<std::int16_t>(2900));
    w.PutInt8(0);
    w.PutInt16(skinId);
    w.PutInt8(static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) w.PutInt16(name[i]);
    return w.Array();
}

// Packs haste into the top bit and the direction into 128 steps. A normalized quarter turn gives
// 0.25 * 128 = 32, or 0xA0 with haste. The mask wraps a result of 128 back to 0, which is the same
// direction.
std::uint8_t Engine::EncodeControlData(WormStep step) {
    int q = 0;
    // Converting a NaN or infinite value to int is undefined, so such a direction is sent as 0.
    if (std::isfinite(step.direction)) {
        float norm = MathUtils::NormDir(step.direction);
        q = static_cast<int>(norm / MathUtils::PI2f * 128.0f) & 0x7F;
    }
    return static_cast<std::uint8_t>((step.haste ? 0x80 : 0) | q);
}

void Engine::ConnectAsUser(const std::string& serverUrl, const std::u16string& accessToken) {
    Connect(serverUrl, BuildUserHello(accessToken));
}

void Engine::ConnectAsGuest(const std::string& serverUrl, const std::u16string& name, std::int16_t skinId) {
    Connect(serverUrl, BuildGuestHello(name, skinId));
}

void Engine::Connect(const std::string& serverUrl, std::vector<std::uint8_t> hello) {
    // An unusable address or CA file throws from the socket's constructor or Connect.
    try {
        WebSocket::Headers headers{
            {"User-Agent", UserAgent()}, {"ZQ-Platform", settings_.platformToken}, {Ability::FEATURES_HEADER, Ability::FEATURES}};
        WebSocket::Options options;
        options.caFile = settings_.caFile;
        lastConnectionErrorText_.clear();
        auto socket = std::make_shared<WebSocket>(serverUrl, std::move(headers), options);
        // The handlers live inside the socket; a shared pointer captured there would keep it alive
        // forever.
        std::weak_ptr<WebSocket> weak = socket;
        // True only for the socket now held in ws. Resetting or replacing ws is therefore enough
        // to silence every later event of the old one.
        auto isCurrent = [this, weak] {
            auto s = weak.lock();
            return s && s == ws;
        };
        socket->OnOpen = [this, isCurrent, hello = std::move(hello)] {
            if (!isCurrent()) return;
            LOG.Info("Socket opened");
            Send(hello);
        };
        socket->OnClose = [this, isCurrent](std::uint16_t code) {
            if (!isCurrent()) return;
            LOG.Info("Socket closed: " + WebSocket::CloseCodeName(code));
            lastConnectionErrorText_ = "closed by the server: " + WebSocket::CloseCodeName(code);
            CloseOrErrorReceived();
        };
        socket->OnError = [this, isCurrent](const std::string& text) {
            if (!isCurrent()) return;
            LOG.Error("Socket error: " + text);
            lastConnectionErrorText_ = text;
            CloseOrErrorReceived();
        };
        socket->OnMessage = [this, isCurrent](std::vector<std::uint8_t> bytes) {
            if (!isCurrent()) return;
            // The tap comes first because the next line moves the bytes away.
            if (scene_.messageTap) scene_.messageTap->OnReceived(bytes);
            if (messageProcessor) messageProcessor->PushMessage(std::move(bytes));
        };
        // Stored before connecting, so an event raised early already passes isCurrent.
        ws = socket;
        socket->Connect();
    } catch (const std::exception& e) {
        LOG.Error("Error in ws", e);
        lastConnectionErrorText_ = e.what();
    }
}

// Socket and state are settled before the callback runs, so the callback can prepare and connect
// again. After a game over a close is expected and goes unreported. Worms and portions are not
// cleared here.
void Engine::CloseOrErrorReceived() {
    State was = state;
    ws.reset();
    state = State::STATE_IDLE;
    if (messageProcessor) messageProcessor->Reset();
    if (was != State::STATE_COMPLETION) onConnectionError();
}

// The socket only queues here; a write that fails later arrives as its error event.
void Engine::Send(std::span<const std::uint8_t> bytes) {
    if (!ws || ws->GetState() != WebSocket::State::Open) return;
    ws->Send(bytes);
}

bool Engine::Ping() { return ws && ws->GetState() == WebSocket::State::Open; }

// With only 128 directions, a small turn often encodes to the byte already sent; nothing goes out
// then, and GetLastSentControlData still returns the earlier step.
void Engine::SendControlData(WormStep step) {
    std::uint8_t b = EncodeControlData(step);
    if (b == lastSentControlDataByte) return;
    Send(std::span<const std::uint8_t>(&b, 1));
    if (scene_.messageTap) scene_.messageTap->OnSent(std::span<const std::uint8_t>(&b, 1));
    lastSentControlDataByte = b;
    lastSentControlData = step;
}

// Later frames extend the timeline by the server's own interval, not by arrival time, so network
// jitter does not bend it. A delta of 100 ms makes the new window 0.1 s long, starting where the
// previous one ended.
void Engine::OnFrame(std::int64_t frameSequential, std::int16_t frameDeltaMs) {
    float now = Clock().TimeSec();
    if (state == State::STATE_ESTABLISHMENT) {
        state = State::STATE_ONLINE;
        onGameStarted();
        currentSessionStartTimeSec = now;
    }
    serverFrameSequential = frameSequential;
    if (frameSequential == 0) {
        // The first frame opens a 95 ms window ending now and puts the display time at its start,
        // so interpolation begins at 0.
        serverFramePastTimeSec = now - 0.095f;
        serverFrameLastTimeSec = now;
        serverFrameCorrectionTimeSec = 0.0f;
        serverFrameLerpTimeSec = serverFramePastTimeSec;
    } else {
        serverFramePastTimeSec = serverFrameLastTimeSec;
        serverFrameLastTimeSec = serverFrameLastTimeSec + static_cast<float>(frameDeltaMs) / 1000.0f;
    }
    float window = serverFrameLastTimeSec - serverFramePastTimeSec;
    // A frame with no (or a negative) interval leaves nothing to measure against.
    serverFrameRelativeTimeError =
        window > 0.0f ? (serverFrameLerpTimeSec + serverFrameCorrectionTimeSec - serverFramePastTimeSec) / window : 0.0f;
}

void Engine::OnGameOver() {
    // A repeated call finds STATE_COMPLETION and returns, so the end is reported once per round.
    if (state != State::STATE_ESTABLISHMENT && state != State::STATE_ONLINE) return;
    state = State::STATE_COMPLETION;
    // The delayed close must reach this round's socket only, and must not keep it alive meanwhile.
    std::weak_ptr<WebSocket> captured = ws;
    // The scheduler may outlive the engine: the job holds only a weak token to it.
    std::weak_ptr<Engine*> token = lifeToken_;
    PostDelayed(DELAYED_CLOSE_SEC, [token, captured] {
        auto alive = token.lock();
        if (!alive) return;  // the engine is gone
        Engine& self = **alive;
        self.CloseAfterGameOver(captured);
    });
    onGameEnded(Clock().TimeSec() - currentSessionStartTimeSec);
}

void Engine::CloseAfterGameOver(const std::weak_ptr<WebSocket>& captured) {
    if (state != State::STATE_COMPLETION) return;  // a newer session has taken over
    state = State::STATE_IDLE;
    auto s = captured.lock();
    // Closes only if the engine still holds the socket of the round that ended.
    if (s && s == ws) {
        ws->Close(WebSocket::Normal);
        ws.reset();
    }
}

// The engine does not cancel a posted job when it is destroyed, so a job that touches the engine
// needs a weak token, as in OnGameOver.
void Engine::PostDelayed(float delaySec, std::function<void()> job) {
    scene_.scheduler->Post(std::move(job), delaySec);
}

// Gives 0 at the past frame and 1 at the last one: with frames at 10.0 and 10.1 and a display time
// of 10.05 it returns 0.5. It is not clamped, so it passes 1 when the next frame is late. An empty
// window counts as fully reached.
float Engine::InterpolationParameter() const {
    float window = serverFrameLastTimeSec - serverFramePastTimeSec;
    if (!(window > 0.0f)) return 1.0f;
    return (serverFrameLerpTimeSec + serverFrameCorrectionTimeSec - serverFramePastTimeSec) / window;
}

void Engine::Update() {
    float dt = Clock().DeltaTimeSec();
    serverFrameLerpTimeSec += dt;
    // Steers the display time back toward the window start gradually instead of jumping. An error
    // of 0.5 lowers the correction by 0.1 s per second, so the display time runs about 10% slow; a
    // negative error speeds it up.
    serverFrameCorrectionTimeSec += serverFrameRelativeTimeError * -0.2f * dt;

    if (ws) {
        auto keep = ws;  // a handler may forget the socket while it dispatches
        keep->DispatchMessageQueue();
    }
    if (messageProcessor) messageProcessor->Consume();
    // Tested after dispatching and consuming, since either can change the socket or the state.
    // Messages are consumed in every state because the first frame is what brings the engine
    // online. A playback passes without a socket, and STATE_COMPLETION keeps the world moving
    // after a game over.
    if ((!ws && !playback_) || (state != State::STATE_ONLINE && state != State::STATE_COMPLETION)) return;

    float now = Clock().TimeSec();
    if (ws && now > lastSentTimeSec + SEND_PERIOD_SEC) {
        // The controller's steering callback may throw; the request is then repeated next frame.
        try {
            onParamsRequested([this](WormStep step) { SendControlData(step); });
            lastSentTimeSec = now;
        } catch (const std::exception& e) {
            LOG.Error("Error while sending params", e);
        }
    }
    if (ws && now > lastPingTimeSec + PING_PERIOD_SEC) {
        Ping();
        lastPingTimeSec = now;
    }
    UpdateDynamics();
    // Follows the own worm's size as just updated: a segment radius of 0.8 at multiplier 12.5
    // gives 14.
    viewRadius = viewMultiplier * wormThis->GetSegmentRadius() + 4.0f;
}

void Engine::UpdateDynamics() {
    float t = InterpolationParameter();
    wormThis->UpdateAppearance();
    wormThis->UpdateKinematics(t, viewBorder);
    for (auto it = wormsDict.begin(); it != wormsDict.end();) {
        Worm& worm = *it->second;
        worm.UpdateAppearance();
        worm.UpdateKinematics(t, viewBorder);
        // A dead worm stays in the dictionary for as long as it is visible. Erasing returns the
        // next iterator, so the loop advances in just one of the branches.
        if (!worm.alive && !worm.IsVisible()) {
            worm.WillBeDeleted();
            it = wormsDict.erase(it);
        } else {
            ++it;
        }
    }
    for (std::size_t i = 0; i < portionsDict.size();) {
        Portion& portion = *portionsDict[i].portion;
        portion.UpdateAppearance();
        portion.UpdateKinematics();
        if (!portion.alive && !portion.IsVisible()) {
            portion.WillBeDeleted();
            portionsDict.EraseAt(i);  // the last entry moves here and is walked next
        } else {
            ++i;
        }
    }
    // Comes last, so the mesh reflects this frame's positions and removals.
    PortionsClusterMeshManager().UpdateMesh(viewBorder);
}

}  // namespace zq
