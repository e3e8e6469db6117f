#pragma once
// A small WebSocket client for the tests (Beast), with one read always pending so that
// Receive can wait with a time-out without breaking the stream.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zq::test {

class TestClient {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;
        std::string path = "/arena";
        std::string userAgent = "ZelquinIO/0.1.0 (unity/android rev not available)";
        std::string platform = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    };

    // Connects and completes the WebSocket handshake; throws std::runtime_error on failure.
    explicit TestClient(const Options& options);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    void Send(const std::vector<std::uint8_t>& bytes);
    void SendText(const std::string& text);
    // The next message, or nothing on time-out or when the connection has ended.
    std::optional<std::vector<std::uint8_t>> Receive(std::chrono::milliseconds timeout);
    bool IsClosed() const;
    int CloseCode() const;  // the server's close code, 0 if none
    void Close();

    // Plain HTTP GET for the gateway and resource tests: status, content type and body.
    struct HttpResult {
        int status = 0;
        std::string contentType;
        std::string body;
        std::size_t contentLength = 0;
    };
    static HttpResult HttpGet(const std::string& host, int port, const std::string& target);
    // The status line of a plain HTTP GET sent to the game port without an upgrade.
    static int PlainGetStatus(const std::string& host, int port, const std::string& target);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace zq::test
