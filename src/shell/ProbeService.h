#pragma once
// Timing statistics by probe name, used from the main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zq {

class ProbeService {
public:
    struct Stats {
        std::string name;
        std::int64_t count = 0;
        double sumMs = 0.0;

        double GetAvgDurationMs() const { return sumMs / static_cast<double>(count); }
        // "name: avg. X ms (N records)"
        std::string ToString() const;
    };

    // What Begin hands out; disposing (destroying) it ends the measurement.
    class Probe {
    public:
        virtual ~Probe() = default;
    };

    // Measures from construction to destruction and records the elapsed milliseconds.
    class ProbeImpl final : public Probe {
    public:
        explicit ProbeImpl(std::string name);
        ~ProbeImpl() override;
        ProbeImpl(const ProbeImpl&) = delete;
        ProbeImpl& operator=(const ProbeImpl&) = delete;

    private:
        std::string name_;
        double beginMs_;
    };

    // This client does not measure: every call returns the same inert probe.
    static std::shared_ptr<Probe> Begin(const std::string& name);
    static void Record(const std::string& name, double durationMs);
    static std::vector<Stats> GetStatsList();
    static void Reset();

private:
    static std::map<std::string, Stats>& statsMap();
};

}  // namespace zq
