/*
 * Reads the stored count once, at construction, and runs the start callback inside the call
 * itself, before returning; an empty callback is skipped.
 */
#include "services/PreRoundAdsManager.h"

#include <string>

#include "shell/Logger.h"
#include "shell/ZQPrefsStorage.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("PreRoundAdsManager");
}

PreRoundAdsManager::PreRoundAdsManager() : prerollShowCount_(ZQPrefsStorage::PREROLL_SHOW_COUNT.Get()) {
    LOG.Debug("init1 pSC: " + std::to_string(prerollShowCount_));
}

void PreRoundAdsManager::OnStartGameRequested(const std::function<void()>& then) {
    if (then) then();
}

}  // namespace zq
