#include "server/HttpServer.h"

#include "server/Listener.h"
#include "server/ServerLog.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <chrono>
#include <mutex>
#include <unordered_map>

namespace zq::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
constexpr std::size_t MAX_HEADER_BYTES = 8 * 1024;
constexpr std::size_t MAX_BODY_BYTES = 64 * 1024;
constexpr auto IDLE_TIMEOUT = std::chrono::seconds(30);
}  // namespace

struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
    class SessionBase;
    template <class Stream>
    class Session;

    Listener listener;
    std::string name;
    Handler handler;
    std::shared_ptr<asio::ssl::context> tls;
    spdlog::logger& log;
    std::mutex sessionsMutex;  // sessions start and finish on their own strands
    std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;

    Impl(asio::io_context& ctx, const std::string& bindAddress, int port, std::string n, Handler h,
         std::shared_ptr<asio::ssl::context> t)
        : listener(ctx, bindAddress, port, n, true),
          name(std::move(n)),
          handler(std::move(h)),
          tls(std::move(t)),
          log(ServerLog::Get("HttpServer")) {}

    void OnAccepted(tcp::socket socket);
};

class HttpServer::Impl::SessionBase {
public:
    virtual ~SessionBase() = default;
    // Closes the connection on its strand; any thread.
    virtual void Shut() = 0;
};

// Over a plain TCP stream or over TLS on it.
template <class Stream>
class HttpServer::Impl::Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
    static constexpr bool IS_TLS = !std::is_same_v<Stream, beast::tcp_stream>;

public:
    template <class... Args>
    Session(std::shared_ptr<Impl> owner, Args&&... args) : stream_(std::forward<Args>(args)...), server_(std::move(owner)) {}

    // On the connection's strand from its first step.
    void Start() {
        asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] { self->Run(); });
    }
    void Shut() override {
        asio::post(stream_.get_executor(), [self = this->shared_from_this()] { self->Close(); });
    }

private:
    void Run() {
        if constexpr (IS_TLS) {
            beast::get_lowest_layer(stream_).expires_after(IDLE_TIMEOUT);
            stream_.async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
                if (ec) return self->Finish();
                self->Read();
            });
        } else {
            Read();
        }
    }

    void Close() {
        beast::error_code ec;
        Socket().shutdown(tcp::socket::shutdown_both, ec);
        Socket().close(ec);
    }

    tcp::socket& Socket() { return beast::get_lowest_layer(stream_).socket(); }

    void Read() {
        parser_.emplace();
        parser_->header_limit(MAX_HEADER_BYTES);
        parser_->body_limit(MAX_BODY_BYTES);
        beast::get_lowest_layer(stream_).expires_after(IDLE_TIMEOUT);
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec) {
            if (ec != http::error::end_of_stream && ec != asio::error::operation_aborted && ec != beast::error::timeout &&
                ec != asio::error::connection_reset) {
                server_->log.warn("{}: bad request, closing: {}", server_->name, ec.message());
                if (ec == http::error::header_limit || ec == http::error::body_limit) {
                    Reply(Error(http::status::payload_too_large), false);
                    return;
                }
            }
            return Finish();
        }
        const auto& req = parser_->get();
        HttpExchange::Request r;
        r.method = std::string(req.method_string());
        r.target = std::string(req.target());
        beast::error_code addrEc;
        auto local = Socket().local_endpoint(addrEc);
        if (!addrEc) r.localAddress = local.address().to_string();
        auto remote = Socket().remote_endpoint(addrEc);
        if (!addrEc) r.remoteAddress = remote.address().to_string();
        for (const auto& field : req) {
            std::string key(field.name_string());
            for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            r.headers[key] = std::string(field.value());
        }
        r.body = req.body();
        HttpExchange::Response out;
        try {
            out = server_->handler(r);
        } catch (const std::exception& e) {
            server_->log.error("{}: handler failed: {}", server_->name, e.what());
            out.status = 500;
            out.contentType = "text/plain; charset=utf-8";
            out.body = "internal error\n";
        }
        auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(out.status), req.version());
        res->set(http::field::server, "zelquin-practice");
        res->set(http::field::content_type, out.contentType);
        for (const auto& [name, value] : out.headers) res->set(name, value);
        res->keep_alive(req.keep_alive());
        if (out.headOnly) {
            res->content_length(out.body.size());
        } else {
            res->body() = std::move(out.body);
            res->prepare_payload();
        }
        Reply(std::move(res), req.keep_alive(), out.headOnly);
    }

    static std::shared_ptr<http::response<http::string_body>> Error(http::status status) {
        auto res = std::make_shared<http::response<http::string_body>>(status, 11);
        res->set(http::field::content_type, "text/plain; charset=utf-8");
        res->body() = std::string(http::obsolete_reason(status)) + "\n";
        res->keep_alive(false);
        res->prepare_payload();
        return res;
    }

    void Reply(std::shared_ptr<http::response<http::string_body>> res, bool keepAlive, bool headOnly = false) {
        beast::get_lowest_layer(stream_).expires_after(IDLE_TIMEOUT);
        auto onWritten = [self = this->shared_from_this(), res, keepAlive](beast::error_code ec, std::size_t) {
            if (ec || !keepAlive) {
                beast::error_code ignored;
                self->Socket().shutdown(tcp::socket::shutdown_send, ignored);
                return self->Finish();
            }
            self->Read();
        };
        if (headOnly) {
            serializer_.emplace(*res);
            http::async_write_header(stream_, *serializer_, std::move(onWritten));
        } else {
            http::async_write(stream_, *res, std::move(onWritten));
        }
    }

    void Finish() {
        Close();
        std::lock_guard lock(server_->sessionsMutex);
        server_->sessions.erase(this);
    }

    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response_serializer<http::string_body>> serializer_;
    std::shared_ptr<Impl> server_;
};

void HttpServer::Impl::OnAccepted(tcp::socket socket) {
    auto start = [this](auto session) {
        {
            std::lock_guard lock(sessionsMutex);
            sessions[session.get()] = session;
        }
        session->Start();
    };
    if (tls) {
        start(std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(shared_from_this(), std::move(socket), *tls));
    } else {
        start(std::make_shared<Session<beast::tcp_stream>>(shared_from_this(), std::move(socket)));
    }
}

HttpServer::HttpServer(asio::io_context& io, const std::string& bindAddress, int port, std::string name, Handler handler,
                       std::shared_ptr<asio::ssl::context> tls)
    : impl_(std::make_shared<Impl>(io, bindAddress, port, std::move(name), std::move(handler), std::move(tls))) {}

HttpServer::~HttpServer() = default;

int HttpServer::Port() const { return impl_->listener.Port(); }

void HttpServer::Start() {
    // The weak reference keeps the accept callback from extending the Impl's life; once that is
    // gone, a late socket is simply dropped.
    impl_->listener.Start([weak = std::weak_ptr<Impl>(impl_)](tcp::socket socket) {
        if (auto self = weak.lock()) self->OnAccepted(std::move(socket));
    });
}

void HttpServer::Stop() {
    impl_->listener.Stop();
    std::unordered_map<Impl::SessionBase*, std::weak_ptr<Impl::SessionBase>> sessions;
    {
        std::lock_guard lock(impl_->sessionsMutex);
        sessions = impl_->sessions;
    }
    for (auto& [raw, weak] : sessions)
        if (auto s = weak.lock()) s->Shut();
}

}  // namespace zq::server
