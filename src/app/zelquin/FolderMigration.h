#pragma once
// Earlier versions kept everything in the data folder. The texture cache now lives in the cache
// folder and the reports and analytics in the state folder; the first start after an update
// moves them there, once, and says so in the log.
#include <vector>

#include "runtime/Paths.h"

namespace zq {

class FolderMigration {
public:
    // What moves for these folders; nothing when one folder holds everything (--data-dir).
    static std::vector<Paths::Move> Moves(const Paths& paths);
    // Makes the moves and logs one line for each.
    static void Run(const Paths& paths);
};

}  // namespace zq
