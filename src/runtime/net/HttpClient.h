#pragma once
// HTTP(S) requests on libcurl's multi interface, driven by Poll() from the fixed tick: no
// threads, no blocking. Bodies go to memory (bounded), straight into a file (written under a
// temporary name and renamed on success, so a partial file never carries the final name), or
// are decoded as an image. TLS peers are verified; redirects are followed within the scheme
// family (an https request never lands on plain http). A transfer has no overall deadline, but
// connecting has a time-out and a stalled transfer (almost no bytes for a while, whether the
// server never answers, stops mid-body or drips) is ended.
//
// HttpClient is a cheap handle: copies share one transfer engine, so a resumable task can keep
// its own copy. Dropping a Request before it is done aborts its transfer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq {

class Texture;

class HttpClient {
public:
    enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };
    static const char* ResultName(Result r);

    enum class Sink { MEMORY, FILE, IMAGE };

    using Headers = std::vector<std::pair<std::string, std::string>>;

    struct Options {
        // Time allowed to establish a connection (DNS, TCP, TLS); 0 means libcurl's default.
        long connectTimeoutMs = 30000;
        // A transfer moving fewer than stallMinBytesPerSec for stallTimeoutMs is ended; 0 turns
        // this off.
        long stallTimeoutMs = 20000;
        long stallMinBytesPerSec = 16;
        // Largest body kept in memory (MEMORY and IMAGE sinks); larger replies fail.
        std::size_t maxMemoryBodyBytes = 64u * 1024u * 1024u;
        // Extra PEM CA bundle trusted for https besides the system store; empty for none.
        std::string caFile;
        int maxRedirects = 10;
        std::string userAgent;  // the program names itself; empty sends no User-Agent
    };

    struct RequestOptions {
        std::string method = "GET";
        std::string url;
        Headers headers;   // sent in this order
        std::string body;  // raw upload for POST and PUT
        Sink sink = Sink::MEMORY;
        std::string filePath;  // FILE sink: final path
        // The transfer fails (and a FILE sink's partial file is deleted) as soon as the body
        // passes this many bytes; 0 for no bound beyond the memory limit.
        std::uint64_t maxBodyBytes = 0;
    };

    class Request {
    public:
        ~Request();
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;

        const std::string& Url() const { return url_; }
        bool IsDone() const { return result_ != Result::InProgress; }
        Result GetResult() const { return result_; }
        bool IsSuccess() const { return result_ == Result::Success; }
        // HTTP status of the final response; 0 when none arrived.
        long StatusCode() const { return status_; }
        // Why the request failed; empty on success.
        const std::string& Error() const { return error_; }
        // 0..1; 0 while the length is unknown, 1 once completed successfully.
        float DownloadProgress() const;
        std::uint64_t DownloadedBytes() const { return received_; }
        // MEMORY sink: the body (also kept for failed HTTP statuses).
        const std::string& Text() const { return body_; }
        // IMAGE sink: the decoded image, once; nullptr when none.
        std::unique_ptr<Texture> TakeTexture();
        const std::string& FilePath() const { return filePath_; }
        // Stops the transfer; the request ends as a ConnectionError "Aborted".
        void Abort();

    private:
        friend class HttpClient;
        struct Impl;
        Request();
        static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* self);
        std::unique_ptr<Impl> impl_;
        std::string url_;
        std::string filePath_;
        std::string body_;
        std::string error_;
        Result result_ = Result::InProgress;
        long status_ = 0;
        std::uint64_t received_ = 0;
        std::int64_t expected_ = -1;
        std::unique_ptr<Texture> texture_;
    };

    HttpClient();
    explicit HttpClient(Options options);
    ~HttpClient();
    HttpClient(const HttpClient&);
    HttpClient& operator=(const HttpClient&);
    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;

    // Starts a request. Invalid input (a URL that is not http(s), a header with a line break)
    // gives a request that is already done with a ConnectionError.
    std::shared_ptr<Request> Send(RequestOptions options);
    std::shared_ptr<Request> Get(std::string url, Headers headers = {});

    // Moves every transfer along and completes the finished ones. Never blocks.
    void Poll();
    // Transfers in flight.
    std::size_t ActiveCount() const;
    const Options& GetOptions() const;

private:
    struct Engine;
    std::shared_ptr<Engine> engine_;
};

}  // namespace zq
