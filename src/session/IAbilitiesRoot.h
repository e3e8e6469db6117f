#pragma once
// Seam to the ability icons of the own worm (AbilitiesRoot), synced after each own move.
#include "session/AbilitiesDict.h"

namespace zq {

class IAbilitiesRoot {
public:
    virtual ~IAbilitiesRoot() = default;
    virtual void UpdateFrom(const AbilitiesDict& abilities) = 0;
};

}  // namespace zq
