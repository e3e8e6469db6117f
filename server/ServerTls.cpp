/*
 * Builds a server-side TLS context from a certificate chain and its private key, turning a failed
 * load of either into an exception with the file name and reason.
 */
#include "server/ServerTls.h"

#include <boost/asio/ssl/context.hpp>

#include <stdexcept>

namespace zq::server {

std::shared_ptr<boost::asio::ssl::context> ServerTls::Load(const std::string& certificateFile, const std::string& keyFile) {
    namespace ssl = boost::asio::ssl;
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    // TLS 1.2 and later only.
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    boost::system::error_code ec;
    // The chain file must hold the server's own certificate first, followed by any intermediate
    // ones, as OpenSSL takes the first as the server's.
    context->use_certificate_chain_file(certificateFile, ec);
    if (ec) throw std::runtime_error("cannot use the TLS certificate " + certificateFile + ": " + ec.message());
    context->use_private_key_file(keyFile, ssl::context::pem, ec);
    if (ec) throw std::runtime_error("cannot use the TLS key " + keyFile + ": " + ec.message());
    return context;
}

}  // namespace zq::server
