#include "server/GameSocketServer.h"

#include "server/ClientHello.h"
#include "server/Listener.h"
#include "server/ServerLog.h"
#include "server/Utf8Text.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <cctype>
#include <chrono>
#include <deque>
#include <map>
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
constexpr std::size_t MAX_STEERING_MESSAGE = 1024;  // anything bigger after the hello is refused at once
constexpr auto HELLO_TIMEOUT = std::chrono::seconds(10);

bool IsPlatformToken(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

bool ListsFeature(std::string_view list, std::string_view feature) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item == feature) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// For a log line: printable ASCII only, bounded.
std::string Printable(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 160)) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    return out;
}
}  // namespace

struct GameSocketServer::Impl : std::enable_shared_from_this<GameSocketServer::Impl> {
    class SessionBase;
    template <class Stream>
    class Session;

    asio::io_context& io;
    Options options;
    Listener listener;
    asio::steady_timer ticker;
    Clock::time_point nextTick;
    // Every open arena by path; the first of each mode ("/arena", "/team2") never closes.
    struct Room {
        std::string path;
        std::string mode;
        std::shared_ptr<Arena> arena;
        std::deque<Clock::time_point> seats;  // places held for players on their way
        Clock::time_point emptySince = Clock::now();
    };
    std::map<std::string, Room> rooms;
    std::uint64_t roomsOpened = 0;
    Room& Open(const std::string& mode, const std::string& path);
    int Capacity() const;
    std::size_t Taken(Room& room, Clock::time_point now);
    void CloseEmptyRooms(Clock::time_point now);
    std::shared_ptr<Arena> ArenaAt(const std::string& path);
    std::string Place(const std::string& mode);
    // A placed player arrived: its held seat is free again.
    void SeatTaken(const Arena* arena);
    spdlog::logger& log;
    std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;
    Stats stats;
    bool stopped = false;
    std::uint64_t nextSessionId = 1;
    // Since the last line of tick statistics.
    struct Period {
        Clock::time_point start = Clock::now();
        std::uint64_t ticks = 0, late = 0;
        std::int64_t maxLateUs = 0;
        double busyUs = 0, maxBusyUs = 0;
    } period;
    void LogTickStatistics(Clock::time_point now);

    static Arena::Options ForMode(Arena::Options o, std::uint8_t mode, std::uint64_t seedOffset) {
        o.mode = mode;
        o.seed += seedOffset;
        return o;
    }

    Impl(asio::io_context& ctx, Options opts)
        : io(ctx),
          options(std::move(opts)),
          listener(ctx, options.bindAddress, options.port, "game server", false),
          ticker(ctx),
          log(ServerLog::Get("GameSocketServer")) {
        Open("ARENA", ARENA_PATH);
        Open("TEAM2", TEAM2_PATH);
    }

    void OnAccepted(tcp::socket socket);
    void ScheduleTick();
    void OnTick();
};

class GameSocketServer::Impl::SessionBase {
public:
    virtual ~SessionBase() = default;
    virtual void Abort() = 0;
};

// Over a plain TCP stream or over TLS on it.
template <class Stream>
class GameSocketServer::Impl::Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
    static constexpr bool IS_TLS = !std::is_same_v<Stream, beast::tcp_stream>;

public:
    template <class... Args>
    Session(std::shared_ptr<Impl> owner, std::uint64_t id, Args&&... args)
        : ws_(std::forward<Args>(args)...),
          server_(std::move(owner)),
          timer_(server_->io),
          throttle_(server_->io),
          sessionId_(id) {}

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

    // Closes the connection at once (server shutdown).
    void Abort() override { Finish(""); }

    // Called by the arena while it walks its players: never leave the arena from here.
    void Send(std::vector<std::uint8_t> bytes) {
        if (finished_ || closing_ || overflowed_) return;
        if (queue_.size() >= server_->options.maxQueuedMessages) {
            overflowed_ = true;
            asio::post(server_->io, [self = this->shared_from_this()] {
                self->Reject("outgoing queue overflow (client too slow)", websocket::close_code::try_again_later);
            });
            return;
        }
        queue_.push_back(std::move(bytes));
        if (!writing_) WriteNext();
    }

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

