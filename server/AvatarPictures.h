#pragma once
// Player pictures of the practice accounts, drawn on request: the same id always gives the same
// picture (a worm face whose colours, eyes and headgear follow from a hash of the id), so user
// data can point at them without anything being stored.

#include "server/HttpExchange.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zq::server {

class AvatarPictures {
public:
    static constexpr const char* PATH_PREFIX = "/avatars/";
    static constexpr int SIZE = 128;

    // The resource-server path of the picture for `userId` ("/avatars/<hex>.png").
    static std::string PathFor(const std::string& userId);
    // PNG bytes of the picture for `key` (any text).
    static std::vector<std::uint8_t> Png(const std::string& key, int size = SIZE);

    static bool Matches(const std::string& path);
    // GET/HEAD "/avatars/<name>.png": the picture for <name>; anything else under the prefix 404.
    static HttpExchange::Response Handle(const HttpExchange::Request& request);
};

}  // namespace zq::server
