#pragma once
// The resource server's files, indexed once at start: a request can only ever name a file that
// was found under the root, so no path can reach outside it.

#include "server/HttpExchange.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zq::server {

class ResourceStore {
public:
    // Loads every regular file under `root` (symbolic links are not followed). A missing root
    // gives an empty store.
    explicit ResourceStore(const std::filesystem::path& root);

    HttpExchange::Response Handle(const HttpExchange::Request& request) const;
    std::size_t FileCount() const { return files.size(); }
    static std::string ContentTypeFor(const std::string& path);

private:
    struct File {
        std::string contentType;
        std::string bytes;
    };
    std::map<std::string, File> files;  // URL path ("/dynamic/assets/registry.json") to contents
};

}  // namespace zq::server
