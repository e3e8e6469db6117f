#pragma once
// Where a round of a game mode is played: the gateway asks before it hands out a game address.
// One process places into its own arenas; a larger setup may place across machines.

#include <string>

namespace zq::server {

class ArenaPlacement {
public:
    virtual ~ArenaPlacement() = default;
    // The path, on the game port, of an arena of `mode` ("ARENA" or "TEAM2") with room for one
    // more player, opened when every one is full. The place is held for a while for the player.
    virtual std::string Place(const std::string& mode) = 0;
};

}  // namespace zq::server
