#pragma once
// The certificate and key a server answers TLS with, read once at start-up.

#include <memory>
#include <string>

namespace boost::asio::ssl {
class context;
}

namespace zq::server {

class ServerTls {
public:
    // PEM files; throws std::runtime_error naming the file that cannot be used.
    static std::shared_ptr<boost::asio::ssl::context> Load(const std::string& certificateFile, const std::string& keyFile);
};

}  // namespace zq::server
