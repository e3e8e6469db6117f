/*
 * Runs each HTTP exchange as a coroutine that polls the client, suspends until the next fixed tick
 * while the transfer runs, and finally hands the request to the callback. The POST variants only
 * choose a body and content type and return the task of the shared Post. Arguments are taken by
 * value because they must live in the coroutine frame across suspensions. The loops test only for
 * completion, not success, so the callback has to judge the outcome itself.
 */
#include "shell/HttpUtils.h"

namespace zq {

Task HttpUtils::HttpGet(HttpClient client, std::string uri, OnDone onDone, OnProgress onProgress, Headers headers) {
    AbortOnExit guard{client.Get(std::move(uri), std::move(headers))};
    const auto& request = guard.request;
    if (onProgress) onProgress(0.0f);
    co_await WaitFixedTick{};
    for (;;) {
        client.Poll();
        if (onProgress) onProgress(request->DownloadProgress());
        // Tested after the progress report, so the last fraction goes out before the closing 1.
        if (request->IsDone()) break;
        co_await WaitFixedTick{};
    }
    if (onProgress) onProgress(1.0f);
    if (onDone) onDone(*request);
}

Task HttpUtils::Post(HttpClient client, std::string uri, std::string body, std::string contentType, Headers headers,
                     OnDone onDone) {
    HttpClient::RequestOptions o;
    o.method = "POST";
    o.url = std::move(uri);
    o.headers = std::move(headers);
    o.headers.emplace_back("Content-Type", std::move(contentType));
    o.body = std::move(body);
    AbortOnExit guard{client.Send(std::move(o))};
    const auto& request = guard.request;
    co_await WaitFixedTick{};
    for (;;) {
        client.Poll();
        if (request->IsDone()) break;
        co_await WaitFixedTick{};
    }
    if (onDone) onDone(*request);
}

Task HttpUtils::HttpPostJson(HttpClient client, std::string uri, std::string jsonStr, OnDone onDone) {
    return Post(std::move(client), std::move(uri), std::move(jsonStr), "application/json", {}, std::move(onDone));
}

Task HttpUtils::HttpPostText(HttpClient client, std::string uri, std::string textStr, OnDone onDone) {
    return Post(std::move(client), std::move(uri), std::move(textStr), "text/plain; charset=UTF-8", {},
                std::move(onDone));
}

Task HttpUtils::HttpPostFormData(HttpClient client, std::string uri, Form form, OnDone onDone, Headers headers) {
    return Post(std::move(client), std::move(uri), EncodeForm(form), "application/x-www-form-urlencoded",
                std::move(headers), std::move(onDone));
}

std::string HttpUtils::UrlEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Unsigned, so a byte from 0x80 up still splits into two table indexes of 0 to 15: 0xC3 gives
    // "%C3". A negative char would index before the table.
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '*') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    return out;
}

std::string HttpUtils::EncodeForm(const Form& form) {
    std::string out;
    for (const auto& [name, value] : form) {
        // After the first field the text holds at least "=", so even empty fields get their
        // separator: two of them give "=&=".
        if (!out.empty()) out.push_back('&');
        out += UrlEncode(name);
        out.push_back('=');
        out += UrlEncode(value);
    }
    return out;
}

}  // namespace zq