private:
    void ReadUpgrade() {
        parser_.emplace();
        parser_->header_limit(MAX_HEADER_BYTES);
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
        arena_ = server_->ArenaAt(path == "/" ? std::string(ARENA_PATH) : path);
        if (!arena_) return RespondAndClose(http::status::not_found, "no such arena\n");
        // The platform token identifies the client build; it is never logged.
        auto platform = req.find("ZQ-Platform");
        const char* platformState = platform == req.end() ? "missing" : IsPlatformToken(std::string(platform->value())) ? "ok" : "malformed";
        auto features = req.find(FEATURES_HEADER);
        listsSpawnGrace_ = features != req.end() && ListsFeature(features->value(), SPAWN_GRACE_FEATURE);
        auto ua = req.find(http::field::user_agent);
        server_->log.info("Connection {}: upgrade {} from User-Agent '{}', platform token {}", sessionId_, path,
                          ua == req.end() ? std::string("-") : Printable(ua->value()), platformState);

        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout t = websocket::stream_base::timeout::suggested(beast::role_type::server);
        t.handshake_timeout = std::chrono::seconds(10);
        t.idle_timeout = std::chrono::seconds(30);
        t.keep_alive_pings = true;
        ws_.set_option(t);
        ws_.read_message_max(ClientHello::MAX_SIZE);
        ws_.binary(true);
        ws_.auto_fragment(false);
        ws_.async_accept(req, [self = this->shared_from_this()](beast::error_code e) { self->OnAccepted(e); });
    }

    void RespondAndClose(http::status status, const std::string& body) {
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
        auto weak = this->weak_from_this();
        timer_.expires_after(HELLO_TIMEOUT);
        timer_.async_wait([weak](beast::error_code e) {
            auto self = weak.lock();
            if (e || !self || self->finished_ || self->hello_) return;
            self->Reject("no hello in time", websocket::close_code::policy_error);
        });
        Read();
    }

    void Read() {
        ws_.async_read(inbox_, [self = this->shared_from_this()](beast::error_code ec, std::size_t n) { self->OnRead(ec, n); });
    }

    void OnRead(beast::error_code ec, std::size_t n) {
        if (finished_) return;
        if (ec) {
            if (ec == websocket::error::message_too_big) return Reject("oversize message", websocket::close_code::too_big);
            if (ec == websocket::error::closed) return Finish("closed by client");
            return Finish(ec == asio::error::operation_aborted ? "" : "read failed: " + ec.message());
        }
        if (!ws_.got_binary()) return Reject("text message", websocket::close_code::bad_payload);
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
                for (char16_t c : parsed->token) {
                    if (c > 0x7e || c < 0x21) return Reject("user hello refused", websocket::close_code::policy_error);
                    token.push_back(static_cast<char>(c));
                }
                auto user = server_->options.authenticateUser ? server_->options.authenticateUser(token) : std::nullopt;
                if (!user) return Reject("user hello refused", websocket::close_code::policy_error);
                join.name = user->name;
                join.look = user->look;
                accountId_ = user->accountId;
            }
            auto weak = this->weak_from_this();
            Arena::Callbacks callbacks;
            callbacks.send = [weak](std::vector<std::uint8_t> bytes) {
                if (auto self = weak.lock()) self->Send(std::move(bytes));
            };
            callbacks.gameOver = [weak] {
                if (auto self = weak.lock()) self->GameOver();
            };
            handle_ = arena_->Join(join, std::move(callbacks));
            server_->SeatTaken(arena_.get());
            if (!accountId_.empty() && server_->options.roundFinished) {
                arena_->OnRoundResult(handle_, [weak](const Arena::RoundResult& result) {
                    auto self = weak.lock();
                    if (!self) return;
                    try {
                        self->server_->options.roundFinished(self->accountId_, result);
                    } catch (const std::exception& e) {
                        self->server_->log.error("Recording a round failed: {}", e.what());
                    }
                });
            }
            server_->log.info("Connection {}: {} hello, joined as worm {}", sessionId_,
                              parsed->kind == ClientHello::Kind::GUEST ? "guest" : "user",
                              arena_->PlayerWormId(handle_).value_or(0));
            ws_.read_message_max(MAX_STEERING_MESSAGE);
        } else {
            if (n != 1) return Reject("unexpected message of " + std::to_string(n) + " bytes after hello", websocket::close_code::policy_error);
            arena_->Steer(handle_, data[0]);
            ++server_->stats.steering;
            inbox_.consume(inbox_.size());
            return ReadWithinBudget();
        }
        inbox_.consume(inbox_.size());
        Read();
    }

    // A client steers at most once per display frame; one that floods is read no faster than
    // STEER_PER_SECOND (after a burst), so that it cannot hold the thread every arena ticks on.
    void ReadWithinBudget() {
        const auto now = std::chrono::steady_clock::now();
        steerTokens_ = std::min(STEER_BURST, steerTokens_ + std::chrono::duration<double>(now - steerRefilled_).count() * STEER_PER_SECOND);
        steerRefilled_ = now;
        steerTokens_ -= 1;
        if (steerTokens_ >= 0) return Read();
        ++server_->stats.steeringThrottled;
        throttle_.expires_after(std::chrono::microseconds(static_cast<std::int64_t>(-steerTokens_ / STEER_PER_SECOND * 1e6) + 1));
        throttle_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (!ec && !self->finished_) self->Read();
        });
    }

    void WriteNext() {
        if (queue_.empty() || finished_) {
            writing_ = false;
            return;
        }
        writing_ = true;
        ws_.async_write(asio::buffer(queue_.front()), [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            self->writing_ = false;
            if (ec) return self->Finish(ec == asio::error::operation_aborted ? "" : "write failed: " + ec.message());
            if (!self->queue_.empty()) self->queue_.pop_front();
            self->WriteNext();
        });
    }

    void Reject(const std::string& reason, websocket::close_code code) {
        if (finished_) return;
        server_->log.warn("Connection {}: closing: {}", sessionId_, reason);
        ++server_->stats.rejected;
        CloseGracefully(code);
    }

    void CloseGracefully(websocket::close_code code) {
        if (finished_) return;
        LeaveArena();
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

    // Drops unsent messages but never the one a pending write is still reading from.
    void DropQueued() {
        if (writing_ && !queue_.empty()) {
            queue_.erase(queue_.begin() + 1, queue_.end());
        } else {
            queue_.clear();
        }
    }

    void LeaveArena() {
        if (handle_ != 0 && arena_) {
            arena_->Leave(handle_);
            handle_ = 0;
        }
    }

    void Finish(const std::string& reason) {
        if (finished_) return;
        finished_ = true;
        if (!reason.empty()) server_->log.info("Connection {}: {}", sessionId_, reason);
        LeaveArena();
        timer_.cancel();
        DropQueued();
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws_).socket().close(ec);
        server_->sessions.erase(this);
        if (server_->stats.active > 0) --server_->stats.active;
    }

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
    std::shared_ptr<Arena> arena_;
    int handle_ = 0;
    bool open_ = false;
    bool hello_ = false;
    bool listsSpawnGrace_ = false;
    std::string accountId_;  // a signed-in player
    bool writing_ = false;
    bool closing_ = false;
    bool overflowed_ = false;
    bool finished_ = false;
};

