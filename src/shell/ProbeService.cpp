/*
 * Adds up durations per probe name in one static map, which Record fills, GetStatsList copies and
 * Reset empties. A ProbeImpl records its own lifetime on destruction, whereas the shared probe
 * from Begin records nothing.
 */
#include "shell/ProbeService.h"

#include <chrono>
#include <sstream>

namespace zq {

std::map<std::string, ProbeService::Stats>& ProbeService::statsMap() {
    static std::map<std::string, Stats> map;
    return map;
}

std::string ProbeService::Stats::ToString() const {
    std::ostringstream out;
    out << name << ": avg. " << GetAvgDurationMs() << " ms (" << count << " records)";
    return out.str();
}

namespace {
// The steady clock never runs backwards, so a change of the system time cannot produce a negative
// duration.
double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

ProbeService::ProbeImpl::ProbeImpl(std::string name) : name_(std::move(name)), beginMs_(NowMs()) {}

ProbeService::ProbeImpl::~ProbeImpl() { Record(name_, NowMs() - beginMs_); }

std::shared_ptr<ProbeService::Probe> ProbeService::Begin(const std::string& /*name*/) {
    static const std::shared_ptr<Probe> INERT = std::make_shared<Probe>();
    return INERT;
}

void ProbeService::Record(const std::string& name, double durationMs) {
    // The first record of a name creates a zeroed entry. Records of 10 and 20 ms leave count 2 and
    // sumMs 30, an average of 15.
    auto [it, inserted] = statsMap().try_emplace(name);
    if (inserted) it->second.name = name;
    ++it->second.count;
    it->second.sumMs += durationMs;
}

std::vector<ProbeService::Stats> ProbeService::GetStatsList() {
    std::vector<Stats> list;
    list.reserve(statsMap().size());
    for (const auto& [name, stats] : statsMap()) list.push_back(stats);
    return list;
}

void ProbeService::Reset() { statsMap().clear(); }

}  // namespace zq
