#pragma once
// The game's sorting layers, back to front. The runtime draws layers as plain numbers, lowest
// first; these are the names the game gives them: the arena background, then food, then other
// worms, then the player's own worm.
#include <array>
#include <string_view>

namespace zq {

class SortingLayers {
public:
    static constexpr std::array<std::string_view, 6> NAMES = {"Background", "Default", "Food", "Worms", "ThisWorm", "Foreground"};
    static constexpr int BACKGROUND = 0;
    static constexpr int DEFAULT = 1;
    static constexpr int FOOD = 2;
    static constexpr int WORMS = 3;
    static constexpr int THIS_WORM = 4;
    static constexpr int FOREGROUND = 5;

    // The layer's position, back to front; -1 for a name that is not a layer.
    static constexpr int IdOf(std::string_view name) {
        for (std::size_t i = 0; i < NAMES.size(); ++i) {
            if (NAMES[i] == name) return static_cast<int>(i);
        }
        return -1;
    }
};

static_assert(SortingLayers::IdOf("Worms") == SortingLayers::WORMS);
static_assert(SortingLayers::IdOf("ThisWorm") == SortingLayers::THIS_WORM);

}  // namespace zq
