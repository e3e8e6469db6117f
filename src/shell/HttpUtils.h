#pragma once
// The HTTP request tasks: each starts its request in its first step, then waits for fixed ticks
// until the transfer is done and hands the finished request to `onDone`. No time-out of their
// own. The tasks poll the client themselves, so they make progress whether or not the frame
// loop also polls it. Hand the returned Task to Scheduler::Post.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/net/HttpClient.h"
#include "shell/Task.h"

namespace zq {

class HttpUtils {
public:
    using OnDone = std::function<void(const HttpClient::Request&)>;
    using OnProgress = std::function<void(float)>;
    using Headers = HttpClient::Headers;
    // Ordered name/value fields.
    using Form = std::vector<std::pair<std::string, std::string>>;

    // Aborts a transfer still running when it goes: a stopped task is destroyed at its wait, and
    // its transfer must not outlive it.
    struct AbortOnExit {
        std::shared_ptr<HttpClient::Request> request;
        ~AbortOnExit() {
            if (request && !request->IsDone()) request->Abort();
        }
    };

    // GET with optional headers; progress 0 right after sending, the download fraction once per
    // tick, 1 just before onDone.
    static Task HttpGet(HttpClient client, std::string uri, OnDone onDone, OnProgress onProgress = {},
                        Headers headers = {});
    static Task HttpPostJson(HttpClient client, std::string uri, std::string jsonStr, OnDone onDone);
    static Task HttpPostText(HttpClient client, std::string uri, std::string textStr, OnDone onDone);
    // Body: the fields URL-encoded as name=value pairs joined by "&", in order.
    static Task HttpPostFormData(HttpClient client, std::string uri, Form form, OnDone onDone, Headers headers = {});

    // application/x-www-form-urlencoded encoding of UTF-8 text: space as "+", everything but
    // letters, digits and "-_.*" as %XX.
    static std::string UrlEncode(std::string_view text);
    static std::string EncodeForm(const Form& form);

private:
    static Task Post(HttpClient client, std::string uri, std::string body, std::string contentType, Headers headers,
                     OnDone onDone);
};

}  // namespace zq
