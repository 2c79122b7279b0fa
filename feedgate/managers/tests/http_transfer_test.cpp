/*
 * Checks the HTTP transfer functions against a local server with fixed routes for success, error
 * pages and a redirect. The data calls give true or false, while the file download gives 0 for
 * success, 1 for an answered error and 2 when no connection or no file could be had. Failures are
 * also looked up in the error log, where the HTTP status and the curl code stand side by side. The
 * last tests cover the write callback, the command runner and the reload handler, which need no
 * server.
 */
#include "feedgate/managers/http_transfer.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "mgra_static_fixture.h"
#include "testkit/httpd/http_server.h"

namespace {

using namespace fgtransfer;

class HttpTransferTest : public MgraStaticDbTest {
protected:
    void SetUp() override {
        MgraStaticDbTest::SetUp();
        server_.route("GET", "/ok", [](const testkit::HttpRequest&) { return testkit::HttpResponse{200, {}, "hello"}; });
        server_.route("GET", "/missing", [](const testkit::HttpRequest&) {
            return testkit::HttpResponse{404, {}, "not here"};
        });
        server_.route("GET", "/broken", [](const testkit::HttpRequest&) {
            return testkit::HttpResponse{500, {}, "error page"};
        });
        server_.route("GET", "/moved", [](const testkit::HttpRequest&) {
            return testkit::HttpResponse{302, {{"Location", "/ok"}}, ""};
        });
        // Takes any method, so the recorded request can show whether a POST or a GET was sent.
        server_.route("*", "/form", [](const testkit::HttpRequest&) { return testkit::HttpResponse{200, {}, "taken"}; });
        ASSERT_TRUE(server_.start());
    }
    std::string url(const std::string& path) const { return server_.baseUrl() + path; }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    testkit::HttpServer server_;
};

TEST_F(HttpTransferTest, GetAnswered200Succeeds) {
    std::string body;
    EXPECT_TRUE(GetURLData(url("/ok"), "sid=1", body, 5000));
    EXPECT_EQ(body, "hello");
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].headers["cookie"], "sid=1");
    EXPECT_EQ(errorLog(), "");
}

TEST_F(HttpTransferTest, GetAnswered404FailsAndWritesTheFailureLine) {
    std::string body;
    EXPECT_FALSE(GetURLData(url("/missing"), nullptr, body, 5000));
    // The answer body is handed over even though the call reports failure.
    EXPECT_EQ(body, "not here");
    // curlCode:0 beside retCode:404 shows that the transfer itself worked and the status alone
    // made the call fail.
    const std::string line = "GetURLData Failed! URL:" + url("/missing") + " retCode:404curlCode:0\r\n";
    EXPECT_NE(errorLog().find(line), std::string::npos) << errorLog();
}

TEST_F(HttpTransferTest, RedirectToA200PageSucceeds) {
    std::string body;
    EXPECT_TRUE(GetURLData(url("/moved"), "", body, 5000));
    EXPECT_EQ(body, "hello");
}

TEST_F(HttpTransferTest, PostSendsItsMultipartFields) {
    std::string body;
    // The explicit length 3 keeps the zero byte inside the value; a plain literal would end at it.
    EXPECT_TRUE(PostURLData(url("/form"), "sid=2", body, {"user", "data"}, {"张三", std::string("a\0b", 3)}));
    EXPECT_EQ(body, "taken");
    ASSERT_EQ(server_.requests().size(), 1u);
    const testkit::HttpRequest request = server_.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.headers.at("cookie"), "sid=2");
    // libcurl can add an Expect: 100-continue header to larger posts and then wait for the
    // server's consent; the request must go out without it.
    EXPECT_EQ(request.headers.count("expect"), 0u);
    const auto fields = testkit::parseMultipart(request);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name, "user");
    EXPECT_EQ(fields[0].body, "张三");
    EXPECT_EQ(fields[1].name, "data");
    EXPECT_EQ(fields[1].body, std::string("a\0b", 3));
}

