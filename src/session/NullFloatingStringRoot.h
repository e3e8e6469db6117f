/*
 * Accepts weight changes and kill notices and drops them, keeping no state.
 */
#pragma once
// Shows nothing.
#include "session/IFloatingStringRoot.h"

namespace zq {

class NullFloatingStringRoot : public IFloatingStringRoot {
public:
    void WeightChanged(float) override {}
    void WormKilled(bool) override {}
};

}  // namespace zq