void GameSocketServer::Impl::OnAccepted(tcp::socket socket) {
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    ++stats.accepted;
    ++stats.active;
    auto start = [this](auto session) {
        sessions[session.get()] = session;
        session->Run();
    };
    if (options.tls) {
        start(std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(shared_from_this(), nextSessionId++,
                                                                              std::move(socket), *options.tls));
    } else {
        start(std::make_shared<Session<beast::tcp_stream>>(shared_from_this(), nextSessionId++, std::move(socket)));
    }
}

void GameSocketServer::Impl::ScheduleTick() {
    ticker.expires_at(nextTick);
    ticker.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec || self->stopped) return;
        self->OnTick();
    });
}

void GameSocketServer::Impl::OnTick() {
    auto interval = std::chrono::milliseconds(options.arena.frameIntervalMs);
    auto now = Clock::now();
    auto late = std::chrono::duration_cast<std::chrono::microseconds>(now - nextTick).count();
    if (late > 0 && static_cast<std::uint64_t>(late) > stats.maxLateUs) stats.maxLateUs = static_cast<std::uint64_t>(late);
    const bool isLate = late > std::chrono::duration_cast<std::chrono::microseconds>(interval).count() / 2;
    if (isLate) ++stats.lateTicks;
    for (auto& [path, room] : rooms) {
        try {
            room.arena->Tick();
        } catch (const std::exception& e) {
            log.error("Arena {} tick failed: {}", path, e.what());
        }
    }
    CloseEmptyRooms(now);
    ++stats.ticks;
    const auto done = Clock::now();
    const double busyUs = std::chrono::duration<double, std::micro>(done - now).count();
    stats.tickMicrosTotal += static_cast<std::uint64_t>(busyUs);
    for (std::size_t b = 0; b < std::size(Stats::TICK_BUCKETS_SEC); ++b)
        if (busyUs <= Stats::TICK_BUCKETS_SEC[b] * 1e6) ++stats.tickBuckets[b];
    ++period.ticks;
    period.late += isLate ? 1 : 0;
    period.maxLateUs = std::max<std::int64_t>(period.maxLateUs, late);
    period.busyUs += busyUs;
    period.maxBusyUs = std::max(period.maxBusyUs, busyUs);
    if (options.tickStatsLogSec > 0 && done - period.start >= std::chrono::seconds(options.tickStatsLogSec))
        LogTickStatistics(done);
    // Fixed schedule: the next tick is one interval after the previous one's due time, so
    // delays do not add up; after a long stall skip ahead instead of bursting.
    nextTick += interval;
    if (Clock::now() - nextTick > 5 * interval) nextTick = Clock::now();
    ScheduleTick();
}

