#pragma once
// Shows nothing.
#include "session/IAbilitiesRoot.h"

namespace zq {

class NullAbilitiesRoot : public IAbilitiesRoot {
public:
    void UpdateFrom(const AbilitiesDict&) override {}
};

}  // namespace zq
