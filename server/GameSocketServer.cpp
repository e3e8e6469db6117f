/*
 * Accepts game connections over TCP or TLS, carries each one from HTTP upgrade to a place in an
 * arena, and drives the ticks of the open arenas. A session runs on its own strand and an arena on
 * another; they meet through posted tasks and a mutex-guarded outbox, so neither waits for the
 * other's work. An upgrade path picks the arena, the first message must be a hello, and what
 * follows is one-byte steering. The map of arenas and the seats held in them are shared by
 * placement, joining and housekeeping under one mutex. Start() sets the ticks and the closing of
 * empty arenas going; Stop() ends them and aborts the sessions.
 */
#include "server/GameSocketServer.h"

#include "server/ClientHello.h"
#include "server/Listener.h"
#include "server/ServerLog.h"
#include "server/Utf8Text.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <cctype>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <numbers>
#include <unordered_map>

namespace zq::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {
constexpr std::size_t MAX_HEADER_BYTES = 8 * 1024;
// ReadWithinBudget limits how often a client steers, this how much a single message can make the
// server buffer. It takes effect after the hello, which may be far longer because of its token.
constexpr std::size_t MAX_STEERING_MESSAGE = 1024;  // anything bigger after the hello is refused at once
// Used twice: as one deadline for the TLS handshake and upgrade request together, then afresh for
// the wait between the upgrade and the hello.
constexpr auto HELLO_TIMEOUT = std::chrono::seconds(10);

// Checks the form alone, 32 ASCII letters or digits, and the result goes to a log line; a
// malformed or missing token does not refuse the connection.
bool IsPlatformToken(const std::string& s) {
    if (s.size() != 32) return false;
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // bytes above 0x7F.
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Looks for an exact, case-sensitive item in a comma-separated header value, ignoring spaces
// around items. In "a, bc ,d" the items are "a", "bc" and "d", so "b" is not found. An empty list
// has no features.
bool ListsFeature(std::string_view list, std::string_view feature) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item == feature) return true;
        // Must come before the remove_prefix below: without a comma, npos + 1 wraps to 0, nothing
        // would be removed and the loop would never end.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// For a log line: printable ASCII only, bounded.
std::string Printable(std::string_view s) {
    std::string out;
    // Bytes from 0x80 up become '?' whether char is signed or not: they are then either negative,
    // so below 0x20, or above 0x7E. Line breaks are replaced too, so a header cannot start a log
    // line of its own.
    for (char c : s.substr(0, 160)) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    return out;
}
}  // namespace

// State shared by the sessions, timers and arenas. Their handlers hold it through shared_ptr, so
// it can outlive the GameSocketServer that created it. When both are needed, periodMutex is taken
// before roomsMutex, as LogTickStatistics does; keep that order.
struct GameSocketServer::Impl : std::enable_shared_from_this<GameSocketServer::Impl> {
    class SessionBase;
    template <class Stream>
    class Session;
    using Strand = asio::strand<asio::io_context::executor_type>;

    // One open arena. The arena itself and the tick's own fields belong to its strand: every
    // call into the arena is posted there, so arenas tick side by side on the pool and no
    // arena's tick waits for another's.
    struct Room {
        Room(asio::io_context& io, std::string p, std::string m, std::shared_ptr<Arena> a)
            : path(std::move(p)), mode(std::move(m)), strand(asio::make_strand(io)), ticker(strand), arena(std::move(a)) {}
        const std::string path;
        const std::string mode;
        // Declared before the ticker, which is constructed from it; members are initialised in
        // declaration order.
        Strand strand;
        // On the strand.
        asio::steady_timer ticker;
        std::shared_ptr<Arena> arena;
        // When the next tick is due, kept apart from when it really runs so that lateness can be
        // measured and does not build up.
        Clock::time_point nextTick;
        bool stopped = false;
        // Published by the strand after every change, for placement and the operator.
        std::atomic<std::size_t> players{0};
        std::atomic<std::size_t> worms{0};
        std::atomic<std::uint64_t> framesSent{0};
        std::atomic<std::uint64_t> bytesSent{0};
        std::atomic<std::uint64_t> ticks{0};
        std::atomic<std::uint64_t> lateTicks{0};
        // Raised in Attach, lowered when the session is destroyed. It covers the time between
        // upgrade and join, when a client is neither a player nor, if its seat ran out, a held
        // place.
        std::atomic<int> connections{0};  // sessions past their upgrade hold the arena too
        // Under roomsMutex.
        std::deque<Clock::time_point> seats;  // places held for players on their way
        // Moved forward by each housekeeping pass that finds the arena in use, so the time to
        // closing runs from the last such pass.
        Clock::time_point emptySince = Clock::now();
    };

    asio::io_context& io;
    Options options;
    Listener listener;
    Strand housekeeping;  // closes empty arenas
    asio::steady_timer closeTimer;
    spdlog::logger& log;
    Stats stats;
    // Read by the tick and housekeeping handlers on their own strands, hence atomic; it catches a
    // handler that was already queued when its timer was cancelled.
    std::atomic<bool> stopped{false};
    std::atomic<std::uint64_t> nextSessionId{1};

    // Every open arena by path; the first of each mode ("/arena", "/team2") never closes.
    std::mutex roomsMutex;
    std::map<std::string, std::shared_ptr<Room>> rooms;
    std::uint64_t roomsOpened = 0;
    bool ticking = false;  // between Start() and Stop(): a new arena starts its ticks at once

    std::mutex sessionsMutex;
    // Weak, so that being listed does not keep a session alive; the pending operations of a
    // session do that. Stop() uses the list to reach the sessions.
    std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;

