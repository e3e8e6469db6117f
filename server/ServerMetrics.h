#pragma once
// What the server counts for an operator, in the Prometheus text format: HTTP requests by route
// and status, gateway refusals by code, purchases, and whatever gauges the owner adds when
// the page is rendered. Thread-safe.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zq::server {

class ServerMetrics {
public:
    // One sample line: name{labels} value.
    struct Sample {
        std::string labels;  // `key="value",...` without braces; empty for none
        double value = 0;
    };
    struct Family {
        std::string name, help, type;  // type: counter, gauge or histogram
        std::vector<Sample> samples;   // a histogram's samples carry their own name suffix in `labels`
    };

    // `server` names the port ("gateway", "resources"), `route` a known path or "other".
    void CountRequest(const std::string& server, const std::string& route, int status);
    void CountRefusal(int code);
    void CountPurchase();

    // The gateway's route names: its fixed paths as they are, anything else "other", so that a
    // scanner cannot grow the page.
    static std::string GatewayRoute(const std::string& path);
    static std::string ResourceRoute(const std::string& path);
    // The JSON envelope's code of a gateway answer, 0 when there is none.
    static int EnvelopeCode(const std::string& body);

    // The page: the counters here and then `more`.
    std::string Render(const std::vector<Family>& more) const;
    static std::string Escape(const std::string& labelValue);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::uint64_t> requests_;  // by label text
    std::map<int, std::uint64_t> refusals_;
    std::uint64_t purchases_ = 0;
};

}  // namespace zq::server
