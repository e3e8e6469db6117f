/*
 * Builds and runs the gateway, resource, game and metrics servers on one io_context served by a
 * pool of threads. Start checks the options, creates the account and token services, builds the
 * servers around them and only then starts the threads. Requests reach the services through
 * lambdas that hold raw pointers into Impl, so Impl and the members they use must outlive the
 * servers. Stop closes the servers from inside the loop, joins the threads and releases the
 * objects in an order that respects those pointers.
 */
#include "server/PracticeServer.h"

#include "server/AccountRoutes.h"
#include "server/AccountStore.h"
#include "server/Arena.h"
#include "server/AvatarPictures.h"
#include "server/CatalogueLooks.h"
#include "server/GameSocketServer.h"
#include "server/GatewayRoutes.h"
#include "server/HttpServer.h"
#include "server/IdentityProvider.h"
#include "server/PriceList.h"
#include "server/RateLimiter.h"
#include "server/ResourceStore.h"
#include "server/ServerLog.h"
#include "server/ServerMetrics.h"
#include "server/ServerTls.h"
#include "server/TokenSigner.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zq::server {

namespace {
spdlog::logger& LOG() { return ServerLog::Get("PracticeServer"); }

// Turns a bind address into one a client can connect to: the wildcards mean all interfaces and are
// no destination, so they become loopback. An IPv6 address is bracketed, fe80::1 to [fe80::1], or
// its colons would run into the port's.
std::string HostForUrl(const std::string& address) {
    if (address == "0.0.0.0" || address.empty()) return "127.0.0.1";
    if (address == "::") return "[::1]";
    if (address.find(':') != std::string::npos) return "[" + address + "]";
    return address;
}

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string Utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xE2 >> 4 is 14, so three bytes. A stray continuation
        // byte gives 0, and a sequence cut off by the end fails the size test; both emit one
        // replacement and move on a single byte, to pick up again at the next lead byte.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes.
        // E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        // Beyond 16 bits a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, whose upper
        // ten bits give 0xD83D and lower ten 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}
}  // namespace

// Holds what Start builds and Stop takes down. Handlers keep its address, which the unique_ptr in
// PracticeServer leaves unchanged. Stop resets neither options nor metrics, so a later Start goes
// on with both.
struct PracticeServer::Impl {
    PracticeServerOptions options;
    std::unique_ptr<boost::asio::io_context> io;
    std::unique_ptr<ResourceStore> resources;
    std::unique_ptr<TokenSigner> signer;
    std::unique_ptr<AccountStore> accounts;
    std::unique_ptr<IdentityProvider> identity;
    std::unique_ptr<AccountRoutes> accountRoutes;
    std::unique_ptr<GatewayRoutes> gateway;
    std::unique_ptr<RateLimiter> gatewayLimiter;
    std::unique_ptr<HttpServer> gatewayServer;
    std::unique_ptr<HttpServer> resourceServer;
    std::unique_ptr<GameSocketServer> gameServer;
    std::unique_ptr<HttpServer> metricsServer;
    ServerMetrics metrics;
    std::vector<std::thread> threads;
    bool running = false;
    bool tls = false;

