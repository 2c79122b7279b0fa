/*
 * Runs the helpers, and perform() directly, against a local HTTP server that each test starts
 * afresh. SetUp() clears the proxy sources, registers the routes and starts the server; TearDown()
 * stops it and removes the folder. The routes echo what they received or give a fixed status, so a
 * test can judge a request by its answer. Tests call perform() themselves where they need extra
 * headers, a body bound or unfollowed redirects, which the helpers do not offer.
 */
#include "feedgate/common/http_fetch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "feedgate/common/http_session.h"
#include "feedgate/common/http_settings.h"
#include "http_server.h"

namespace {

// A clean proxy environment: no settings file, no proxy variables.
class HttpFetch : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID keeps test programs running side by side apart. Tests within one process
        // reuse the name, which works because TearDown() removes the folder.
        folder_ = std::filesystem::temp_directory_path() / ("fg_common_http_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        // A proxy variable left in the developer's shell could otherwise divert the requests meant
        // for the local server.
        for (const char* v : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            ::unsetenv(v);
        server_.route("GET", "/ok", [](const testkit::HttpRequest&) { return testkit::HttpResponse{200, {}, "hello"}; });
        server_.route("GET", "/missing", [](const testkit::HttpRequest&) {
            return testkit::HttpResponse{404, {}, "not here"};
        });
        server_.route("GET", "/cookie", [](const testkit::HttpRequest& r) {
            auto it = r.headers.find("cookie");
            auto ua = r.headers.find("user-agent");
            // Cookie and user agent come back joined by "|", with an empty text for a missing
            // header.
            return testkit::HttpResponse{
                200, {}, (it == r.headers.end() ? "" : it->second) + "|" + (ua == r.headers.end() ? "" : ua->second)};
        });
        server_.route("GET", "/moved", [](const testkit::HttpRequest&) {
            return testkit::HttpResponse{302, {{"Location", "/ok"}}, ""};
        });
        server_.route("GET", "/slow", [](const testkit::HttpRequest&) {
            // Longer than both the 300 ms limit and the 1400 ms bound of the timeout test, so a
            // transfer that waited for this answer would fail it.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return testkit::HttpResponse{200, {}, "late"};
        });
        server_.route("POST", "/form", [](const testkit::HttpRequest& r) {
            // The marker leads the echo, so an "Expect" header on the request would break the
            // exact comparison in the form test.
            std::string echo = r.headers.count("expect") ? "expect!" : "";
            for (const auto& f : testkit::parseMultipart(r)) echo += f.name + "=" + f.body + ";";
            return testkit::HttpResponse{200, {}, echo};
        });
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // server.
        ASSERT_TRUE(server_.start(0));
    }
    void TearDown() override {
        server_.stop();
        std::filesystem::remove_all(folder_);
    }
    std::string url(const std::string& path) const { return server_.baseUrl() + path; }

    std::filesystem::path folder_;
    testkit::HttpServer server_;
};

TEST_F(HttpFetch, GetResultsByStatus) {
    struct Case {
        const char* path;
        bool ok;
        const char* body;
    } cases[] = {
        {"/ok", true, "hello"},
        {"/moved", true, "hello"},          // redirects are followed
        {"/missing", false, "not here"},    // the body of a failure is kept
    };
    for (const Case& c : cases) {
        // The text already present shows that the body is appended: "/missing" returns false and
        // still leaves "prefix:not here".
        std::string answer = "prefix:";
        EXPECT_EQ(GetURLData("", answer, url(c.path), 5000), c.ok) << c.path;
        EXPECT_EQ(answer, std::string("prefix:") + c.body) << c.path;
    }
}

TEST_F(HttpFetch, SendsCookieAndBrowserUserAgent) {
    std::string answer;
    ASSERT_TRUE(GetURLData("sid=abc", answer, url("/cookie"), 5000));
    EXPECT_EQ(answer, std::string("sid=abc|") + feedgate::common::kUserAgent);
}

TEST_F(HttpFetch, TimeOutIsHonoured) {
    std::string answer;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(GetURLData("", answer, url("/slow"), 300));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
}

TEST_F(HttpFetch, OnlyHttpSchemesAreFetched) {
    // The file really exists, so the refusal comes from the scheme and not from a missing file.
    std::ofstream(folder_ / "secret.txt") << "local file";
    std::string answer;
    EXPECT_FALSE(GetURLData("", answer, "file://" + (folder_ / "secret.txt").string(), 1000));
    EXPECT_EQ(answer, "");
}

TEST_F(HttpFetch, PostSendsFieldsInOrderWithoutExpect) {
    std::string answer;
    ASSERT_TRUE(PostURLData(url("/form"), {"user", "data"}, {"zhang", "{\"a\":1}"}, "", answer));
    EXPECT_EQ(answer, "user=zhang;data={\"a\":1};");
    std::string refused;
    // Two names against one value: PostURLData returns false before it builds a transfer.
    EXPECT_FALSE(PostURLData(url("/form"), {"one", "two"}, {"1"}, "", refused));
}

TEST_F(HttpFetch, FileResultsByOutcome) {
    const std::string path = (folder_ / "body.bin").string();
    EXPECT_EQ(GetURLFile(url("/ok"), path, 5000), 0);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "hello");
    // Writes to the same path again; the 404 is a completed transfer, so the result is 1 and not
    // 2.
    EXPECT_EQ(GetURLFile(url("/missing"), path, 5000), 1);
    // Nothing is expected to listen on port 1, so the connection fails and libcurl's code gives 2.
    EXPECT_EQ(GetURLFile("http://127.0.0.1:1/none", path, 2000), 2);
    // The parent folder does not exist, so fopen() fails and the result is 2 although the URL is
    // good.
    EXPECT_EQ(GetURLFile(url("/ok"), (folder_ / "no/such/dir/x").string(), 5000), 2);
}

