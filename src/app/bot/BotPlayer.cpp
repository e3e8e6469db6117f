/*
 * Turns the events of an engine and its message decoder into flags, counters and scores, and
 * answers the engine's steering requests with a heading. The constructor hooks up the callbacks
 * before Connect opens the connection, so no event of the round is missed. From then on the caller
 * steps the engine and polls the state. The decision itself is static and reads only the engine
 * and clock passed in, so it can steer another engine's world too.
 */
#include "app/bot/BotPlayer.h"

#include <cmath>
#include <limits>

#include "app/bot/TraceWriter.h"
#include "shell/MathUtils.h"

namespace zq {

namespace {
Engine::Scene MakeScene(const FrameClock& clock, Scheduler& scheduler, Texture* miniMap,
                        const std::function<void(Engine::Scene&)>& installViews) {
    Engine::Scene scene;
    scene.clock = &clock;
    scene.scheduler = &scheduler;
    // Runs before the minimap texture is set, so an installer can read clock and scheduler but
    // cannot replace the texture the trace reads.
    if (installViews) installViews(scene);
    // The trace reads the minimap from the bot's own texture.
    scene.miniMapTexture = miniMap;
    return scene;
}
}  // namespace

// Matches the exact lower-case words; on anything else `out` keeps its old value.
bool BotPlayer::ParsePolicy(const std::string& text, Policy& out) {
    if (text == "heading") out = Policy::HEADING;
    else if (text == "circle") out = Policy::CIRCLE;
    else if (text == "food") out = Policy::FOOD;
    else return false;
    return true;
}

// Members initialise in the header's order: settings_ and miniMap_ must stay declared before
// engine_, whose initialiser uses both. The parameter is already moved from by then, hence
// settings_ there.
BotPlayer::BotPlayer(const FrameClock& clock, Scheduler& scheduler, Settings settings)
    : clock_(clock),
      settings_(std::move(settings)),
      miniMap_(MessageProcessor::MINI_MAP_SIZE, MessageProcessor::MINI_MAP_SIZE),
      engine_(MakeScene(clock, scheduler, &miniMap_, settings_.installViews), settings_.connection),
      processor_(engine_) {
    miniMap_.Fill({0, 0, 0, 0});
    engine_.SetMessageProcessor(&processor_);
    engine_.SetOnGameStarted([this] { started_ = true; });
    engine_.SetOnGameEnded([this](float) {
        gameOver_ = true;
        gameOverAtSec_ = clock_.TimeSecPrecise();
    });
    // An error after the round has ended is ignored, so it cannot turn a finished round into a
    // failed one.
    engine_.SetOnConnectionError([this] {
        if (gameOver_) return;
        failed_ = true;
        failureText_ = engine_.GetLastConnectionErrorText();
        if (failureText_.empty()) failureText_ = "connection lost";
    });
    engine_.SetOnControlDataRequested([this](const std::function<void(WormStep)>& send) {
        ++steeringRequests_;
        send(settings_.steer ? settings_.steer() : Decide());
    });
    processor_.SetOnMessageDecoded([this](int type, bool complete) {
        if (type == MessageProcessor::FRAME) {
            ++framesReceived_;
            // The own worm's score while it lives; a dead worm keeps its last one.
            if (engine_.GetWormThis().alive) {
                lastScore_ = engine_.GetWormThis().GetScore();
                if (lastScore_ > bestScore_) bestScore_ = lastScore_;
            }
        }
        if (trace_) trace_->Write(engine_, processor_, &miniMap_, type, complete);
    });
}

BotPlayer::~BotPlayer() = default;

void BotPlayer::Connect(const std::string& serverUrl) {
    engine_.Prepare();
    engine_.ConnectAsGuest(serverUrl, settings_.name, settings_.skin);
    // A refused connection shows at once as a missing socket; the player then counts as finished
    // without any callback.
    if (!engine_.HasSocket()) {
        failed_ = true;
        // The socket's own reason (a bad address, an unreadable CA file, a bad header).
        const std::string& why = engine_.GetLastConnectionErrorText();
        failureText_ = "cannot connect to " + serverUrl + (why.empty() ? std::string() : ": " + why);
    }
}

WormStep BotPlayer::Decide(const Engine& engine, const FrameClock& clock, Policy policy, float heading) {
    const Worm& own = engine.GetWormThis();
    Vector2 head = own.LastPoints()[0];
    float worldRadius = engine.GetGameParams().worldRadius;
    switch (policy) {
        case Policy::HEADING:
            return {heading, false};
        case Policy::CIRCLE:
            // About one turn every 8 s.
            return {MathUtils::NormDir(clock.TimeSec() * (MathUtils::PI2f / 8.0f)), false};
        case Policy::FOOD:
            break;
    }
    // Near the border: back towards the centre first.
    if (head.Length() > 0.85f * worldRadius) return {std::atan2(-head.y, -head.x), false};
    const Portion* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& [id, portion] : engine.GetPortionsDict()) {
        if (!portion->alive || !portion->IsVisible()) continue;
        // Squared distances order the portions just as real ones do and spare the square root.
        float d = (portion->targetPosition - head).SqrLength();
        if (d < bestDistance) {
            bestDistance = d;
            best = portion.get();
        }
    }
    // With no visible food the wanted direction circles at 0.5 rad/s, one turn in about 12.6 s.
    Vector2 want = best ? (best->targetPosition - head) : Vector2{std::cos(clock.TimeSec() * 0.5f), std::sin(clock.TimeSec() * 0.5f)};
    float wantLength = want.Length();
    // Unit length gives the food the same weight near or far; the check avoids dividing by zero on
    // top of a portion.
    if (wantLength > 0.0f) want = want / wantLength;
    // Shy away from other bodies close ahead: each point within reach pushes the heading off.
    Vector2 push{0.0f, 0.0f};
    float reach = 3.0f + 4.0f * own.GetSegmentRadius();
    for (const auto& [id, worm] : engine.GetWormsDict()) {
        if (!worm->IsVisible() || !worm->alive) continue;
        for (int i = 0; i < worm->GetPointsCount(); ++i) {
            Vector2 away = head - worm->LastPoints()[static_cast<std::size_t>(i)];
            float d = away.Length();
            // Each push has length 1 - d / reach: with reach 5, a point at distance 1 adds 0.8 and
            // one at 4 adds 0.2. Points exactly at the head have no direction and are skipped.
            if (d > 0.0f && d < reach) push += away * ((reach - d) / (reach * d));
        }
    }
    // Doubled, a single point closer than half the reach outweighs the food. With food and a point
    // both straight ahead, reach 5 and distance 1, the sum is 1 - 1.6 = -0.6, so the bot turns
    // back.
    Vector2 steer = want + push * 2.0f;
    return {std::atan2(steer.y, steer.x), false};
}

}  // namespace zq