    // Since the last line of tick statistics, over every arena.
    std::mutex periodMutex;
    struct Period {
        Clock::time_point start = Clock::now();
        std::uint64_t ticks = 0, late = 0;
        std::int64_t maxLateUs = 0;
        double busyUs = 0, maxBusyUs = 0;
    } period;

    // Works on a copy of the shared options. The offset is the number of arenas opened before, so
    // with a seed of 100 the first three arenas get 100, 101 and 102 and do not all start from the
    // same random sequence.
    static Arena::Options ForMode(Arena::Options o, std::uint8_t mode, std::uint64_t seedOffset) {
        o.mode = mode;
        o.seed += seedOffset;
        return o;
    }

    Impl(asio::io_context& ctx, Options opts)
        : io(ctx),
          options(std::move(opts)),
          listener(ctx, options.bindAddress, options.port, "game server", true),
          housekeeping(asio::make_strand(ctx)),
          closeTimer(housekeeping),
          log(ServerLog::Get("GameSocketServer")) {
        // OpenLocked would call shared_from_this() to start the ticks, which is not possible
        // inside a constructor. It does not get that far because ticking is still false; Start()
        // starts these two arenas later.
        std::lock_guard lock(roomsMutex);
        OpenLocked("ARENA", ARENA_PATH);
        OpenLocked("TEAM2", TEAM2_PATH);
    }

    void OnAccepted(tcp::socket socket);
    void Forget(SessionBase* session);

    // With roomsMutex held.
    std::shared_ptr<Room> OpenLocked(const std::string& mode, const std::string& path);
    std::shared_ptr<Room> PlaceLocked(const std::string& mode, Clock::time_point now);
    std::size_t TakenLocked(Room& room, Clock::time_point now);
    int Capacity() const;

    std::string Place(const std::string& mode);
    // The arena a connection's path leads to, counted as held by it; nothing for an unknown path.
    std::shared_ptr<Room> Attach(const std::string& path);
    // On the room's strand, just before a join: a placed player arrived, its held seat is free
    // again and it counts as a player.
    void SeatTaken(Room& room);
    // On the room's strand: what the operator and the placement read without it.
    static void Publish(Room& room);

    void StartTicking(const std::shared_ptr<Room>& room);
    void ScheduleTick(const std::shared_ptr<Room>& room);
    void OnTick(Room& room);
    void StopRoom(const std::shared_ptr<Room>& room);
    void ScheduleHousekeeping();
    void CloseEmptyRooms(Clock::time_point now);
    void CountTick(std::int64_t lateUs, bool isLate, double busyUs, Clock::time_point done);
    void LogTickStatistics(Clock::time_point now);  // with periodMutex held
};

class GameSocketServer::Impl::SessionBase {
public:
    virtual ~SessionBase() = default;
    // Closes the connection at once (server shutdown); any thread.
    virtual void Abort() = 0;
};

// Over a plain TCP stream or over TLS on it. Runs on a strand of its own; what it asks of its
// arena is posted to the arena's strand, and what the arena sends it lands in a bounded outbox
// that the session's strand drains, so a tick never waits for a socket.
template <class Stream>
class GameSocketServer::Impl::Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
    static constexpr bool IS_TLS = !std::is_same_v<Stream, beast::tcp_stream>;

public:
    // The trailing arguments build the stream: the socket alone for plain TCP, the socket and the
    // TLS context for TLS. Both timers take the stream's executor, so their handlers run in order
    // with its reads and writes.
    template <class... Args>
    Session(std::shared_ptr<Impl> owner, std::uint64_t id, Args&&... args)
        : ws_(std::forward<Args>(args)...),
          server_(std::move(owner)),
          timer_(ws_.get_executor()),
          throttle_(ws_.get_executor()),
          sessionId_(id) {}

    // The count is lowered here and not in Finish because tasks posted to the arena's strand may
    // still hold the session, and through it the room, after the socket is closed.
    ~Session() override {
        if (room_) --room_->connections;
    }

    void Run() {
        beast::get_lowest_layer(ws_).expires_after(HELLO_TIMEOUT);
        if constexpr (IS_TLS) {
            ws_.next_layer().async_handshake(asio::ssl::stream_base::server,
                                             [self = this->shared_from_this()](beast::error_code ec) {
                                                 if (ec) return self->Finish("");
                                                 self->ReadUpgrade();
                                             });
        } else {
            ReadUpgrade();
        }
    }

    // Runs the session on its own strand.
    void Start() {
        // Dispatched because the caller is not on this session's strand, and everything from Run
        // on touches fields that belong to it.
        asio::dispatch(ws_.get_executor(), [self = this->shared_from_this()] { self->Run(); });
    }

    void Abort() override {
        asio::post(ws_.get_executor(), [self = this->shared_from_this()] { self->Finish(""); });
    }

    // On the arena's strand, while it walks its players: queue and return.
    void Offer(std::vector<std::uint8_t> bytes) {
        std::lock_guard lock(outMutex_);
        if (outClosed_) return;
        if (pending_ >= server_->options.maxQueuedMessages) {
            // Today's rule for a reader that cannot keep up: it is dropped, not waited for.
            outClosed_ = true;
            asio::post(ws_.get_executor(), [self = this->shared_from_this()] {
                self->Reject("outgoing queue overflow (client too slow)", websocket::close_code::try_again_later);
            });
            return;
        }
        ++pending_;
        outbox_.push_back(std::move(bytes));
        KickLocked();
    }

    // On the arena's strand, just before the game over is offered: recorded before it is sent.
    void OfferRoundResult(const Arena::RoundResult& result) {
        // Stored even when the outbox is closed, unlike a message, so the result of a player who
        // is being dropped still reaches Drain.
        std::lock_guard lock(outMutex_);
        roundResult_ = result;
        KickLocked();
    }

    // On the arena's strand.
    void OfferGameOver() {
        asio::post(ws_.get_executor(), [self = this->shared_from_this()] { self->GameOver(); });
    }