// A header line or cookie with a control character is never sent: it would
// start a header of the peer's choosing.
TEST_F(HttpFetch, TransfersWithControlCharactersInHeadersSendNothing) {
    struct Case {
        const char* cookie;
        const char* header;
        bool sent;
    };
    // The first case differs from the others only in having no control character, which shows that
    // the route works and the refusals come from the characters. The others try CR LF, a bare LF
    // and 0x7F, in the cookie or in a header line.
    const Case cases[] = {
        {"A=1", "X-One: 1", true},
        {"A=1\r\nX-Injected: 1", "X-One: 1", false},
        {"A=1", "X-One: 1\nX-Injected: 1", false},
        {"A=1\x7f", "X-One: 1", false},
    };
    for (const auto& c : cases) {
        // Comparing the server's request count before and after shows whether anything was sent,
        // apart from what perform() reports.
        const std::size_t before = server_.requests().size();
        std::string body;
        feedgate::common::Transfer t;
        t.url = url("/cookie");
        t.cookie = c.cookie;
        t.headers = {c.header};
        t.body = &body;
        const auto result = feedgate::common::perform(t);
        EXPECT_EQ(result.setup, c.sent) << c.cookie << "|" << c.header;
        EXPECT_EQ(server_.requests().size() > before, c.sent) << c.cookie << "|" << c.header;
    }
}

// A body past its bound ends the transfer with what fits; a transfer that
// follows no redirect gets the redirect itself.
TEST_F(HttpFetch, BodyBoundAndRedirectsAsAsked) {
    std::string body;
    feedgate::common::Transfer big;
    big.url = url("/ok");
    big.body = &body;
    // "hello" has 5 bytes, so it cannot fit. The size check below accepts up to 3 because the
    // outcome depends on how the body is split into chunks.
    big.max_bytes = 3;
    EXPECT_EQ(feedgate::common::perform(big).code, 23) << "CURLE_WRITE_ERROR";
    EXPECT_LE(body.size(), 3u);

    std::string moved;
    feedgate::common::Transfer stay;
    stay.url = url("/moved");
    stay.body = &moved;
    stay.follow_redirects = false;
    const auto result = feedgate::common::perform(stay);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.status, 302);
    // The same Transfer can run again because perform() takes it as const and builds a new handle.
    // The 302 had an empty body, so moved holds just "hello" afterwards.
    stay.follow_redirects = true;
    EXPECT_EQ(feedgate::common::perform(stay).status, 200);
    EXPECT_EQ(moved, "hello");
}

TEST_F(HttpFetch, UsesTheHttpProxyOfTheProxyReader) {
    testkit::HttpServer proxy;
    // Echoes the request target. A client sends the full URL to an HTTP proxy but only the path to
    // the server itself, so the echo proves the route taken.
    proxy.route("*", "*", [](const testkit::HttpRequest& r) { return testkit::HttpResponse{200, {}, "via proxy " + r.target}; });
    ASSERT_TRUE(proxy.start(0));
    ::setenv("http_proxy", proxy.baseUrl().c_str(), 1);
    std::string answer;
    // The host need not resolve here, since the proxy receives the name. The result is kept so
    // that the variable is removed before the checks.
    const bool ok = GetURLData("", answer, "http://quotes.example.test/ok", 5000);
    ::unsetenv("http_proxy");
    proxy.stop();
    EXPECT_TRUE(ok);
    EXPECT_EQ(answer, "via proxy http://quotes.example.test/ok");
}

}  // namespace