    std::string ResourceBaseUrl() const {
        return std::string(tls ? "https://" : "http://") + HostForUrl(options.bindAddress) + ":" +
               std::to_string(resourceServer ? resourceServer->Port() : 0);
    }
    // Any thread: the arenas publish what the page shows after each of their ticks.
    std::string MetricsPage() {
        using Family = ServerMetrics::Family;
        std::vector<Family> more;
        Family players{"zelquin_players", "Players in an arena", "gauge", {}};
        Family worms{"zelquin_worms", "Worms in an arena, bots included", "gauge", {}};
        Family frames{"zelquin_frames_sent_total", "Messages sent to players, by arena", "counter", {}};
        Family bytes{"zelquin_bytes_sent_total", "Bytes of messages sent to players, by arena", "counter", {}};
        Family arenaTicks{"zelquin_arena_ticks_total", "Ticks of one arena", "counter", {}};
        Family arenaLate{
            "zelquin_arena_late_ticks_total", "Ticks of one arena that began more than half an interval late", "counter", {}};
        // An arena adds one sample to each of six families, told apart by its labels. The name is
        // escaped because a quote or backslash would end or alter the quoted value.
        for (const auto& a : gameServer->Arenas()) {
            const std::string labels = "arena=\"" + ServerMetrics::Escape(a.name) + "\",mode=\"" + a.mode + "\"";
            players.samples.push_back({labels, static_cast<double>(a.players)});
            worms.samples.push_back({labels, static_cast<double>(a.worms)});
            frames.samples.push_back({labels, static_cast<double>(a.framesSent)});
            bytes.samples.push_back({labels, static_cast<double>(a.bytesSent)});
            arenaTicks.samples.push_back({labels, static_cast<double>(a.ticks)});
            arenaLate.samples.push_back({labels, static_cast<double>(a.lateTicks)});
        }
        const auto& g = gameServer->GetStats();
        // Read once: the arenas go on ticking while the page is built, and the histogram's
        // count must match its last bucket.
        const auto tickCount = static_cast<double>(g.ticks.load());
        Family ticks{"zelquin_ticks_total", "Simulation ticks of every arena", "counter", {{"", tickCount}}};
        Family late{"zelquin_late_ticks_total",
                    "Ticks that began more than half an interval late",
                    "counter",
                    {{"", static_cast<double>(g.lateTicks.load())}}};
        Family duration{"zelquin_tick_duration_seconds", "Time one arena's tick took", "histogram", {}};
        // Prometheus buckets are cumulative, each counting the ticks up to its bound. The values
        // are passed on without summing, so tickBuckets has to hold them in that form already.
        for (std::size_t b = 0; b < std::size(GameSocketServer::Stats::TICK_BUCKETS_SEC); ++b) {
            char bound[32];
            std::snprintf(bound, sizeof bound, "%g", GameSocketServer::Stats::TICK_BUCKETS_SEC[b]);
            duration.samples.push_back(
                {std::string("_bucket{le=\"") + bound + "\"}", static_cast<double>(g.tickBuckets[b].load())});
        }
        duration.samples.push_back({"_bucket{le=\"+Inf\"}", tickCount});
        duration.samples.push_back({"_sum", static_cast<double>(g.tickMicrosTotal.load()) / 1e6});
        duration.samples.push_back({"_count", tickCount});
        Family connections{
            "zelquin_game_connections", "Open game connections", "gauge", {{"", static_cast<double>(g.active.load())}}};
        Family rejected{"zelquin_game_connections_rejected_total",
                        "Game connections closed for bad input or a full queue",
                        "counter",
                        {{"", static_cast<double>(g.rejected.load())}}};
        Family accountsNow{
            "zelquin_accounts", "Accounts in the store", "gauge", {{"", static_cast<double>(accounts->CountAccounts())}}};
        more = {players, worms, ticks, late, duration, frames, bytes, arenaTicks, arenaLate, connections, rejected, accountsNow};
        return metrics.Render(more);
    }

    std::string GameUrlFor(const std::string& mode, const std::string& host) const {
        // TEAM2 is the one mode singled out here; other strings, unknown ones included, get the
        // arena path.
        return GameUrlAt(mode == "TEAM2" ? GameSocketServer::TEAM2_PATH : GameSocketServer::ARENA_PATH, host);
    }
    std::string GameUrlAt(const std::string& path, const std::string& host) const {
        return std::string(tls ? "wss://" : "ws://") + HostForUrl(host) + ":" + std::to_string(gameServer->Port()) + path;
    }
    // What a start-game answer names: the advertised address when one is set.
    std::string AnsweredGameUrl(const std::string& path, const std::string& host) const {
        if (options.advertiseGameAddress.empty()) return GameUrlAt(path, host);
        // The advertised address goes in unaltered: GameAddressError has already required a port,
        // and brackets around IPv6. The scheme still follows this server's own TLS setting.
        return std::string(tls ? "wss://" : "ws://") + options.advertiseGameAddress + path;
    }
};

