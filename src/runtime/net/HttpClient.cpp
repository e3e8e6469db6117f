/*
 * Runs HTTP transfers on one shared libcurl multi handle. Send validates the input, prepares the
 * sink and registers the transfer; Poll moves the transfers along, OnWrite stores the arriving
 * bytes, and Complete turns the outcome into a result, an error text and the sink's output. The
 * engine holds raw pointers to requests and requests hold weak pointers to the engine, so either
 * side may go first and the one left behind stays consistent. Nothing here locks the shared state,
 * so a client, its copies and its requests belong on one thread.
 */
#include "runtime/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <unistd.h>

#include "runtime/gfx/Texture.h"

namespace zq {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Also catches a NUL, which would cut the text short once it is passed on as a C string.
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos || s.find('\0') != std::string_view::npos; }

}  // namespace

const char* HttpClient::ResultName(Result r) {
    switch (r) {
        case Result::InProgress: return "InProgress";
        case Result::Success: return "Success";
        case Result::ConnectionError: return "ConnectionError";
        case Result::ProtocolError: return "ProtocolError";
        case Result::DataProcessingError: return "DataProcessingError";
    }
    return "Unknown";
}

struct HttpClient::Request::Impl {
    // Stays empty until the transfer is registered, so a request that failed in Send never touches
    // the engine.
    std::weak_ptr<HttpClient::Engine> engine;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // libcurl reads the upload from this buffer without copying it, so it must stay unchanged
    // while the transfer runs.
    std::string upload;
    Sink sink = Sink::MEMORY;
    std::size_t memoryLimit = 0;
    std::uint64_t bodyLimit = 0;
    std::FILE* file = nullptr;
    std::string tempPath;
    bool tooLarge = false;
    bool writeFailed = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Ends the temporary file, either renamed to finalPath or deleted. A second call finds no file
    // and no tempPath and does nothing, which lets ~Request call it after Complete already has.
    void CloseFile(bool keep, const std::string& finalPath, std::string* error) {
        if (file) {
            // Buffered data may fail to reach the disk only at the flush or the close, so both
            // must succeed before the rename.
            const bool flushed = std::fflush(file) == 0;
            const bool closed = std::fclose(file) == 0;
            file = nullptr;
            if (keep && !(flushed && closed)) {
                keep = false;
                if (error) *error = "Unable to write file " + finalPath;
            }
        }
        if (!tempPath.empty()) {
            if (keep && std::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
                if (error) *error = "Unable to move download to " + finalPath + ": " + std::strerror(errno);
                keep = false;
            }
            if (!keep) ::unlink(tempPath.c_str());
            tempPath.clear();
        }
    }
};

struct HttpClient::Engine {
    Options options;
    CURLM* multi = nullptr;
    std::unordered_map<CURL*, Request*> active;

    explicit Engine(Options o) : options(std::move(o)) {
        GlobalInit();
        multi = curl_multi_init();
    }
    ~Engine() {
        // Requests can outlive the engine, so each is completed here and its owner sees it done.
        // The easy handles still belong to the requests; they only have to leave the multi handle
        // before it is cleaned up.
        for (auto& [easy, req] : active) {
            curl_multi_remove_handle(multi, easy);
            req->impl_->engine.reset();
            Complete(*req, CURLE_ABORTED_BY_CALLBACK, "HTTP client shut down");
        }
        active.clear();
        if (multi) curl_multi_cleanup(multi);
    }

    void Remove(Request& r) {
        // The erase tells whether the transfer was still registered, so calling this for a
        // finished or never started request has no effect.
        if (r.impl_->easy && active.erase(r.impl_->easy)) curl_multi_remove_handle(multi, r.impl_->easy);
    }