private:
    // At most one Drain is under way in the strand's queue; all that is offered before it runs
    // goes out with it. The caller holds outMutex_.
    void KickLocked() {
        if (drainPosted_) return;
        drainPosted_ = true;
        asio::post(ws_.get_executor(), [self = this->shared_from_this()] { self->Drain(); });
    }

    // Moves what the arena left in the outbox to the write queue. Only the swaps happen under the
    // lock, so the arena's strand is not held up while a round is recorded or a write is started.
    void Drain() {
        std::optional<Arena::RoundResult> result;
        std::deque<std::vector<std::uint8_t>> arrived;
        {
            std::lock_guard lock(outMutex_);
            // Cleared under the same lock as the swaps: an offer made after this point posts a new
            // Drain, so no message is left lying in the outbox.
            drainPosted_ = false;
            result.swap(roundResult_);
            arrived.swap(outbox_);
        }
        // Comes before the finished_ test on purpose: a player who disconnects as the round ends
        // still gets it recorded. Guests have no account id and are skipped. An exception must not
        // leave the handler, as it would come out of the thread running the io_context.
        if (result && !accountId_.empty() && server_->options.roundFinished) {
            try {
                server_->options.roundFinished(accountId_, *result);
            } catch (const std::exception& e) {
                server_->log.error("Recording a round failed: {}", e.what());
            }
        }
        // These messages will not be written, so their share of pending_ is given back here.
        if (finished_ || closing_) return Dropped(arrived.size());
        for (auto& bytes : arrived) queue_.push_back(std::move(bytes));
        if (!writing_) WriteNext();
    }

    void Dropped(std::size_t count) {
        std::lock_guard lock(outMutex_);
        pending_ -= std::min(pending_, count);
    }

    // Leaves the connection open for a while after the round so the client can take in the last
    // messages, then closes it normally. The timer is the one that bounded the hello, which is
    // long settled by now.
    void GameOver() {
        if (finished_) return;
        auto weak = this->weak_from_this();
        timer_.expires_after(std::chrono::milliseconds(server_->options.graceAfterGameOverMs));
        timer_.async_wait([weak](beast::error_code ec) {
            auto self = weak.lock();
            if (ec || !self || self->finished_) return;
            self->server_->log.info("Connection {}: game over grace period ended, closing", self->sessionId_);
            self->CloseGracefully(websocket::close_code::normal);
        });
    }

    void ReadUpgrade() {
        parser_.emplace();
        parser_->header_limit(MAX_HEADER_BYTES);
        // Reads from the layer below the WebSocket, since the request is still plain HTTP. Taking
        // the request here, and not inside the WebSocket accept, lets OnUpgrade choose an arena by
        // path or answer with an HTTP error.
        http::async_read(ws_.next_layer(), buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnUpgrade(ec); });
    }

    void OnUpgrade(beast::error_code ec) {
        if (ec) return Finish(ec == beast::error::timeout ? "no upgrade request in time" : "");
        auto& req = parser_->get();
        if (!websocket::is_upgrade(req)) {
            return RespondAndClose(http::status::upgrade_required, "websocket upgrade required\n");
        }
        std::string target(req.target());
        std::string path = target.substr(0, target.find('?'));
        // The query is cut off first: "/team2?x=1" looks up "/team2", and a bare "/" leads to the
        // first arena. From here the session counts as a connection of the room, even if the
        // upgrade fails later.
        room_ = server_->Attach(path == "/" ? std::string(ARENA_PATH) : path);
        if (!room_) return RespondAndClose(http::status::not_found, "no such arena\n");
        // The platform token identifies the client build; it is never logged.
        auto platform = req.find("ZQ-Platform");
        const char* platformState = platform == req.end() ? "missing" : IsPlatformToken(std::string(platform->value())) ? "ok" : "malformed";
        auto features = req.find(FEATURES_HEADER);
        listsSpawnGrace_ = features != req.end() && ListsFeature(features->value(), SPAWN_GRACE_FEATURE);
        auto ua = req.find(http::field::user_agent);
        server_->log.info("Connection {}: upgrade {} from User-Agent '{}', platform token {}", sessionId_, path,
                          ua == req.end() ? std::string("-") : Printable(ua->value()), platformState);

        // The deadline set in Run belongs to the TCP stream and would cut the connection in the
        // middle of a game; the WebSocket stream's own timeouts take over from here.
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout t = websocket::stream_base::timeout::suggested(beast::role_type::server);
        t.handshake_timeout = std::chrono::seconds(10);
        t.idle_timeout = std::chrono::seconds(30);
        // With pings, the idle timeout hits peers that no longer respond; a client that merely
        // does not steer answers them and stays connected.
        t.keep_alive_pings = true;
        ws_.set_option(t);
        // Sized for the longest hello. OnRead lowers it once the hello has been accepted.
        ws_.read_message_max(ClientHello::MAX_SIZE);
        ws_.binary(true);
        ws_.auto_fragment(false);
        ws_.async_accept(req, [self = this->shared_from_this()](beast::error_code e) { self->OnAccepted(e); });
    }

    void RespondAndClose(http::status status, const std::string& body) {
        // Held by the completion handler through the shared_ptr, because the write reads from the
        // response until it ends. The deadline from Run is still in force and bounds this write.
        auto res = std::make_shared<http::response<http::string_body>>(status, parser_->get().version());
        res->set(http::field::content_type, "text/plain; charset=utf-8");
        res->keep_alive(false);
        res->body() = body;
        res->prepare_payload();
        server_->log.warn("Connection {}: refused: {}", sessionId_, http::obsolete_reason(status));
        ++server_->stats.rejected;
        http::async_write(ws_.next_layer(), *res,
                          [self = this->shared_from_this(), res](beast::error_code, std::size_t) { self->Finish(""); });
    }

    void OnAccepted(beast::error_code ec) {
        if (ec) return Finish("handshake failed: " + ec.message());
        open_ = true;
        // Weak, so that a waiting timer does not keep a finished session alive.
        auto weak = this->weak_from_this();
        timer_.expires_after(HELLO_TIMEOUT);
        timer_.async_wait([weak](beast::error_code e) {
            auto self = weak.lock();
            // Cancelling a timer cannot call back a handler that is already queued, so the flags
            // are tested as well as the error code.
            if (e || !self || self->finished_ || self->hello_) return;
            self->Reject("no hello in time", websocket::close_code::policy_error);
        });
        Read();
    }

    void Read() {
        ws_.async_read(inbox_, [self = this->shared_from_this()](beast::error_code ec, std::size_t n) { self->OnRead(ec, n); });
    }

    // Handles one message and then asks for the next, so there is never more than one read
    // pending. The branches that reject return without reading again, which means nothing further
    // from that client is acted on.
    void OnRead(beast::error_code ec, std::size_t n) {
        if (finished_) return;
        if (ec) {
            if (ec == websocket::error::message_too_big) return Reject("oversize message", websocket::close_code::too_big);
            if (ec == websocket::error::closed) return Finish("closed by client");
            return Finish(ec == asio::error::operation_aborted ? "" : "read failed: " + ec.message());
        }
        if (!ws_.got_binary()) return Reject("text message", websocket::close_code::bad_payload);
        // Points into inbox_ and is valid until the consume calls below. inbox_ is emptied after
        // each message, so the n bytes of this one start at its front.
        auto data = static_cast<const std::uint8_t*>(inbox_.cdata().data());
        if (!hello_) {
            std::string error;
            auto parsed = ClientHello::Parse(data, n, error);
            if (!parsed) return Reject("invalid hello: " + error, websocket::close_code::policy_error);
            hello_ = true;
            timer_.cancel();
            Arena::JoinRequest join;
            join.listsSpawnGrace = listsSpawnGrace_;
            if (parsed->kind == ClientHello::Kind::GUEST) {
                if (!Utf8Text::IsValid(parsed->name))
                    return Reject("invalid hello: name is not text", websocket::close_code::policy_error);
                join.name = parsed->name;
                join.look.skin = parsed->skinId;
            } else {
                std::string token;
                token.reserve(parsed->token.size());
                // Accepts 0x21 to 0x7E, printable ASCII without the space, so narrowing each unit
                // to char loses nothing. The reason given is the same as for an unknown token, and
                // neither puts the token in the log.
                for (char16_t c : parsed->token) {
                    if (c > 0x7e || c < 0x21) return Reject("user hello refused", websocket::close_code::policy_error);
                    token.push_back(static_cast<char>(c));
                }
                // With no authenticator configured, each user hello is refused. The call runs on
                // this session's strand, so a slow one delays this client and not an arena.
                auto user = server_->options.authenticateUser ? server_->options.authenticateUser(token) : std::nullopt;
                if (!user) return Reject("user hello refused", websocket::close_code::policy_error);
                join.name = user->name;
                join.look = user->look;
                // Must be set before JoinArena: its task reads the id on the arena's strand to
                // decide whether round results are wanted, and posting the task is what orders the
                // two.
                accountId_ = user->accountId;
            }
            JoinArena(std::move(join), parsed->kind == ClientHello::Kind::GUEST ? "guest" : "user");
            // Takes effect before the next read starts at the end of this method.
            ws_.read_message_max(MAX_STEERING_MESSAGE);
        } else {
            if (n != 1) return Reject("unexpected message of " + std::to_string(n) + " bytes after hello", websocket::close_code::policy_error);
            // The control byte is copied into the task, as inbox_ is cleared before the task runs.
            // Join was posted to the same strand earlier, so the handle is set by then; it is 0
            // again once the player has left.
            asio::post(room_->strand, [self = this->shared_from_this(), control = data[0]] {
                if (self->handle_ != 0) self->room_->arena->Steer(self->handle_, control);
            });
            ++server_->stats.steering;
            inbox_.consume(inbox_.size());
            return ReadWithinBudget();
        }
        inbox_.consume(inbox_.size());
        Read();
    }

    // The arena takes the player on its own strand; what follows from this connection is
    // posted after it there, so it lands in order.
    void JoinArena(Arena::JoinRequest join, const char* kind) {
        joined_ = true;
        auto weak = this->weak_from_this();
        Arena::Callbacks callbacks;
        callbacks.send = [weak](std::vector<std::uint8_t> bytes) {
            if (auto self = weak.lock()) self->Offer(std::move(bytes));
        };
        callbacks.gameOver = [weak] {
            if (auto self = weak.lock()) self->OfferGameOver();
        };
        asio::post(room_->strand, [self = this->shared_from_this(), join = std::move(join), callbacks = std::move(callbacks),
                                   kind, weak]() mutable {
            Room& room = *self->room_;
            // Seat to player before the game params can reach the client, so that a placement
            // made once it has them counts it exactly once.
            self->server_->SeatTaken(room);
            self->handle_ = room.arena->Join(join, std::move(callbacks));
            if (!self->accountId_.empty()) {
                room.arena->OnRoundResult(self->handle_, [weak](const Arena::RoundResult& result) {
                    if (auto s = weak.lock()) s->OfferRoundResult(result);
                });
            }
            // Replaces the provisional count from SeatTaken with the arena's own.
            Impl::Publish(room);
            self->server_->log.info("Connection {}: {} hello, joined as worm {}", self->sessionId_, kind,
                                    room.arena->PlayerWormId(self->handle_).value_or(0));
        });
    }

    // A client steers at most once per display frame; one that floods is read no faster than
    // STEER_PER_SECOND (after a burst), so that it cannot fill its arena's strand.
    void ReadWithinBudget() {
        const auto now = std::chrono::steady_clock::now();
        // For a rate of 50 per second, 100 ms since the last message gives back 5.
        steerTokens_ = std::min(STEER_BURST, steerTokens_ + std::chrono::duration<double>(now - steerRefilled_).count() * STEER_PER_SECOND);
        steerRefilled_ = now;
        steerTokens_ -= 1;
        if (steerTokens_ >= 0) return Read();
        ++server_->stats.steeringThrottled;
        // The time until the balance is back at zero: at 50 per second, a balance of -1 waits 20
        // ms. The extra microsecond makes up for the cast rounding down.
        throttle_.expires_after(std::chrono::microseconds(static_cast<std::int64_t>(-steerTokens_ / STEER_PER_SECOND * 1e6) + 1));
        throttle_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (!ec && !self->finished_) self->Read();
        });
    }

    // Writes the queue one message at a time, since a WebSocket stream allows a single pending
    // write. The front message stays in the queue until its write ends, because the buffer points
    // into it; adding to the back of a deque does not move it.
    void WriteNext() {
        if (queue_.empty() || finished_) {
            writing_ = false;
            return;
        }
        writing_ = true;
        ws_.async_write(asio::buffer(queue_.front()), [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            self->writing_ = false;
            if (ec) return self->Finish(ec == asio::error::operation_aborted ? "" : "write failed: " + ec.message());
            if (!self->queue_.empty()) {
                self->queue_.pop_front();
                // The slot is freed after the write and not when it starts, so a stalled message
                // still counts towards the bound.
                self->Dropped(1);
            }
            self->WriteNext();
        });
    }

    // For a client that breaks the rules or falls behind: a warning in the log, a count in the
    // statistics, and a close with a code it can read. Runs on the session's strand.
    void Reject(const std::string& reason, websocket::close_code code) {
        if (finished_) return;
        server_->log.warn("Connection {}: closing: {}", sessionId_, reason);
        ++server_->stats.rejected;
        CloseGracefully(code);
    }

    void CloseGracefully(websocket::close_code code) {
        if (finished_) return;
        // Comes before the close handshake, so the arena is told to drop the player without
        // waiting for the peer to answer.
        LeaveArena();
        // Before the upgrade is complete there is no WebSocket to close, and a second call during
        // a close means there is no point in waiting longer; both end the connection directly.
        if (!open_ || closing_) return Finish("");
        closing_ = true;
        DropQueued();
        auto self = this->shared_from_this();
        // A close during a pending write must wait for it; asio serialises them for us via the
        // stream's own state, but a slow peer must not hold us: bound the close with a timer.
        timer_.expires_after(std::chrono::seconds(3));
        timer_.async_wait([weak = this->weak_from_this()](beast::error_code ec) {
            if (auto s = weak.lock(); s && !ec) s->Finish("");
        });
        ws_.async_close(code, [self](beast::error_code) { self->Finish(""); });
    }

    // Drops unsent messages but never the one a pending write is still reading from; the arena
    // offers nothing more.
    void DropQueued() {
        std::size_t dropped = queue_.size();
        if (writing_ && !queue_.empty()) {
            queue_.erase(queue_.begin() + 1, queue_.end());
            --dropped;
        } else {
            queue_.clear();
        }
        std::lock_guard lock(outMutex_);
        outClosed_ = true;
        dropped += outbox_.size();
        outbox_.clear();
        pending_ -= std::min(pending_, dropped);
    }

    // May be called repeatedly, as both CloseGracefully and Finish do. joined_ belongs to the
    // session's strand and handle_ to the arena's. The task lands behind the posted Join, so a
    // client that vanishes straight after its hello is first added and then removed.
    void LeaveArena() {
        if (!joined_) return;
        joined_ = false;
        asio::post(room_->strand, [self = this->shared_from_this()] {
            if (self->handle_ == 0) return;
            self->room_->arena->Leave(self->handle_);
            self->handle_ = 0;
            Impl::Publish(*self->room_);
        });
    }

    // The end of every session, whichever way it goes; finished_ makes it run once, so the active
    // count drops once per connection. An empty reason leaves no log line. Closing the socket
    // makes pending operations complete with an error, and as their handlers return they let go of
    // the last references to the session.
    void Finish(const std::string& reason) {
        if (finished_) return;
        finished_ = true;
        if (!reason.empty()) server_->log.info("Connection {}: {}", sessionId_, reason);
        LeaveArena();
        timer_.cancel();
        throttle_.cancel();
        DropQueued();
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws_).socket().close(ec);
        server_->Forget(this);
        if (server_->stats.active > 0) --server_->stats.active;
    }

    // Declared before the timers, which are built from its executor.
    websocket::stream<Stream> ws_;
    std::shared_ptr<Impl> server_;
    asio::steady_timer timer_;
    asio::steady_timer throttle_;
    double steerTokens_ = STEER_BURST;
    std::chrono::steady_clock::time_point steerRefilled_ = std::chrono::steady_clock::now();
    std::uint64_t sessionId_;
    beast::flat_buffer buffer_;
    beast::flat_buffer inbox_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::deque<std::vector<std::uint8_t>> queue_;
    std::shared_ptr<Room> room_;
    bool joined_ = false;  // a join was posted and no leave yet
    int handle_ = 0;       // on the arena's strand only
    bool open_ = false;
    bool hello_ = false;
    bool listsSpawnGrace_ = false;
    std::string accountId_;  // a signed-in player
    bool writing_ = false;
    bool closing_ = false;
    bool finished_ = false;
    // What the arena hands over, under outMutex_: messages not yet taken by the strand, and
    // how many are queued in all (outbox and write queue), which the bound applies to.
    std::mutex outMutex_;
    std::deque<std::vector<std::uint8_t>> outbox_;
    std::optional<Arena::RoundResult> roundResult_;
    std::size_t pending_ = 0;
    bool drainPosted_ = false;
    bool outClosed_ = false;
};