void GameSocketServer::Impl::LogTickStatistics(Clock::time_point now) {
    log.info(
        "Tick statistics: {} ticks in {} s, {} late (at most {:.1f} ms behind), tick time {:.2f} ms mean, {:.2f} ms "
        "max, {} players, {} connections",
        period.ticks, std::chrono::duration_cast<std::chrono::seconds>(now - period.start).count(), period.late,
        static_cast<double>(period.maxLateUs) / 1000.0, period.busyUs / 1000.0 / static_cast<double>(period.ticks),
        period.maxBusyUs / 1000.0,
        [this] {
            std::size_t players = 0;
            for (const auto& [path, room] : rooms) players += room.arena->PlayerCount();
            return players;
        }(),
        stats.active.load());
    period = Period{};
    period.start = now;
}

GameSocketServer::GameSocketServer(asio::io_context& io, Options options)
    : impl_(std::make_shared<Impl>(io, std::move(options))) {}

GameSocketServer::~GameSocketServer() = default;

int GameSocketServer::Port() const { return impl_->listener.Port(); }

const GameSocketServer::Stats& GameSocketServer::GetStats() const { return impl_->stats; }

std::vector<GameSocketServer::ArenaInfo> GameSocketServer::Arenas() const {
    std::vector<ArenaInfo> all;
    for (const auto& [path, room] : impl_->rooms) {
        const Arena& a = *room.arena;
        all.push_back({path, room.mode, a.PlayerCount(), a.Worms().size(), a.GetStats().messagesSent, a.GetStats().bytesSent});
    }
    return all;
}

std::string GameSocketServer::Place(const std::string& mode) { return impl_->Place(mode); }

