#pragma once
// A per-round schedule: the first rounds follow `firstRound`, after that `loopRound` repeats.
#include <string>
#include <vector>

namespace zq {

template <class T>
struct RoundRobin {
    std::string name;  // also the ad placement name
    std::vector<T> firstRound;
    std::vector<T> loopRound;

    // Rounds finished before this one -> the entry for this one. `order` must not be negative.
    T Get(int order) const {
        const auto index = static_cast<std::size_t>(order);
        if (index < firstRound.size()) return firstRound[index];
        return loopRound[(index - firstRound.size()) % loopRound.size()];
    }
};

}  // namespace zq
