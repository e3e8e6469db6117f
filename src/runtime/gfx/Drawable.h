#pragma once
// Something the world pass draws: a sorting layer (a number) and order, an enabled flag, and a Draw that
// issues geometry through the frame. Registers with its draw list for its whole life.
#include <cstdint>

#include "runtime/gfx/WorldDrawList.h"

namespace zq {

class Drawable {
public:
    // `list` may be null: the drawable then exists but is never drawn.
    explicit Drawable(WorldDrawList* list);
    virtual ~Drawable();
    Drawable(const Drawable&) = delete;
    Drawable& operator=(const Drawable&) = delete;

    void SetSorting(int layer, int order);
    int SortingLayer() const { return layer_; }
    int SortingOrder() const { return order_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool Enabled() const { return enabled_; }

    virtual void Draw(WorldDrawList::Frame& frame) = 0;

private:
    friend class WorldDrawList;
    WorldDrawList* list_;
    int layer_ = 0;  // layers are numbers drawn lowest first; the game names them
    int order_ = 0;
    std::uint64_t sequence_ = 0;  // registration order breaks ties
    bool enabled_ = true;
};

}  // namespace zq
