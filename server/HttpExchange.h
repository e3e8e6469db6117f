#pragma once
// A parsed HTTP request and the response to it, free of any networking library.

#include <map>
#include <string>

namespace zq::server {

struct HttpExchange {
    struct Request {
        std::string method;
        std::string target;       // path and query as received
        std::string localAddress; // address the connection arrived on (for building URLs)
        std::string remoteAddress;                   // the peer's address
        std::map<std::string, std::string> headers;  // lower-case names
        std::string body;         // bounded by the server

        std::string Path() const;
        // Value of a query parameter, form-URL-decoded; empty when absent.
        std::string Query(const std::string& name) const;
        bool HasQuery(const std::string& name) const;
        // Value of a field of an application/x-www-form-urlencoded body; empty when absent.
        std::string Form(const std::string& name) const;
        bool HasForm(const std::string& name) const;
        // The header value, empty when absent; `name` in lower case.
        std::string Header(const std::string& name) const;
    };
    struct Response {
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
        bool headOnly = false;  // HEAD: send the length, not the body
        std::map<std::string, std::string> headers;  // extra headers (Location, Cache-Control)
    };

    static std::string UrlDecode(const std::string& s);
    // The unit limits count by: an IPv4 address, or the /64 of an IPv6 one (one host gets
    // a whole /64); IPv4-mapped addresses count as IPv4.
    static std::string AddressKey(const std::string& address);
};

}  // namespace zq::server
