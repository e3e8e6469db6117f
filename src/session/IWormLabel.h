#pragma once
// Seam to a worm's name label (WormLabel) in the game view; destroying the object removes it.
namespace zq {

class IWormLabel {
public:
    virtual ~IWormLabel() = default;
    virtual void SetOpacity(float opacity) = 0;
};

}  // namespace zq