TEST_F(HttpTransferTest, PostWithoutFieldsIsAPlainGet) {
    std::string body;
    EXPECT_TRUE(PostURLData(url("/form"), "sid=3", body, {}, {}));
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].method, "GET");
    EXPECT_EQ(server_.requests()[0].headers["cookie"], "sid=3");
}

TEST_F(HttpTransferTest, PostWithUnevenListsFailsWithoutATransfer) {
    std::string body;
    // Two names against one value cannot be paired, so the call fails before it connects.
    EXPECT_FALSE(PostURLData(url("/form"), "", body, {"a", "b"}, {"1"}));
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_NE(errorLog().find("PostURLData Failed! URL:" + url("/form")), std::string::npos);
}

TEST_F(HttpTransferTest, FileDownloadWritesTheFile) {
    const std::string path = root_ + "/archive.bin";
    EXPECT_EQ(GetURLFile(url("/ok"), path, 5000), 0);
    EXPECT_EQ(readFile(path), "hello");
}

TEST_F(HttpTransferTest, FileDownloadOfAnErrorPageKeepsItAndGivesOne) {
    const std::string path = root_ + "/archive.bin";
    EXPECT_EQ(GetURLFile(url("/broken"), path, 5000), 1);
    EXPECT_EQ(readFile(path), "error page");
    EXPECT_NE(errorLog().find("GetURLFile Failed! URL:" + url("/broken") + " retCode:500curlCode:0\r\n"),
              std::string::npos);
}

TEST_F(HttpTransferTest, UnreachableServerOrUnopenableFileGivesTwo) {
    // The address is built while the server runs; after stop() nothing listens there.
    const std::string dead = url("/ok");
    server_.stop();
    EXPECT_EQ(GetURLFile(dead, root_ + "/a.bin", 5000), 2);
    // The target file is opened before the connection is tried, so it exists although nothing
    // arrived.
    EXPECT_TRUE(std::filesystem::exists(root_ + "/a.bin"));
    EXPECT_EQ(GetURLFile(dead, root_ + "/no/such/folder/a.bin", 5000), 2);
    std::string body;
    EXPECT_FALSE(GetURLData(dead, "", body, 5000));
    // curl code 7 is CURLE_COULDNT_CONNECT; without an HTTP answer the status stays 0.
    EXPECT_NE(errorLog().find("GetURLData Failed! URL:" + dead + " retCode:0curlCode:7\r\n"), std::string::npos)
        << errorLog();
}

TEST(HttpTransferHelpers, WriteToStringAppendsRawBytes) {
    std::string text = "a";
    // A libcurl write callback must return size * count, here 1 * 3 = 3; a smaller number would
    // abort the transfer.
    EXPECT_EQ(WriteToString("\xff\0z", 1, 3, &text), 3u);
    EXPECT_EQ(text, std::string("a\xff\0z", 4));
}

TEST(HttpTransferHelpers, RunCommandLineExitCodes) {
    EXPECT_EQ(RunCommandLine("/no/such/program x"), -100);
    EXPECT_EQ(RunCommandLine(""), -100);
    EXPECT_EQ(RunCommandLine("sh -c \"exit 3\""), 3);
    // The program exists, yet the command line of 5 + 1100 = 1105 characters is refused with the
    // same code as one that cannot start.
    EXPECT_EQ(RunCommandLine("true " + std::string(1100, 'x')), -100);
}

TEST(HttpTransferHelpers, InvalidateHistoryDataReachesTheInstalledHandler) {
    InvalidateHistoryData(1, 5, {});  // nothing installed: no effect
    uint16_t market = 0;
    int32_t period = 0;
    std::vector<uint32_t> ids;
    SetMarkReloadHandler([&](uint16_t m, int32_t p, const std::vector<uint32_t>& i) {
        market = m, period = p, ids = i;
    });
    InvalidateHistoryData(3, 6, {7, 8});
    // The handler holds references to this test's locals, so it must be removed before they go out
    // of scope.
    SetMarkReloadHandler(nullptr);
    EXPECT_EQ(market, 3);
    EXPECT_EQ(period, 6);
    EXPECT_EQ(ids, (std::vector<uint32_t>{7, 8}));
}

}  // namespace