// Turns an accepted socket into a session of the right stream type. TCP_NODELAY keeps small frames
// from being held back to be merged with later ones.
void GameSocketServer::Impl::OnAccepted(tcp::socket socket) {
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    ++stats.accepted;
    ++stats.active;
    auto start = [this](auto session) {
        {
            std::lock_guard lock(sessionsMutex);
            // Listed before it starts, so that a session that fails at once finds its entry to
            // remove.
            sessions[session.get()] = session;
        }
        session->Start();
    };
    const std::uint64_t id = nextSessionId++;
    if (options.tls) {
        start(std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(shared_from_this(), id, std::move(socket),
                                                                              *options.tls));
    } else {
        start(std::make_shared<Session<beast::tcp_stream>>(shared_from_this(), id, std::move(socket)));
    }
}

void GameSocketServer::Impl::Forget(SessionBase* session) {
    std::lock_guard lock(sessionsMutex);
    sessions.erase(session);
}

// Copies the arena's figures into atomics that other threads may read. Each is exact, but a reader
// can see some from before a change and some from after it.
void GameSocketServer::Impl::Publish(Room& room) {
    const Arena& a = *room.arena;
    room.players = a.PlayerCount();
    room.worms = a.Worms().size();
    room.framesSent = a.GetStats().messagesSent;
    room.bytesSent = a.GetStats().bytesSent;
}

