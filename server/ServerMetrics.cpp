/*
 * Tallies requests, refusals and purchases under one mutex and prints them as Prometheus text. The
 * static route functions fold request paths into a small set of names that suit CountRequest's
 * `route` label. Render copies the counters into families under the lock, then formats them and
 * the caller's extra families after releasing it.
 */
#include "server/ServerMetrics.h"

#include "server/AvatarPictures.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zq::server {

void ServerMetrics::CountRequest(const std::string& server, const std::string& route, int status) {
    // The finished label text is the map key, so each combination of port, route and status is one
    // sample, and Render can print the key as it stands.
    const std::string labels =
        "server=\"" + Escape(server) + "\",route=\"" + Escape(route) + "\",status=\"" + std::to_string(status) + "\"";
    std::lock_guard lock(mutex_);
    ++requests_[labels];
}

void ServerMetrics::CountRefusal(int code) {
    std::lock_guard lock(mutex_);
    ++refusals_[code];
}

void ServerMetrics::CountPurchase() {
    std::lock_guard lock(mutex_);
    ++purchases_;
}

std::string ServerMetrics::GatewayRoute(const std::string& path) {
    static const char* const KNOWN[] = {"/pub/healthCheck/ping",
                                        "/pub/guest/action/startGame",
                                        "/pub/leaders",
                                        "/pub/auth/exchange",
                                        "/pub/auth/refresh",
                                        "/pub/auth/logout",
                                        "/pub/user/action/getUserData",
                                        "/pub/user/action/buyProperty",
                                        "/pub/user/action/deleteAccount",
                                        "/pub/user/action/changeConsent",
                                        "/pub/user/action/startGame",
                                        "/dev/oauth/google/authorize",
                                        "/dev/oauth/google/token",
                                        "/dev/oauth/facebook/authorize",
                                        "/dev/oauth/facebook/token"};
    // Only an exact match counts: a path with a trailing slash or a query string becomes "other".
    for (const char* k : KNOWN)
        if (path == k) return path;
    return "other";
}

std::string ServerMetrics::ResourceRoute(const std::string& path) {
    if (path == "/dynamic/assets/revision.json" || path == "/dynamic/assets/registry.json") return path;
    if (path.rfind("/dynamic/assets/textures/", 0) == 0) return "/dynamic/assets/textures/";
    if (AvatarPictures::Matches(path)) return AvatarPictures::PATH_PREFIX;
    return "other";
}

int ServerMetrics::EnvelopeCode(const std::string& body) {
    // A text search, not a JSON parse: the first match anywhere in the body wins, and the digits
    // must follow the colon directly. The 7 skips the searched text itself, so {"code":1200} gives
    // 1200; without digits there, code stays 0.
    const auto at = body.find("\"code\":");
    if (at == std::string::npos) return 0;
    int code = 0;
    const char* begin = body.data() + at + 7;
    std::from_chars(begin, body.data() + body.size(), code);
    return code;
}

std::string ServerMetrics::Escape(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '\\' || c == '"') out.push_back('\\');
        // A raw newline would end the sample line early, so it is written as a backslash and an n.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out.push_back(c);
    }
    return out;
}

namespace {
std::string Number(double v) {
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    // Whole numbers below 1e15 keep all their digits: 12345678901 prints in full, where nine
    // significant digits would give 1.23456789e+10.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

void Write(std::string& out, const ServerMetrics::Family& f) {
    out += "# HELP " + f.name + " " + f.help + "\n# TYPE " + f.name + " " + f.type + "\n";
    for (const auto& s : f.samples) {
        if (f.type == "histogram") {
            // labels: "_bucket{le=...}" or "_sum" / "_count"
            out += f.name + s.labels + " " + Number(s.value) + "\n";
        } else {
            out += f.name + (s.labels.empty() ? "" : "{" + s.labels + "}") + " " + Number(s.value) + "\n";
        }
    }
}
}  // namespace

std::string ServerMetrics::Render(const std::vector<Family>& more) const {
    Family requests{"zelquin_http_requests_total", "HTTP requests answered, by port, route and status", "counter", {}};
    Family refusals{"zelquin_gateway_refusals_total", "Gateway answers with a code other than 1200, by code", "counter", {}};
    Family purchases{"zelquin_purchases_total", "Items bought with coins", "counter", {}};
    {
        std::lock_guard lock(mutex_);
        for (const auto& [labels, n] : requests_) requests.samples.push_back({labels, static_cast<double>(n)});
        for (const auto& [code, n] : refusals_)
            refusals.samples.push_back({"code=\"" + std::to_string(code) + "\"", static_cast<double>(n)});
        // This counter has a sample even at zero, while an empty map above leaves its family with
        // only the HELP and TYPE lines.
        purchases.samples.push_back({"", static_cast<double>(purchases_)});
    }
    std::string out;
    for (const Family* f : {&requests, &refusals, &purchases}) Write(out, *f);
    for (const auto& f : more) Write(out, f);
    return out;
}

}  // namespace zq::server