    // Settles a finished transfer: status, result category, error text and the sink's output.
    void Complete(Request& r, CURLcode code, const char* overrideError = nullptr) {
        auto& m = *r.impl_;
        long status = 0;
        if (m.easy) curl_easy_getinfo(m.easy, CURLINFO_RESPONSE_CODE, &status);
        r.status_ = status;
        std::string error;
        Result result = Result::Success;
        // The order of these cases matters. OnWrite stops a transfer by returning 0, which libcurl
        // reports as a plain write error, so tooLarge and writeFailed are tested before the
        // general code to keep the real cause.
        if (overrideError) {
            result = Result::ConnectionError;
            error = overrideError;
        } else if (m.tooLarge) {
            result = Result::DataProcessingError;
            error = "Response body larger than " +
                    std::to_string(m.bodyLimit > 0 && m.bodyLimit < m.memoryLimit ? m.bodyLimit : m.memoryLimit) +
                    " bytes";
        } else if (code == CURLE_OPERATION_TIMEDOUT && status == 0 && r.received_ == 0) {
            result = Result::ConnectionError;
            error = std::string("No answer from the server") + (m.errorBuffer[0] ? std::string(": ") + m.errorBuffer : "");
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            result = Result::ConnectionError;
            error = "Transfer stalled: under " + std::to_string(options.stallMinBytesPerSec) + " bytes/s for " +
                    std::to_string(options.stallTimeoutMs / 1000) + " s after " + std::to_string(r.received_) +
                    " bytes";
        } else if (m.writeFailed) {
            result = Result::DataProcessingError;
            error = "Unable to write file " + r.filePath_;
        } else if (code != CURLE_OK) {
            result = Result::ConnectionError;
            error = curl_easy_strerror(code);
            if (m.errorBuffer[0] != '\0') error += std::string(": ") + m.errorBuffer;
        } else if (status >= 400) {
            result = Result::ProtocolError;
            error = "HTTP/1.1 " + std::to_string(status);
        }
        if (m.sink == Sink::FILE) {
            std::string fileError;
            // Anything but Success deletes the temporary file, so the body of a 404 never replaces
            // the file at filePath_. A file error is reported only if nothing failed earlier.
            m.CloseFile(result == Result::Success, r.filePath_, &fileError);
            if (result == Result::Success && !fileError.empty()) {
                result = Result::DataProcessingError;
                error = fileError;
            }
        } else if (m.sink == Sink::IMAGE && result == Result::Success) {
            std::string decodeError;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(r.body_.data());
            r.texture_ = Texture::Decode(std::span<const std::uint8_t>(bytes, r.body_.size()), &decodeError);
            if (!r.texture_) {
                result = Result::DataProcessingError;
                error = "Unable to decode image: " + decodeError;
            }
        }
        r.error_ = std::move(error);
        r.result_ = result;
    }

    void Poll() {
        if (!multi || active.empty()) return;
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // The handle and code are copied out first, because the message is no longer valid
            // once the handle leaves the multi handle.
            CURL* easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            auto it = active.find(easy);
            if (it == active.end()) continue;
            Request* r = it->second;
            active.erase(it);
            curl_multi_remove_handle(multi, easy);
            Complete(*r, code);
        }
    }
};

HttpClient::Request::Request() : impl_(std::make_unique<Impl>()) {}

HttpClient::Request::~Request() {
    // The handle must leave the multi handle before it is cleaned up, and the header list is freed
    // last because the handle refers to it. An unfinished download loses its temporary file here.
    if (auto e = impl_->engine.lock()) e->Remove(*this);
    impl_->CloseFile(false, filePath_, nullptr);
    if (impl_->easy) curl_easy_cleanup(impl_->easy);
    if (impl_->headers) curl_slist_free_all(impl_->headers);
}

float HttpClient::Request::DownloadProgress() const {
    if (result_ == Result::Success) return 1.0f;
    if (expected_ <= 0) return 0.0f;
    const double p = static_cast<double>(received_) / static_cast<double>(expected_);
    // 250 bytes of a declared 1000 give 0.25; going past the declared length is held at 1.
    return static_cast<float>(p > 1.0 ? 1.0 : p);
}

std::unique_ptr<Texture> HttpClient::Request::TakeTexture() { return std::move(texture_); }

void HttpClient::Request::Abort() {
    if (IsDone()) return;
    // If the engine is gone, its destructor has already completed the request. Otherwise Complete
    // runs at once, without waiting for a Poll.
    if (auto e = impl_->engine.lock()) {
        e->Remove(*this);
        e->Complete(*this, CURLE_ABORTED_BY_CALLBACK, "Aborted");
    }
}

HttpClient::HttpClient() : HttpClient(Options{}) {}
HttpClient::HttpClient(Options options) : engine_(std::make_shared<Engine>(std::move(options))) {}
// When the last copy goes, the engine goes too, and transfers still in flight end as
// ConnectionError.
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(const HttpClient&) = default;
HttpClient& HttpClient::operator=(const HttpClient&) = default;
// A moved-from client has no engine, so it must be assigned again before any other call.
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

const HttpClient::Options& HttpClient::GetOptions() const { return engine_->options; }
std::size_t HttpClient::ActiveCount() const { return engine_->active.size(); }
void HttpClient::Poll() { engine_->Poll(); }

std::shared_ptr<HttpClient::Request> HttpClient::Get(std::string url, Headers headers) {
    RequestOptions o;
    o.url = std::move(url);
    o.headers = std::move(headers);
    return Send(std::move(o));
}