// nextTick and the ticker belong to the room's strand, so they are set there even though the
// callers run elsewhere. The first tick is due one interval from now.
void GameSocketServer::Impl::StartTicking(const std::shared_ptr<Room>& room) {
    asio::dispatch(room->strand, [self = shared_from_this(), room] {
        room->nextTick = Clock::now() + std::chrono::milliseconds(self->options.arena.frameIntervalMs);
        self->ScheduleTick(room);
    });
}

void GameSocketServer::Impl::ScheduleTick(const std::shared_ptr<Room>& room) {
    room->ticker.expires_at(room->nextTick);
    // The waiting handler holds the room, so a room taken out of the map lives on until StopRoom
    // cancels the timer. The next wait is set after the tick is done, so ticks of one arena never
    // overlap.
    room->ticker.async_wait([self = shared_from_this(), room](beast::error_code ec) {
        if (ec || room->stopped || self->stopped) return;
        self->OnTick(*room);
        self->ScheduleTick(room);
    });
}

void GameSocketServer::Impl::OnTick(Room& room) {
    const auto interval = std::chrono::milliseconds(options.arena.frameIntervalMs);
    const auto now = Clock::now();
    const auto late = std::chrono::duration_cast<std::chrono::microseconds>(now - room.nextTick).count();
    // Late means more than half an interval behind: with 40 ms between ticks, over 20 ms.
    const bool isLate = late > std::chrono::duration_cast<std::chrono::microseconds>(interval).count() / 2;
    // An exception costs this tick and no more: it is logged, and the schedule goes on for this
    // arena and the others.
    try {
        if (options.beforeTick) options.beforeTick(room.path);
        room.arena->Tick();
    } catch (const std::exception& e) {
        log.error("Arena {} tick failed: {}", room.path, e.what());
    }
    Publish(room);
    ++room.ticks;
    if (isLate) ++room.lateTicks;
    const auto done = Clock::now();
    CountTick(late, isLate, std::chrono::duration<double, std::micro>(done - now).count(), done);
    // Fixed schedule: the next tick is one interval after the previous one's due time, so
    // delays do not add up; after a long stall skip ahead instead of bursting.
    room.nextTick += interval;
    // With 40 ms ticks, one due at 0 and done at 200 ms is followed by one due at 40; it is 160 ms
    // behind, within the limit of 200, and the missed ticks run back to back. Done at 300 ms it is
    // 260 behind, so the schedule restarts at 300.
    if (done - room.nextTick > 5 * interval) room.nextTick = done;
}

