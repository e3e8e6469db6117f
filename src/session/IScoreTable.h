#pragma once
// Seam to the game view's scoreboard (ScoreTable), fed one snapshot per scoreboard message.
#include "session/ScoreTableModel.h"

namespace zq {

class IScoreTable {
public:
    virtual ~IScoreTable() = default;
    virtual void UpdateFromModel(const ScoreTableModel& model) = 0;
};

}  // namespace zq