PracticeServer::PracticeServer(PracticeServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

PracticeServer::~PracticeServer() { Stop(); }

// Collects candidate folders in order of preference and returns the first that holds the registry.
// If the link to the running program cannot be read, the list stays empty and the exception names
// no places.
std::string PracticeServer::DefaultResourceRoot() {
    // An installed or moved program carries its catalogue beside it ("catalog/") or in the
    // shared-data folder of its install prefix; a program run in the build tree finds the
    // generated one a few folders up. No build path is compiled in: the package must not
    // depend on the tree it was built in.
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates;
    std::error_code ec;
    if (const fs::path exe = fs::read_symlink("/proc/self/exe", ec); !ec) {
        const fs::path dir = exe.parent_path();
        candidates.push_back(dir / "catalog");
#ifdef ZQ_DATA_FROM_BINDIR
        candidates.push_back((dir / ZQ_DATA_FROM_BINDIR / "catalog").lexically_normal());
#endif
        candidates.push_back(dir.parent_path() / "share/zelquin/catalog");
        fs::path up = dir;
        // Looks in the program's folder and up to three above it: for /a/b/c/bin that is bin, c, b
        // and a. Reaching the root ends the climb sooner. Folders that do not exist are left out,
        // so the error message does not list them.
        for (int level = 0; level < 4 && up.has_relative_path(); ++level, up = up.parent_path())
            if (fs::is_directory(up / "generated/catalog", ec)) candidates.push_back(up / "generated/catalog");
    }
    for (const auto& c : candidates)
        if (fs::is_regular_file(c / "dynamic/assets/registry.json", ec)) return c.string();
    throw std::runtime_error("no practice catalogue found (looked for " + [&] {
        std::string all;
        for (const auto& c : candidates) all += (all.empty() ? "" : ", ") + c.string();
        return all;
    }() + ")");
}

std::string PracticeServer::GameAddressError(const std::string& address) {
    // The last colon is the separator, so [::1]:8080 splits into [::1] and 8080 although the host
    // has colons too.
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0) return "must be host:port";
    const std::string host = address.substr(0, colon), port = address.substr(colon + 1);
    // The order matters: with only digits, and at most five of them, std::stoi can neither throw
    // nor overflow. The largest value it sees is 99999, and the range test then turns down 0 and
    // anything from 65536 up.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) < 1 ||
        std::stoi(port) > 65535)
        return "must end in a port of 1..65535";
    // It goes into an address as it stands: no path, query, user or spaces may come with it.
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    const std::string name = bracketed ? host.substr(1, host.size() - 2) : host;
    // Without brackets a colon is not allowed, which turns down a bare ::1:80, where host and port
    // could not be told apart. Just the characters are tested, not whether the name resolves.
    const char* allowed =
        bracketed ? "0123456789abcdefABCDEF:." : "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-";
    if (name.find_first_not_of(allowed) != std::string::npos) return "must be a host name, IPv4 or [IPv6] address and a port";
    return {};
}