void GameSocketServer::Impl::CountTick(std::int64_t lateUs, bool isLate, double busyUs, Clock::time_point done) {
    if (lateUs > 0) {
        // Raises an atomic maximum without a lock. When another arena's strand stores a value in
        // between, the exchange fails and reloads seen, and the loop ends once the stored value is
        // at least ours.
        auto seen = stats.maxLateUs.load();
        while (static_cast<std::uint64_t>(lateUs) > seen &&
               !stats.maxLateUs.compare_exchange_weak(seen, static_cast<std::uint64_t>(lateUs))) {}
    }
    if (isLate) ++stats.lateTicks;
    stats.tickMicrosTotal += static_cast<std::uint64_t>(busyUs);
    // Buckets are cumulative: a 3 ms tick is added to each bucket whose bound is 3 ms or more, not
    // just to the nearest.
    for (std::size_t b = 0; b < std::size(Stats::TICK_BUCKETS_SEC); ++b)
        if (busyUs <= Stats::TICK_BUCKETS_SEC[b] * 1e6) ++stats.tickBuckets[b];
    // Last, so that a reader who takes the count first never sees a bucket above it.
    ++stats.ticks;
    std::lock_guard lock(periodMutex);
    ++period.ticks;
    period.late += isLate ? 1 : 0;
    period.maxLateUs = std::max<std::int64_t>(period.maxLateUs, lateUs);
    period.busyUs += busyUs;
    period.maxBusyUs = std::max(period.maxBusyUs, busyUs);
    if (options.tickStatsLogSec > 0 && done - period.start >= std::chrono::seconds(options.tickStatsLogSec))
        LogTickStatistics(done);
}

