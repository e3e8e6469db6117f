#pragma once
// Shows nothing.
#include "session/IScoreTable.h"

namespace zq {

class NullScoreTable : public IScoreTable {
public:
    void UpdateFromModel(const ScoreTableModel&) override {}
};

}  // namespace zq
