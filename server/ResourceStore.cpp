/*
 * Reads a directory tree into memory once and answers GET and HEAD from that copy. The constructor
 * stores each file's bytes and content type under its URL path, and Handle does nothing but look
 * that path up. Files added or changed on disk later are not seen.
 */
#include "server/ResourceStore.h"

#include "server/ServerLog.h"

#include <fstream>
#include <sstream>

namespace zq::server {

namespace fs = std::filesystem;

namespace {
spdlog::logger& LOG() { return ServerLog::Get("ResourceStore"); }
}

ResourceStore::ResourceStore(const fs::path& root) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        LOG().warn("Resource root {} does not exist; every request will get 404", root.string());
        return;
    }
    // The error_code forms keep the walk from throwing. An error in increment ends the loop, and
    // the files gathered so far are still served.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        fs::path rel = fs::relative(it->path(), root, ec);
        if (ec) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Leaves out a file that could not be opened. An empty file is kept: it sets the fail bit
        // on `bytes`, not on `in`.
        if (!in) continue;
        std::string url = "/" + rel.generic_string();
        files[url] = File{ContentTypeFor(url), bytes.str()};
    }
    LOG().info("Serving {} files from {}", files.size(), root.string());
}

std::string ResourceStore::ContentTypeFor(const std::string& path) {
    // Takes the last dot of the whole path, and case counts: "/a.b/c" gives "b/c" and "/x.PNG"
    // gives "PNG", both octet-stream.
    auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (ext == "json") return "application/json";
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "txt" || ext == "props") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

HttpExchange::Response ResourceStore::Handle(const HttpExchange::Request& request) const {
    HttpExchange::Response res;
    if (request.method != "GET" && request.method != "HEAD") {
        res.status = 405;
        res.contentType = "text/plain; charset=utf-8";
        res.body = "method not allowed\n";
        return res;
    }
    auto it = files.find(request.Path());
    if (it == files.end()) {
        res.status = 404;
        res.contentType = "text/plain; charset=utf-8";
        res.body = "not found\n";
        return res;
    }
    res.contentType = it->second.contentType;
    res.body = it->second.bytes;
    // HEAD gets the same type and body as GET; only this flag tells them apart.
    res.headOnly = request.method == "HEAD";
    return res;
}

}  // namespace zq::server