void GameSocketServer::Impl::LogTickStatistics(Clock::time_point now) {
    std::size_t players = 0, arenas = 0;
    {
        std::lock_guard lock(roomsMutex);
        // Reads the published counts, so no arena's strand is asked. The caller holds periodMutex
        // and has just counted a tick, so the mean below never divides by zero.
        for (const auto& [path, room] : rooms) players += room->players;
        arenas = rooms.size();
    }
    log.info(
        "Tick statistics: {} ticks in {} s, {} late (at most {:.1f} ms behind), tick time {:.2f} ms mean, {:.2f} ms "
        "max, {} players, {} connections, {} arenas",
        period.ticks, std::chrono::duration_cast<std::chrono::seconds>(now - period.start).count(), period.late,
        static_cast<double>(period.maxLateUs) / 1000.0, period.busyUs / 1000.0 / static_cast<double>(period.ticks),
        period.maxBusyUs / 1000.0, players, stats.active.load(), arenas);
    period = Period{};
    period.start = now;
}

// Sets the flag as well as cancelling, for the case where the tick's handler is already queued
// when the cancel comes.
void GameSocketServer::Impl::StopRoom(const std::shared_ptr<Room>& room) {
    asio::dispatch(room->strand, [room] {
        room->stopped = true;
        room->ticker.cancel();
    });
}

void GameSocketServer::Impl::ScheduleHousekeeping() {
    closeTimer.expires_after(std::chrono::milliseconds(options.arena.frameIntervalMs));
    closeTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec || self->stopped) return;
        self->CloseEmptyRooms(Clock::now());
        self->ScheduleHousekeeping();
    });
}

GameSocketServer::GameSocketServer(asio::io_context& io, Options options)
    : impl_(std::make_shared<Impl>(io, std::move(options))) {}

GameSocketServer::~GameSocketServer() = default;

int GameSocketServer::Port() const { return impl_->listener.Port(); }

const GameSocketServer::Stats& GameSocketServer::GetStats() const { return impl_->stats; }

std::vector<GameSocketServer::ArenaInfo> GameSocketServer::Arenas() const {
    std::vector<ArenaInfo> all;
    std::lock_guard lock(impl_->roomsMutex);
    for (const auto& [path, room] : impl_->rooms)
        all.push_back(
            {path, room->mode, room->players, room->worms, room->framesSent, room->bytesSent, room->ticks, room->lateTicks});
    return all;
}

std::string GameSocketServer::Place(const std::string& mode) { return impl_->Place(mode); }

std::string GameSocketServer::Impl::Place(const std::string& mode) {
    std::lock_guard lock(roomsMutex);
    return PlaceLocked(mode, Clock::now())->path;
}

// Picks an arena of the mode and holds a seat in it, opening a new arena when none has room, so
// the result is never null. With a capacity of 10 and arenas at 10, 7 and 3, the one with 7 is
// taken; on a tie the first by path wins.
std::shared_ptr<GameSocketServer::Impl::Room> GameSocketServer::Impl::PlaceLocked(const std::string& mode,
                                                                                  Clock::time_point now) {
    const std::size_t capacity = static_cast<std::size_t>(Capacity());
    // The fullest arena with room: a joining player meets the others rather than an empty field.
    std::shared_ptr<Room> best;
    std::size_t bestTaken = 0;
    for (auto& [path, room] : rooms) {
        if (room->mode != mode) continue;
        const std::size_t taken = TakenLocked(*room, now);
        if (taken < capacity && (!best || taken > bestTaken)) {
            best = room;
            bestTaken = taken;
        }
    }
    if (!best) {
        const std::string base = mode == "TEAM2" ? TEAM2_PATH : ARENA_PATH;
        std::string path;
        // Takes the lowest free number from 2 up, the first arena being the one without a number.
        // With "/arena/2" and "/arena/3" open the new one is "/arena/4"; if "/arena/2" has closed,
        // its path is used again.
        for (int n = 2; path.empty() || rooms.count(path); ++n) path = base + "/" + std::to_string(n);
        best = OpenLocked(mode, path);
        log.info("Arena {} opened: every {} arena holds {} players", path, mode, capacity);
    }
    // Held at once under the lock, so that several placements in a row do not all count the same
    // free place.
    best->seats.push_back(now + std::chrono::seconds(SEAT_HOLD_SEC));
    return best;
}

std::shared_ptr<GameSocketServer::Impl::Room> GameSocketServer::Impl::OpenLocked(const std::string& mode,
                                                                                 const std::string& path) {
    auto arena = std::make_shared<Arena>(
        ForMode(options.arena, mode == "TEAM2" ? MessageEncoder::MODE_TEAM2 : MessageEncoder::MODE_ARENA, roomsOpened++));
    auto room = std::make_shared<Room>(io, path, mode, std::move(arena));
    Publish(*room);  // nobody else knows it yet
    rooms.emplace(path, room);
    // Before Start() the new arena just waits in the map; Start() picks it up there.
    if (ticking) StartTicking(room);
    return room;
}