// Does nothing when already running. Options left at their defaults are filled in place, so
// Options() afterwards shows the seed and catalogue really used.
void PracticeServer::Start() {
    if (impl_->running) return;
    PracticeServerOptions& o = impl_->options;
    if (o.frameIntervalMs < 10 || o.frameIntervalMs > 1000) throw std::runtime_error("frame interval must be 10..1000 ms");
    // Larger worlds outgrow one tick thread; the arena widens itself as players join instead.
    if (!(o.maxArenaRadius >= 10.0f && o.maxArenaRadius <= MAX_ARENA_RADIUS_LIMIT))
        throw std::runtime_error("maximum arena radius must be between 10 and " +
                                 std::to_string(static_cast<int>(MAX_ARENA_RADIUS_LIMIT)));
    // Both radius checks negate the valid range instead of testing for values outside it:
    // comparisons with NaN are false, so NaN is refused too. The maximum is checked first because
    // this test relies on it.
    if (!(o.arenaRadius >= 10.0f && o.arenaRadius <= o.maxArenaRadius))
        throw std::runtime_error("arena radius must be between 10 and the maximum arena radius " +
                                 std::to_string(static_cast<int>(o.maxArenaRadius)));
    if (o.bots < 0 || o.bots > 500) throw std::runtime_error("bots must be 0..500");
    if (!o.advertiseGameAddress.empty()) {
        if (std::string why = GameAddressError(o.advertiseGameAddress); !why.empty())
            throw std::runtime_error("advertised game address " + why);
    }
    if (o.tickThreads < 0 || o.tickThreads > MAX_TICK_THREADS)
        throw std::runtime_error("tick threads must be 0.." + std::to_string(MAX_TICK_THREADS));
    const int threads = o.tickThreads > 0 ? o.tickThreads : DefaultTickThreads();
    if (o.refreshGraceSec < 0 || o.refreshGraceSec > AccountRoutes::MAX_REFRESH_GRACE_SEC)
        throw std::runtime_error("refresh grace must be 0.." + std::to_string(AccountRoutes::MAX_REFRESH_GRACE_SEC) + " s");
    if (!ServerLog::SetLevel(o.logLevel)) throw std::runtime_error("unknown log level " + o.logLevel);
    // Two 32-bit draws fill the upper and lower halves. The final | 1 keeps the result from being
    // 0, which stands for random. As it is stored in the options, a restart of this object repeats
    // the seed.
    if (o.seed == 0) o.seed = std::random_device{}() | (static_cast<std::uint64_t>(std::random_device{}()) << 32) | 1;
    if (o.resourceRoot.empty()) o.resourceRoot = DefaultResourceRoot();
    if (!o.dataDir.empty()) {
        // Accounts and the token key: the folder is the server user's alone.
        std::error_code ec;
        // Only a folder made here has its permissions narrowed to the owner; one that already
        // exists keeps its own. A failure of either call ends up in ec and stops the start.
        const bool created = std::filesystem::create_directories(o.dataDir, ec);
        if (!ec && created) std::filesystem::permissions(o.dataDir, std::filesystem::perms::owner_all, ec);
        if (ec) throw std::runtime_error("cannot create data directory " + o.dataDir + ": " + ec.message());
    }

    if (o.tlsCertFile.empty() != o.tlsKeyFile.empty())
        throw std::runtime_error("a TLS certificate needs its key and a key its certificate");
    auto tls = o.tlsCertFile.empty() ? nullptr : ServerTls::Load(o.tlsCertFile, o.tlsKeyFile);
    // Set before any URL is built, as the scheme of each one but the metrics page follows it.
    impl_->tls = tls != nullptr;

    auto io = std::make_unique<boost::asio::io_context>(threads);
    auto resources = std::make_unique<ResourceStore>(o.resourceRoot);
    GameSocketServer::Options game;
    game.bindAddress = o.bindAddress;
    game.port = o.gamePort;
    game.graceAfterGameOverMs = std::max(0, o.gameOverGraceMs);
    game.tickStatsLogSec = o.tickStatsLogSec;
    game.beforeTick = o.beforeArenaTick;
    game.tls = tls;
    game.playersPerArena = o.playersPerArena;
    game.emptyArenaCloseSec = o.emptyArenaCloseSec;
    game.arena.radius = o.arenaRadius;
    game.arena.maxRadius = o.maxArenaRadius;
    game.arena.bots = o.bots;
    game.arena.frameIntervalMs = o.frameIntervalMs;
    game.arena.seed = o.seed;
    game.arena.looks = CatalogueLooks::Load(std::filesystem::path(o.resourceRoot) / "dynamic/assets/registry.json");
    // The lambdas below keep this raw pointer and read its members when called, not now. That lets
    // them refer to gameServer and resourceServer, which are created further down.
    Impl* self = impl_.get();
    impl_->signer = std::make_unique<TokenSigner>(o.dataDir, o.tokenKey);
    impl_->accounts = std::make_unique<AccountStore>(o.dataDir);
    auto now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    impl_->identity = std::make_unique<IdentityProvider>(*impl_->signer, now);
    AccountRoutes::Options accountOptions;
    accountOptions.accessTokenLifetimeSec = o.accessTokenLifetimeSec;
    accountOptions.refreshTokenLifetimeSec = o.refreshTokenLifetimeSec;
    accountOptions.refreshGraceSec = o.refreshGraceSec;
    // Every practice account gets its drawn picture from the resource server.
    accountOptions.avatarUrlFor = [self](const std::string& accountId) {
        return self->ResourceBaseUrl() + AvatarPictures::PathFor(accountId);
    };
    // Place picks the arena and returns its path; local is the host to name in front of it, with
    // the bind address as the fallback. An advertised address overrides both.
    auto gameUrl = [self](const std::string& mode, const std::string& local) {
        // Each round goes to an arena of its mode with room.
        return self->AnsweredGameUrl(self->gameServer->Place(mode), local.empty() ? self->options.bindAddress : local);
    };
    impl_->accountRoutes = std::make_unique<AccountRoutes>(
        *impl_->accounts, *impl_->signer, *impl_->identity,
        PriceList::Load(std::filesystem::path(o.resourceRoot) / "dynamic/assets/registry.json"), accountOptions, gameUrl);
    // Takes a token to a player in two steps, account and then stored record, and returns nullopt
    // when either is missing. An exception is logged and becomes nullopt too, so a failing lookup
    // does not climb into the game server that called.
    game.authenticateUser = [self](const std::string& token) -> std::optional<GameSocketServer::UserPlayer> {
        try {
            auto account = self->accountRoutes->AuthenticateAccess(token);
            if (!account) return std::nullopt;
            auto player = self->accounts->GetPlayer(*account);
            if (!player) return std::nullopt;
            MessageEncoder::Look look{player->look.skin, player->look.eyes, player->look.mouth, player->look.hat,
                                      player->look.glasses};
            return GameSocketServer::UserPlayer{*account, Utf16(player->nickname), look};
        } catch (const std::exception& e) {
            LOG().error("User hello check failed: {}", e.what());
            return std::nullopt;
        }
    };
    game.roundFinished = [self](const std::string& account, const Arena::RoundResult& r) {
        const auto coins = self->accounts->RecordRound(account, {r.score, r.kills, r.headshots, r.survivalSec});
        LOG().info("Round of account {} recorded: score {}, kills {}, {} s, {} coins", account, r.score, r.kills,
                   r.survivalSec, coins);
    };
    auto gameServer = std::make_unique<GameSocketServer>(*io, game);
    impl_->gameServer = std::move(gameServer);
    impl_->gateway = std::make_unique<GatewayRoutes>(gameUrl, [self](const HttpExchange::Request& r) {
        // The account routes get the first try; a request they have no answer for goes to the
        // identity provider, whose result is returned as it is.
        if (auto answer = self->accountRoutes->Handle(r)) return answer;
        return self->identity->Handle(r);
    });
    ResourceStore* store = resources.get();
    impl_->gatewayLimiter = std::make_unique<RateLimiter>(o.gatewayRequestsPerSec, o.gatewayRequestBurst);
    // Wraps the routes with the limiter and the counters. It holds raw pointers, which is why Stop
    // resets the gateway server before the routes and the limiter.
    auto gatewayHandler = [routes = impl_->gateway.get(), limiter = impl_->gatewayLimiter.get(),
                           metrics = &impl_->metrics](const HttpExchange::Request& r) {
        const std::string route = ServerMetrics::GatewayRoute(r.Path());
        HttpExchange::Response answer;
        // Admit gives the seconds to wait, and 0 lets the request through: 3 is answered with
        // Retry-After: 3. A refused request never reaches the routes but is still counted, under
        // status 429.
        if (const int wait = limiter->Admit(HttpExchange::AddressKey(r.remoteAddress)); wait > 0) {
            answer.status = 429;
            answer.body = R"({"code":1429})";
            answer.headers["Retry-After"] = std::to_string(wait);
        } else {
            answer = routes->Handle(r);
        }
        metrics->CountRequest("gateway", route, answer.status);
        if (answer.contentType == "application/json") {
            // The outcome is read from the body's code, which the HTTP status need not show. Code
            // 0 counts as neither success nor refusal, and a purchase is counted only on CODE_OK.
            const int code = ServerMetrics::EnvelopeCode(answer.body);
            if (code != 0 && code != GatewayRoutes::CODE_OK) metrics->CountRefusal(code);
            if (code == GatewayRoutes::CODE_OK && route == "/pub/user/action/buyProperty") metrics->CountPurchase();
        }
        return answer;
    };
    GatewayRoutes* routes = impl_->gateway.get();
    routes->refuseGuestStartGameCode = o.refuseGuestStartGameCode;
    try {
        impl_->gatewayServer = std::make_unique<HttpServer>(*io, o.bindAddress, o.gatewayPort, "gateway", gatewayHandler, tls);
        impl_->resourceServer = std::make_unique<HttpServer>(
            *io, o.bindAddress, o.resourcePort, "resources",
            [store](const HttpExchange::Request& r) {
                if (AvatarPictures::Matches(r.Path())) return AvatarPictures::Handle(r);
                return store->Handle(r);
            },
            tls);
        // A negative port leaves metricsServer null, which Start, Stop and the getters allow for.
        // No TLS context is passed, so this page stays plain HTTP even when the other ports are
        // encrypted.
        if (o.metricsPort >= 0) {
            impl_->metricsServer = std::make_unique<HttpServer>(
                *io, o.metricsBindAddress, o.metricsPort, "metrics", [self](const HttpExchange::Request& r) {
                    HttpExchange::Response answer;
                    if (r.Path() != "/metrics") {
                        answer.status = 404;
                        answer.contentType = "text/plain; charset=utf-8";
                        answer.body = "not found\n";
                        return answer;
                    }
                    answer.contentType = "text/plain; version=0.0.4; charset=utf-8";
                    answer.body = self->MetricsPage();
                    answer.headOnly = r.method == "HEAD";
                    return answer;
                });
        }
    } catch (...) {
        impl_->metricsServer.reset();
        impl_->gatewayServer.reset();
        impl_->gameServer.reset();
        impl_->gateway.reset();
        throw;
    }
    // Moving the unique_ptrs leaves the objects where they are, so the reference the servers were
    // given to io and the store pointer in the resource handler stay valid.
    impl_->resources = std::move(resources);
    impl_->io = std::move(io);
    // The servers start before the threads because run() returns as soon as the loop has no work;
    // pending accepts keep it going. Until a thread enters run() no handler executes, so setup is
    // finished before the first connection is handled.
    impl_->gatewayServer->Start();
    impl_->resourceServer->Start();
    if (impl_->metricsServer) impl_->metricsServer->Start();
    impl_->gameServer->Start();
    impl_->running = true;
    for (int t = 0; t < threads; ++t) {
        impl_->threads.emplace_back([io = impl_->io.get()] {
            try {
                io->run();
            } catch (const std::exception& e) {
                LOG().error("Server thread failed: {}", e.what());
            }
        });
    }
    LOG().info("Practice server started: gateway {}, resources {}, game {} (seed {}, {} threads)", GatewayUrl(), ResourceUrl(),
               GameUrl(), o.seed, threads);
    if (!o.advertiseGameAddress.empty()) LOG().info("Rounds are sent to {}", o.advertiseGameAddress);
}

