#pragma once
// A small HTTP/1.1 server on asio: each request goes to one handler function. Every connection
// runs on a strand of its own, so the handler may be called on several threads at once.

#include "server/HttpExchange.h"

#include <functional>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace zq::server {

class HttpServer {
public:
    using Handler = std::function<HttpExchange::Response(const HttpExchange::Request&)>;

    // Binds at once (throws std::runtime_error when it cannot); accepting starts with Start().
    // With `tls` every connection speaks HTTPS.
    HttpServer(boost::asio::io_context& io, const std::string& bindAddress, int port, std::string name, Handler handler,
               std::shared_ptr<boost::asio::ssl::context> tls = nullptr);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int Port() const;
    void Start();
    // Stops accepting and closes open connections (on their strands); any thread.
    void Stop();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace zq::server