// A configured number wins. Otherwise the field's area decides, less the bots: room for 40 worms
// with 15 bots leaves 25 players. At least 1 is returned, as with 0 no arena would ever count as
// having room.
int GameSocketServer::Impl::Capacity() const {
    if (options.playersPerArena > 0) return options.playersPerArena;
    const float area = std::numbers::pi_v<float> * options.arena.maxRadius * options.arena.maxRadius;
    return std::max(1, static_cast<int>(area / Arena::AREA_PER_WORM) - options.arena.bots);
}

// Players plus held seats, after dropping the seats that have run out. Each seat is held for the
// same time and added at the back, so the oldest is in front and the loop can stop at the first
// one still valid.
std::size_t GameSocketServer::Impl::TakenLocked(Room& room, Clock::time_point now) {
    while (!room.seats.empty() && room.seats.front() <= now) room.seats.pop_front();
    return room.players + room.seats.size();
}

// Takes arenas out of the map under the lock, so placement and Attach cannot find them any more,
// and stops their ticks after the lock is released. An arena with a player, a held seat or an open
// connection counts as in use.
void GameSocketServer::Impl::CloseEmptyRooms(Clock::time_point now) {
    std::vector<std::shared_ptr<Room>> closed;
    {
        std::lock_guard lock(roomsMutex);
        for (auto it = rooms.begin(); it != rooms.end();) {
            Room& room = *it->second;
            const bool first = room.path == ARENA_PATH || room.path == TEAM2_PATH;
            if (TakenLocked(room, now) > 0 || room.connections > 0) room.emptySince = now;
            if (!first && now - room.emptySince >= std::chrono::seconds(options.emptyArenaCloseSec)) {
                log.info("Arena {} closed: empty for {} s", room.path, options.emptyArenaCloseSec);
                closed.push_back(it->second);
                // erase returns the next entry, which is why the iterator is advanced only in the
                // other branch.
                it = rooms.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& room : closed) StopRoom(room);
}

void GameSocketServer::Impl::SeatTaken(Room& room) {
    std::lock_guard lock(roomsMutex);
    // Seats carry no name: whoever joins uses up the oldest one. A client that came without a
    // placement may find none, and is then simply counted as a player.
    if (!room.seats.empty()) room.seats.pop_front();
    ++room.players;  // until the arena publishes its own count after the join
}

std::shared_ptr<GameSocketServer::Impl::Room> GameSocketServer::Impl::Attach(const std::string& path) {
    std::lock_guard lock(roomsMutex);
    std::shared_ptr<Room> room;
    if (auto it = rooms.find(path); it != rooms.end()) {
        room = it->second;
    } else {
        // An arena that closed since its address was handed out: another of its mode.
        for (const char* base : {TEAM2_PATH, ARENA_PATH}) {
            const std::string prefix = std::string(base) + "/";
            // The rest of the path must be a number: "/arena/7" is sent on to another arena when
            // that one is gone, while "/arena/x" and "/arena/" are unknown. The replacement also
            // holds a seat, which the join uses up.
            if (path.rfind(prefix, 0) == 0 && path.size() > prefix.size() &&
                path.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
                room = PlaceLocked(base == std::string(TEAM2_PATH) ? "TEAM2" : "ARENA", Clock::now());
                break;
            }
        }
    }
    // Counted under the lock, so that it cannot close between finding and holding it.
    if (room) ++room->connections;
    return room;
}

void GameSocketServer::Start() {
    // The listener is a member of Impl, so its callback holds Impl weakly; otherwise the two would
    // keep each other alive.
    impl_->listener.Start([weak = std::weak_ptr<Impl>(impl_)](tcp::socket socket) {
        if (auto self = weak.lock()) self->OnAccepted(std::move(socket));
    });
    std::vector<std::shared_ptr<Impl::Room>> rooms;
    {
        std::lock_guard lock(impl_->roomsMutex);
        // Set under the same lock as the copy: an arena is either in the copy and started below,
        // or opened later and started by OpenLocked, but never both.
        impl_->ticking = true;
        for (const auto& [path, room] : impl_->rooms) rooms.push_back(room);
    }
    for (const auto& room : rooms) impl_->StartTicking(room);
    asio::dispatch(impl_->housekeeping, [self = impl_] { self->ScheduleHousekeeping(); });
}

// Sets the flag first, so that ticks and housekeeping already queued do nothing. Sessions are told
// to end but not waited for: each finishes on its own strand, which needs the io_context to keep
// running for a while.
void GameSocketServer::Stop() {
    impl_->stopped = true;
    impl_->listener.Stop();
    std::vector<std::shared_ptr<Impl::Room>> rooms;
    {
        std::lock_guard lock(impl_->roomsMutex);
        impl_->ticking = false;
        for (const auto& [path, room] : impl_->rooms) rooms.push_back(room);
    }
    for (const auto& room : rooms) impl_->StopRoom(room);
    asio::dispatch(impl_->housekeeping, [self = impl_] { self->closeTimer.cancel(); });
    std::unordered_map<Impl::SessionBase*, std::weak_ptr<Impl::SessionBase>> sessions;
    {
        std::lock_guard lock(impl_->sessionsMutex);
        // Copied, because a session that ends calls Forget, which takes this mutex and changes the
        // map while the loop below may still be running.
        sessions = impl_->sessions;
    }
    for (auto& [raw, weak] : sessions)
        if (auto s = weak.lock()) s->Abort();
}

}  // namespace zq::server
