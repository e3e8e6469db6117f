#pragma once
// Seam to the floating texts (FloatingStringRoot): score gains and kill compliments.
namespace zq {

class IFloatingStringRoot {
public:
    virtual ~IFloatingStringRoot() = default;
    // The own worm's score rose by `change`.
    virtual void WeightChanged(float change) = 0;
    // The own worm killed a worm within half the view radius.
    virtual void WormKilled(bool isHeadshot) = 0;
};

}  // namespace zq
