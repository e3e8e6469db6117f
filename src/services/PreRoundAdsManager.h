#pragma once
// The hook every round start passes through. It runs the start at once; the pre-round counter
// is only read and logged.
#include <cstdint>
#include <functional>

namespace zq {

class PreRoundAdsManager {
public:
    static constexpr int PREROLL_SHOW_EVERY = 4;

    PreRoundAdsManager();
    void OnStartGameRequested(const std::function<void()>& then);
    std::int32_t PrerollShowCount() const { return prerollShowCount_; }

private:
    std::int32_t prerollShowCount_ = 0;
};

}  // namespace zq
