/*
 * Lists which cache and state entries leave the data folder, lets Paths move them, and logs each
 * result.
 */
#include "app/zelquin/FolderMigration.h"

#include "assets/AssetsDataLoader.h"
#include "assets/AssetsManager.h"
#include "services/CrashReportsManager.h"
#include "services/JsonLinesAnalytics.h"
#include "shell/Logger.h"

namespace zq {

namespace {
const Logger& LOG = Logger::GetLogger("FolderMigration");
}

std::vector<Paths::Move> FolderMigration::Moves(const Paths& paths) {
    // With one folder for everything there is no other place to move to, so the list is empty.
    if (paths.IsSingleFolder()) return {};
    const auto& old = paths.DataDir();
    return {
        {old / AssetsManager::PERSISTENT_ASSETS_DIR_NAME, paths.CacheDir() / AssetsManager::PERSISTENT_ASSETS_DIR_NAME},
        {old / AssetsDataLoader::CACHED_REGISTRY_FILE_NAME, paths.CacheDir() / AssetsDataLoader::CACHED_REGISTRY_FILE_NAME},
        {old / CrashReportsManager::REPORTS_DIR, paths.StateDir() / CrashReportsManager::REPORTS_DIR},
        {old / JsonLinesAnalytics::FILE_NAME, paths.StateDir() / JsonLinesAnalytics::FILE_NAME},
    };
}

void FolderMigration::Run(const Paths& paths) {
    for (const auto& moved : Paths::MoveOnce(Moves(paths))) {
        // A move that was not completed is logged as a warning, and the loop carries on with the
        // others.
        if (moved.complete) LOG.Info(moved.line);
        else LOG.Warn(moved.line);
    }
}

}  // namespace zq
