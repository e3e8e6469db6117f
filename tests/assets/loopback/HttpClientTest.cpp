/*
 * Checks HttpClient and the HttpUtils tasks against a loopback server that can cut, stall or
 * redirect its replies. A request is started with Get or Send, advances while its client is polled
 * and ends in one Result: Success, ProtocolError for an HTTP error status, ConnectionError for a
 * refused or broken transfer, or DataProcessingError for a body that is too large or cannot be
 * decoded. The body goes to memory, a file or an image, depending on the sink. HttpUtils wraps a
 * request in a scheduler task that reports progress and calls back at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/CatalogueFixtures.h"
#include "common/Loopback.h"
#include "runtime/gfx/Texture.h"
#include "runtime/net/HttpClient.h"
#include "shell/HttpUtils.h"

namespace zq {
namespace {

namespace fs = std::filesystem;
using Result = HttpClient::Result;

// Polls h.client until the request is done and returns the request, so that sending and waiting
// fit into one expression. A request made on another HttpClient would not advance here, which is
// why the table test below has a loop of its own.
std::shared_ptr<HttpClient::Request> Finish(test::LoopHarness& h, std::shared_ptr<HttpClient::Request> r) {
    EXPECT_TRUE(h.RunUntil([&] {
        h.client.Poll();
        return r->IsDone();
    }));
    return r;
}

// Callers must look at the result, not at the status alone: /cut has status 200 because its
// headers arrived, yet it is a ConnectionError because its body did not. Replies with an error
// status keep their body readable, and status 0 means that no HTTP reply was received.
TEST(HttpClientTest, ResultCategoriesOfMemoryRequests) {
    test::RawHttpServer raw;
    raw.Set("/ok", {200, "hello"});
    raw.Set("/missing", {404, "nope"});
    raw.Set("/broken", {500, "{\"code\":1200}"});
    raw.Set("/big", {200, std::string(5000, 'x')});
    raw.Set("/cut", {200, std::string(5000, 'x'), "text/plain", 10, false});
    raw.Set("/moved", {302, "", "text/plain", -1, false, "Location: /ok\r\n"});
    // The redirect must not be followed out of HTTP: the request ends with the status of the
    // redirect itself, 302, and not with the contents of a local file.
    raw.Set("/to-file", {302, "", "text/plain", -1, false, "Location: file:///etc/passwd\r\n"});
    test::LoopHarness h;
    // A second client with its own limit: the 5000 bytes of /big exceed 1000 here, while the other
    // rows run on the harness client.
    HttpClient::Options small;
    small.maxMemoryBodyBytes = 1000;
    HttpClient tight(small);
    struct Case {
        std::string url;
        HttpClient* client;
        Result result;
        long status;
        // Null where the body is not compared.
        const char* body;
    } cases[] = {
        {raw.BaseUrl() + "/ok", &h.client, Result::Success, 200, "hello"},
        {raw.BaseUrl() + "/moved", &h.client, Result::Success, 200, "hello"},
        {raw.BaseUrl() + "/missing", &h.client, Result::ProtocolError, 404, "nope"},
        {raw.BaseUrl() + "/broken", &h.client, Result::ProtocolError, 500, "{\"code\":1200}"},
        {raw.BaseUrl() + "/big", &tight, Result::DataProcessingError, 200, nullptr},
        {raw.BaseUrl() + "/cut", &h.client, Result::ConnectionError, 200, nullptr},
        {raw.BaseUrl() + "/to-file", &h.client, Result::ConnectionError, 302, nullptr},
        {"http://127.0.0.1:1/refused", &h.client, Result::ConnectionError, 0, nullptr},
        // A peer that does not speak TLS (or any certificate we cannot verify) never succeeds.
        {"https://127.0.0.1:" + raw.BaseUrl().substr(raw.BaseUrl().rfind(':') + 1) + "/ok", &h.client,
         Result::ConnectionError, 0, nullptr},
        {"file:///etc/passwd", &h.client, Result::ConnectionError, 0, nullptr},
        {"ftp://127.0.0.1/x", &h.client, Result::ConnectionError, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = c.client->Get(c.url);
        EXPECT_TRUE(h.RunUntil([&] {
            c.client->Poll();
            return r->IsDone();
        }));
        EXPECT_EQ(r->GetResult(), c.result) << r->Error();
        EXPECT_EQ(r->StatusCode(), c.status);
        if (c.body) {
            EXPECT_EQ(r->Text(), c.body);
        }
        // An error text is present exactly when the request did not succeed.
        EXPECT_EQ(r->Error().empty(), c.result == Result::Success);
        if (c.result == Result::Success) {
            EXPECT_EQ(r->DownloadProgress(), 1.0f);
        }
    }
    EXPECT_EQ(h.client.ActiveCount(), 0u);
}

TEST(HttpClientTest, HeadersAndBodiesAreSentAsGivenAndLineBreaksAreRefused) {
    test::RawHttpServer raw;
    raw.Set("/echo", {200, "{}"});
    test::LoopHarness h;
    HttpClient::RequestOptions o;
    o.method = "POST";
    o.url = raw.BaseUrl() + "/echo";
    o.headers = {{"X-One", "1"}, {"Content-Type", "text/plain; charset=UTF-8"}};
    o.body = "caf\xc3\xa9 body";
    auto r = Finish(h, h.client.Send(o));
    EXPECT_TRUE(r->IsSuccess()) << r->Error();
    const std::string seen = raw.LastRequest("/echo");
    // rfind with position 0 can match at the very start only, which makes this a starts-with test.
    EXPECT_EQ(seen.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << seen;
    EXPECT_NE(seen.find("X-One: 1\r\n"), std::string::npos);
    EXPECT_NE(seen.find("Content-Type: text/plain; charset=UTF-8\r\n"), std::string::npos);
    // The accented letter takes two bytes in UTF-8, so the body is 3 + 2 + 1 + 4 = 10 bytes long.
    EXPECT_EQ(seen.substr(seen.size() - 10), "caf\xc3\xa9 body");

    // The line break in the first value would start a header line of its own, and the colon in the
    // second name would shift where the name ends. Both requests are done as soon as Get returns,
    // without a poll.
    for (auto bad : {HttpClient::Headers{{"X-Evil", "a\r\nInjected: 1"}}, HttpClient::Headers{{"Bad:Name", "v"}}}) {
        auto refused = h.client.Get(raw.BaseUrl() + "/echo", bad);
        EXPECT_TRUE(refused->IsDone());
        EXPECT_EQ(refused->GetResult(), Result::ConnectionError);
    }
}

TEST(HttpClientTest, FileAndImageSinks) {
    const std::string png = test::PngBytes(8, 4);
    test::RawHttpServer raw;
    raw.Set("/p.png", {200, png, "image/png"});
    raw.Set("/text", {200, "not an image"});
    raw.Set("/cut.png", {200, png, "image/png", 20, false});
    test::TempDir dir;
    test::LoopHarness h;

    HttpClient::RequestOptions file;
    file.url = raw.BaseUrl() + "/p.png";
    file.sink = HttpClient::Sink::FILE;
    file.filePath = (dir.path() / "p.png").string();
    auto ok = Finish(h, h.client.Send(file));
    EXPECT_TRUE(ok->IsSuccess()) << ok->Error();
    EXPECT_EQ(test::ReadFile(dir.path() / "p.png"), png);
    EXPECT_EQ(ok->DownloadedBytes(), png.size());

    // Failed downloads leave no file under any name.
    for (const char* path : {"/cut.png", "/absent.png"}) {
        file.url = raw.BaseUrl() + path;
        file.filePath = (dir.path() / "failed.png").string();
        auto failed = Finish(h, h.client.Send(file));
        EXPECT_FALSE(failed->IsSuccess());
    }
    // Counts the directory entries. The one that remains is p.png from the successful download, so
    // a partial file under a temporary name would be noticed as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    HttpClient::RequestOptions image;
    image.url = raw.BaseUrl() + "/p.png";
    image.sink = HttpClient::Sink::IMAGE;
    auto decoded = Finish(h, h.client.Send(image));
    ASSERT_TRUE(decoded->IsSuccess()) << decoded->Error();
    auto tex = decoded->TakeTexture();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->Width(), 8);
    EXPECT_EQ(tex->Height(), 4);
    // The transfer itself succeeds here with status 200; it is the decoding that fails, and then
    // there is no texture to take.
    image.url = raw.BaseUrl() + "/text";
    auto garbage = Finish(h, h.client.Send(image));
    EXPECT_EQ(garbage->GetResult(), Result::DataProcessingError);
    EXPECT_EQ(garbage->TakeTexture(), nullptr);
}

// maxBodyBytes bounds a single request, here to 100000 of the 3 << 20 = 3145728 bytes on offer.
// The byte count must not pass the bound, and the part already received must not stay on disk.
TEST(HttpClientTest, BodyPastItsBoundEndsTheTransferAndLeavesNoFile) {
    test::RawHttpServer raw;
    raw.Set("/big", {200, std::string(3u << 20, 'x')});
    test::TempDir dir;
    test::LoopHarness h;
    HttpClient::RequestOptions file;
    file.url = raw.BaseUrl() + "/big";
    file.sink = HttpClient::Sink::FILE;
    file.filePath = (dir.path() / "big.bin").string();
    file.maxBodyBytes = 100000;
    auto r = Finish(h, h.client.Send(file));
    EXPECT_EQ(r->GetResult(), Result::DataProcessingError);
    EXPECT_NE(r->Error().find("larger than 100000"), std::string::npos) << r->Error();
    EXPECT_LE(r->DownloadedBytes(), 100000u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 0);
}

// One reply stalls before its first body byte, the other after 100 of 5000 bytes. Both end as a
// ConnectionError, so it is the error text that tells a stall from a lost connection.
TEST(HttpClientTest, StalledRepliesAreEndedWithTheirReason) {
    test::RawHttpServer raw;
    raw.Set("/silent", {200, "0123456789", "text/plain", 0, true});  // headers, then nothing
    raw.Set("/midway", {200, std::string(5000, 'y'), "text/plain", 100, true});
    HttpClient::Options options;
    options.stallTimeoutMs = 1000;
    test::LoopHarness h;
    // Options are given at construction, so the harness gets a new client. This has to happen
    // before the first request, since Finish polls h.client.
    h.client = HttpClient(options);
    for (const char* path : {"/silent", "/midway"}) {
        auto r = Finish(h, h.client.Get(raw.BaseUrl() + path));
        EXPECT_EQ(r->GetResult(), Result::ConnectionError) << path;
        EXPECT_NE(r->Error().find("stalled"), std::string::npos) << path << ": " << r->Error();
    }
    raw.Release();
}

// A transfer lives no longer than its request: both Abort and the release of the last shared_ptr
// end it. The counts are read without another Poll, so the effect has to be immediate.
TEST(HttpClientTest, DroppingOrAbortingARequestStopsItsTransfer) {
    test::RawHttpServer raw;
    raw.Set("/stall", {200, std::string(1000, 'x'), "text/plain", 10, true});
    test::LoopHarness h;
    auto r = h.client.Get(raw.BaseUrl() + "/stall");
    ASSERT_TRUE(h.RunUntil([&] {
        h.client.Poll();
        return r->DownloadedBytes() > 0;
    }));
    // 10 of the 1000 announced bytes have arrived: 10 / 1000 = 0.01.
    EXPECT_FLOAT_EQ(r->DownloadProgress(), 0.01f);
    r->Abort();
    EXPECT_EQ(r->GetResult(), Result::ConnectionError);
    EXPECT_EQ(h.client.ActiveCount(), 0u);
    auto dropped = h.client.Get(raw.BaseUrl() + "/stall");
    h.client.Poll();
    dropped.reset();
    EXPECT_EQ(h.client.ActiveCount(), 0u);
    raw.Release();
}

TEST(HttpUtilsTest, TasksReportProgressAndDeliverOnce) {
    test::RawHttpServer raw;
    raw.Set("/doc", {200, "body"});
    raw.Set("/form", {200, "ok"});
    test::LoopHarness h;
    std::vector<float> progress;
    int done = 0;
    std::string body;
    h.scheduler.Post(HttpUtils::HttpGet(
        h.client, raw.BaseUrl() + "/doc",
        [&](const HttpClient::Request& r) {
            ++done;
            body = r.Text();
            // The final progress of 1 has to come before the completion callback, so a progress
            // display is already full when the result is handled.
            EXPECT_EQ(progress.back(), 1.0f);
        },
        [&](float p) { progress.push_back(p); }));
    // No frame has run since Post, so the first stretch of the task, up to sending, runs inside
    // Post.
    ASSERT_EQ(progress.size(), 1u);  // 0 right after sending
    EXPECT_EQ(progress[0], 0.0f);
    ASSERT_TRUE(h.RunUntil([&] { return done > 0; }));
    // More frames after completion, in which a second delivery would be counted.
    h.RunFrames(5);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(body, "body");

    int formDone = 0;
    h.scheduler.Post(HttpUtils::HttpPostFormData(
        h.client, raw.BaseUrl() + "/form", {{"token", "a b&c"}, {"type", "google"}, {"name", "\xc3\xa9=/"}},
        [&](const HttpClient::Request&) { ++formDone; }, {{"X-First", "1"}}));
    ASSERT_TRUE(h.RunUntil([&] { return formDone > 0; }));
    const std::string seen = raw.LastRequest("/form");
    EXPECT_NE(seen.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    // The caller's headers come before the Content-Type that the form task adds.
    EXPECT_LT(seen.find("X-First: 1"), seen.find("Content-Type: application/x-www-form-urlencoded"));
    // The four skipped characters are the blank line that ends the headers. Fields keep their
    // order; a space becomes +, & becomes %26 so that it cannot split a field, and the accented
    // letter is encoded byte by byte as %C3%A9.
    EXPECT_EQ(seen.substr(seen.find("\r\n\r\n") + 4), "token=a+b%26c&type=google&name=%C3%A9%3D%2F");
}

// The request belongs to its task, so stopping the task ends the transfer, and the completion
// callback is not called for it.
TEST(HttpUtilsTest, StoppingATaskAbortsItsRequest) {
    test::RawHttpServer raw;
    raw.Set("/stall", {200, std::string(1000, 'x'), "text/plain", 10, true});
    test::LoopHarness h;
    int done = 0;
    auto handle = h.scheduler.Post(
        HttpUtils::HttpGet(h.client, raw.BaseUrl() + "/stall", [&](const HttpClient::Request&) { ++done; }));
    // Waits until the server has seen the request, so that Stop hits a transfer that is really
    // under way.
    ASSERT_TRUE(h.RunUntil([&] { return raw.Requests("/stall") > 0; }));
    h.RunFrames(3);
    EXPECT_EQ(h.client.ActiveCount(), 1u);
    h.scheduler.Stop(handle);
    h.RunFrames(3);
    EXPECT_EQ(h.client.ActiveCount(), 0u);
    EXPECT_EQ(done, 0);
    raw.Release();
}

}  // namespace
}  // namespace zq