std::string GameSocketServer::Impl::Place(const std::string& mode) {
    Impl& s = *this;
    const auto now = Clock::now();
    const std::size_t capacity = static_cast<std::size_t>(s.Capacity());
    // The fullest arena with room: a joining player meets the others rather than an empty field.
    Impl::Room* best = nullptr;
    std::size_t bestTaken = 0;
    for (auto& [path, room] : s.rooms) {
        if (room.mode != mode) continue;
        const std::size_t taken = s.Taken(room, now);
        if (taken < capacity && (!best || taken > bestTaken)) {
            best = &room;
            bestTaken = taken;
        }
    }
    if (!best) {
        const std::string base = mode == "TEAM2" ? TEAM2_PATH : ARENA_PATH;
        std::string path;
        for (int n = 2; path.empty() || s.rooms.count(path); ++n) path = base + "/" + std::to_string(n);
        best = &s.Open(mode, path);
        s.log.info("Arena {} opened: every {} arena holds {} players", path, mode, capacity);
    }
    best->seats.push_back(now + std::chrono::seconds(SEAT_HOLD_SEC));
    return best->path;
}

GameSocketServer::Impl::Room& GameSocketServer::Impl::Open(const std::string& mode, const std::string& path) {
    Room room;
    room.path = path;
    room.mode = mode;
    room.arena = std::make_shared<Arena>(
        ForMode(options.arena, mode == "TEAM2" ? MessageEncoder::MODE_TEAM2 : MessageEncoder::MODE_ARENA, roomsOpened++));
    return rooms.emplace(path, std::move(room)).first->second;
}

int GameSocketServer::Impl::Capacity() const {
    if (options.playersPerArena > 0) return options.playersPerArena;
    const float area = std::numbers::pi_v<float> * options.arena.maxRadius * options.arena.maxRadius;
    return std::max(1, static_cast<int>(area / Arena::AREA_PER_WORM) - options.arena.bots);
}

std::size_t GameSocketServer::Impl::Taken(Room& room, Clock::time_point now) {
    while (!room.seats.empty() && room.seats.front() <= now) room.seats.pop_front();
    return room.arena->PlayerCount() + room.seats.size();
}

void GameSocketServer::Impl::CloseEmptyRooms(Clock::time_point now) {
    for (auto it = rooms.begin(); it != rooms.end();) {
        Room& room = it->second;
        const bool first = room.path == ARENA_PATH || room.path == TEAM2_PATH;
        // Sessions past their upgrade hold the arena too.
        if (Taken(room, now) > 0 || room.arena.use_count() > 1) room.emptySince = now;
        if (!first && now - room.emptySince >= std::chrono::seconds(options.emptyArenaCloseSec)) {
            log.info("Arena {} closed: empty for {} s", room.path, options.emptyArenaCloseSec);
            it = rooms.erase(it);
        } else {
            ++it;
        }
    }
}

void GameSocketServer::Impl::SeatTaken(const Arena* arena) {
    for (auto& [path, room] : rooms)
        if (room.arena.get() == arena && !room.seats.empty()) room.seats.pop_front();
}

std::shared_ptr<Arena> GameSocketServer::Impl::ArenaAt(const std::string& path) {
    if (auto it = rooms.find(path); it != rooms.end()) return it->second.arena;
    // An arena that closed since its address was handed out: another of its mode.
    for (const char* base : {TEAM2_PATH, ARENA_PATH}) {
        const std::string prefix = std::string(base) + "/";
        if (path.rfind(prefix, 0) == 0 && path.size() > prefix.size() &&
            path.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            return rooms.at(Place(base == std::string(TEAM2_PATH) ? "TEAM2" : "ARENA")).arena;
    }
    return nullptr;
}

void GameSocketServer::Start() {
    impl_->listener.Start([weak = std::weak_ptr<Impl>(impl_)](tcp::socket socket) {
        if (auto self = weak.lock()) self->OnAccepted(std::move(socket));
    });
    impl_->nextTick = Clock::now() + std::chrono::milliseconds(impl_->options.arena.frameIntervalMs);
    impl_->ScheduleTick();
}

void GameSocketServer::Stop() {
    impl_->stopped = true;
    impl_->listener.Stop();
    impl_->ticker.cancel();
    auto sessions = impl_->sessions;
    for (auto& [raw, weak] : sessions)
        if (auto s = weak.lock()) s->Abort();
}

}  // namespace zq::server