// Must be called from outside the pool, since a thread cannot join itself. Clearing running first
// makes a second call return at once.
void PracticeServer::Stop() {
    if (!impl_ || !impl_->running) return;
    impl_->running = false;
    // Shared with the posted handler, so the promise still exists if the wait below times out and
    // the handler runs later.
    auto closed = std::make_shared<std::promise<void>>();
    auto done = closed->get_future();
    boost::asio::post(*impl_->io, [gw = impl_->gatewayServer.get(), rs = impl_->resourceServer.get(),
                                   gs = impl_->gameServer.get(), ms = impl_->metricsServer.get(), closed] {
        if (ms) ms->Stop();
        gw->Stop();
        rs->Stop();
        gs->Stop();
        closed->set_value();
    });
    // Sessions finish their closing handlers; give them a moment, then stop the loop for good.
    if (done.wait_for(std::chrono::seconds(3)) == std::future_status::ready) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // The loop reports stopped once run() has no work left, which means the sessions are done.
        // With the three seconds above, this waits about five seconds at most before the loop is
        // stopped by force.
        while (!impl_->io->stopped() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    impl_->io->stop();
    for (auto& t : impl_->threads)
        if (t.joinable()) t.join();
    impl_->threads.clear();
    // Handlers still queued hold sessions; destroy them while the servers they use still exist.
    impl_->io->restart();
    // Needs the restart above, as poll() on a stopped loop returns at once. It runs what is ready
    // on this thread, now that the pool is joined, and does not wait for more.
    impl_->io->poll();
    // Servers go before the loop they were built on, and the loop before the routes, because
    // destroying it drops the handlers that are left. Accounts and signer follow the routes that
    // were given them.
    impl_->metricsServer.reset();
    impl_->gatewayServer.reset();
    impl_->resourceServer.reset();
    impl_->gameServer.reset();
    impl_->io.reset();
    impl_->gateway.reset();
    impl_->gatewayLimiter.reset();
    impl_->accountRoutes.reset();
    impl_->identity.reset();
    impl_->accounts.reset();
    impl_->signer.reset();
    impl_->resources.reset();
    LOG().info("Practice server stopped");
}

bool PracticeServer::IsRunning() const { return impl_->running; }

// hardware_concurrency may return 0 when the count is unknown, which the clamp raises to 2; 6
// gives 6 and 16 gives 8.
int PracticeServer::DefaultTickThreads() {
    // Two at least, so that a slow arena never holds the gateway; eight cover thousands of players.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 8);
}

std::string PracticeServer::GatewayUrl() const {
    return std::string(impl_->tls ? "https://" : "http://") + HostForUrl(impl_->options.bindAddress) + ":" +
           std::to_string(GatewayPort());
}
std::string PracticeServer::ResourceUrl() const { return impl_->ResourceBaseUrl(); }
std::string PracticeServer::GameUrl() const { return GameUrl("ARENA"); }
std::string PracticeServer::GameUrl(const std::string& mode) const {
    // GameUrlFor would use a null server here, so before Start and after Stop the answer is empty.
    // The advertised address plays no part in this URL.
    if (!impl_->gameServer) return "";
    return impl_->GameUrlFor(mode, impl_->options.bindAddress);
}
int PracticeServer::GatewayPort() const { return impl_->gatewayServer ? impl_->gatewayServer->Port() : 0; }
int PracticeServer::ResourcePort() const { return impl_->resourceServer ? impl_->resourceServer->Port() : 0; }
int PracticeServer::MetricsPort() const { return impl_->metricsServer ? impl_->metricsServer->Port() : 0; }
std::string PracticeServer::MetricsUrl() const {
    if (!impl_->metricsServer) return "";
    return "http://" + HostForUrl(impl_->options.metricsBindAddress) + ":" + std::to_string(MetricsPort()) + "/metrics";
}
int PracticeServer::GamePort() const { return impl_->gameServer ? impl_->gameServer->Port() : 0; }
const PracticeServerOptions& PracticeServer::Options() const { return impl_->options; }

// All zeros without a game server, so the figures are gone after Stop. The counters are read one
// after another while ticks go on, so they need not belong to the same instant.
PracticeServerStats PracticeServer::Stats() const {
    PracticeServerStats s;
    if (!impl_->gameServer) return s;
    const auto& g = impl_->gameServer->GetStats();
    s.connectionsAccepted = g.accepted;
    s.connectionsActive = g.active;
    s.connectionsRejected = g.rejected;
    s.ticks = g.ticks;
    s.lateTicks = g.lateTicks;
    s.maxTickLateUs = g.maxLateUs;
    s.steeringMessages = g.steering;
    s.steeringThrottled = g.steeringThrottled;
    return s;
}

}  // namespace zq::server