std::shared_ptr<HttpClient::Request> HttpClient::Send(RequestOptions o) {
    std::shared_ptr<Request> r(new Request());
    auto& m = *r->impl_;
    r->url_ = o.url;
    r->filePath_ = o.filePath;
    m.sink = o.sink;
    m.memoryLimit = engine_->options.maxMemoryBodyBytes;
    m.bodyLimit = o.maxBodyBytes;
    // Returns the request already done, never null. Whatever was set up so far, such as a
    // temporary file or an easy handle, is released by ~Request.
    auto fail = [&](std::string why) {
        r->error_ = std::move(why);
        r->result_ = Result::ConnectionError;
        return r;
    };
    const bool https = StartsWith(o.url, "https://");
    if (!https && !StartsWith(o.url, "http://")) return fail("Unsupported URL (only http and https): " + o.url);
    if (HasLineBreak(o.url)) return fail("Invalid URL");
    for (const auto& [name, value] : o.headers) {
        if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
            return fail("Invalid request header: " + name);
    }
    if (o.sink == Sink::FILE) {
        if (o.filePath.empty()) return fail("No file path for a download");
        // The temporary file sits in the same directory because a rename cannot cross file
        // systems. mkstemp replaces the six X's in place, so tempPath then holds the real name.
        m.tempPath = o.filePath + ".XXXXXX";
        int fd = ::mkstemp(m.tempPath.data());
        if (fd < 0) {
            // No file was created, so the name is cleared to keep CloseFile from unlinking it.
            m.tempPath.clear();
            return fail("Unable to create file next to " + o.filePath + ": " + std::strerror(errno));
        }
        m.file = ::fdopen(fd, "wb");
        if (!m.file) {
            ::close(fd);
            ::unlink(m.tempPath.c_str());
            m.tempPath.clear();
            return fail("Unable to open file next to " + o.filePath);
        }
    }
    m.easy = curl_easy_init();
    if (!m.easy) return fail("Unable to create a transfer");
    CURL* e = m.easy;
    curl_easy_setopt(e, CURLOPT_URL, o.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m.errorBuffer);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A request that starts on http may be redirected up to https, but not the other way.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(engine_->options.maxRedirects));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (engine_->options.connectTimeoutMs > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, engine_->options.connectTimeoutMs);
    if (engine_->options.stallTimeoutMs > 0) {
        // libcurl takes 0 as "off" for both values, hence the minimum of 1. The time is in whole
        // seconds: 20000 ms becomes 20, and 500 ms would round down to 0 but is raised to 1.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, engine_->options.stallMinBytesPerSec));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, engine_->options.stallTimeoutMs / 1000));
    }
    if (!engine_->options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, engine_->options.caFile.c_str());
    if (!engine_->options.userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, engine_->options.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    for (const auto& [name, value] : o.headers) {
        // In libcurl's syntax "Name;" sends a header with an empty value, while "Name:" would
        // remove the header.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        m.headers = curl_slist_append(m.headers, line.c_str());
    }
    if (o.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        if (o.method == "POST") {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
        } else {
            if (HasLineBreak(o.method) || o.method.find(' ') != std::string::npos) return fail("Invalid method");
            // This changes only the method's name; the POST fields set below are what make libcurl
            // send a body. A body given with GET is not sent.
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, o.method.c_str());
        }
        m.upload = std::move(o.body);
        // The explicit size lets the body contain NUL bytes.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m.upload.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, m.upload.data());
        // An empty Expect keeps libcurl from waiting for "100 Continue" on larger bodies.
        m.headers = curl_slist_append(m.headers, "Expect:");
    }
    if (m.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, m.headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Request::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
    if (curl_multi_add_handle(engine_->multi, e) != CURLM_OK) return fail("Unable to start the transfer");
    // Set only after the multi handle has accepted the transfer, so a failure above leaves nothing
    // to unregister.
    m.engine = engine_;
    // The map does not keep the request alive: the caller must hold the returned pointer, or
    // ~Request ends the transfer.
    engine_->active.emplace(e, r.get());
    return r;
}

// libcurl calls this for each piece of the body while Poll runs; returning anything but n ends the
// transfer.
std::size_t HttpClient::Request::OnWrite(char* data, std::size_t size, std::size_t count, void* self) {
    auto& r = *static_cast<Request*>(self);
    const std::size_t n = size * count;
    auto& m = *r.impl_;
    // The length is known only once the headers are in, so it is looked up here and stays -1 if
    // the server gave none. With a bodyLimit of 1000, a declared 5000 is refused at the first
    // piece, and 900 bytes plus a piece of 200 is refused too, while exactly 1000 passes.
    if (r.expected_ < 0 && m.easy) {
        curl_off_t len = -1;
        if (curl_easy_getinfo(m.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len) == CURLE_OK && len > 0)
            r.expected_ = static_cast<std::int64_t>(len);
    }
    // A declared or actual size past the bound ends the transfer before it is stored.
    if (m.bodyLimit > 0 && (r.received_ + n > m.bodyLimit || (r.expected_ > 0 && static_cast<std::uint64_t>(r.expected_) > m.bodyLimit))) {
        m.tooLarge = true;
        return 0;
    }
    if (m.sink == HttpClient::Sink::FILE) {
        if (!m.file || std::fwrite(data, 1, n, m.file) != n) {
            m.writeFailed = true;
            return 0;
        }
    } else {
        // This limit guards only bodies held in memory; a FILE download is bounded by bodyLimit
        // alone.
        if (r.body_.size() + n > m.memoryLimit) {
            m.tooLarge = true;
            return 0;
        }
        r.body_.append(data, n);
    }
    r.received_ += n;
    return n;
}

}  // namespace zq
