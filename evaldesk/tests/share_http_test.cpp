/*
 * Exercises picture upload, URL fetch, the address and encoding rules and the user-name lookup
 * against a local HTTP server. The fixture writes what the code under test reads: a token file
 * holding the user and an ini file holding the sharing host. A test then changes one of these
 * inputs, or the proxy or DNS settings, makes the call and compares the result with what the
 * server's routes recorded. The DNS settings outlive a test, so the fixture resets them on the way
 * in and out.
 */
#include "evaldesk/share_http.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "feedgate/common/http_settings.h"
#include "platform/system/ini_file.h"
#include "platform/text/text.h"
#include "share_routes.h"
#include "test_dns.h"
#include "test_proxy.h"
#include "testkit/support/test_environment.h"

namespace fs = std::filesystem;
namespace fc = feedgate::common;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The sharing service on a local server, a signed-in user in the token file
// and the sharing host pointed at the server; no proxy.
class ShareHttp : public ::testing::Test {
protected:
    void SetUp() override {
        routes_.addRoutes(server_);
        // Port 0 asks for any free port; the tests get the real one from port() and baseUrl().
        ASSERT_TRUE(server_.start(0));
        home_ = testkit::testFolders().home;
        fs::create_directories(home_ / "sys");
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before anything can read it.
        std::ofstream(home_ / "token.dat") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                           << "<wapuser><username>" << plat::text::toUtf8(L"张三")
                                           << "</username><autologincookie>SECRETCOOKIE</autologincookie></wapuser>";
        setShareHost(server_.baseUrl());
        picture_ = testkit::testFolders().temp / "chart.png";
        std::ofstream(picture_, std::ios::binary) << "PNGDATA";
        fc::setDnsServersPreferred(false);
    }
    // Removes Log as well, because errorLog() reads whatever lies there and would otherwise see an
    // earlier test's entries. The DNS server list goes back to its default since one test points
    // it at a local server that is gone afterwards.
    void TearDown() override {
        server_.stop();
        fs::remove(home_ / "token.dat");
        fs::remove(home_ / "sys" / "talvor.ini");
        fs::remove(picture_);
        fs::remove_all(home_ / "Log");
        fc::setDnsServersPreferred(false);
        fc::setDnsServers(fc::kDefaultDnsServers);
    }
    // Can be called again after SetUp to replace the host; the DNS test does so.
    void setShareHost(const std::string& host) {
        plat::sys::writePrivateProfileString(L"share", L"host", plat::text::fromUtf8(host), home_ / "sys" / "talvor.ini");
    }
    // Joins the log files in directory order, which is unspecified, so callers search the result
    // for a piece of text and don't compare it whole. No folder means no log, and gives an empty
    // string.
    std::string errorLog() const {
        std::string all;
        if (!fs::exists(home_ / "Log")) return all;
        for (const auto& entry : fs::directory_iterator(home_ / "Log")) all += readAll(entry.path());
        return all;
    }

    // Both spellings are cleared, since a proxy set in the shell that runs the tests could catch
    // the requests meant for the local server. As members they take effect before SetUp runs.
    testkit::ScopedEnv noProxy_[4] = {{"http_proxy", std::nullopt},
                                      {"HTTP_PROXY", std::nullopt},
                                      {"all_proxy", std::nullopt},
                                      {"ALL_PROXY", std::nullopt}};
    testkit::HttpServer server_;
    testkit::ShareRoutes routes_;
    fs::path home_, picture_;
};

TEST_F(ShareHttp, UploadSendsPictureAndEncodedUserName) {
    std::string address = "before";
    ASSERT_TRUE(evaldesk::uploadSharedPicture(picture_.string(), address));
    EXPECT_EQ(address, server_.baseUrl() + "/pic/1/chart.png");
    const auto upload = routes_.lastUpload();
    EXPECT_EQ(upload.bytes, "PNGDATA");
    EXPECT_EQ(upload.filename, "chart.png");
    // The token file holds UTF-8, but the name is sent as GBK: two characters, four bytes, four
    // escapes. UTF-8 would give six, so a skipped conversion shows up here.
    EXPECT_EQ(upload.username, "%D5%C5%C8%FD");  // 张三 in GBK
    EXPECT_EQ(upload.userAgent, "QIRVO");
    EXPECT_EQ(gGet_userName(), plat::text::toGbk(L"张三"));
}

// A failed upload returns false and leaves the caller's address as it was, whether it failed
// before or after sending.
TEST_F(ShareHttp, UploadFailures) {
    struct Case {
        const char* what;
        testkit::ShareRoutes::Answer answer;
        bool pictureExists;
        // Tells the two kinds of failure apart: a missing picture must be noticed before anything
        // is sent, even though the server stands ready with a good answer.
        int uploadsSeen;
    } cases[] = {
        {"answer without an address", testkit::ShareRoutes::Answer::Ok, true, 1},
        {"server error", testkit::ShareRoutes::Answer::Error, true, 1},
        {"picture missing", testkit::ShareRoutes::Answer::Address, false, 0},
    };
    for (const Case& c : cases) {
        // The routes keep counting from row to row, so each row looks only at its own increase.
        const int before = routes_.uploads();
        routes_.setAnswer(c.answer);
        const std::string path = c.pictureExists ? picture_.string() : (picture_.string() + ".gone");
        std::string address = "kept";
        EXPECT_FALSE(evaldesk::uploadSharedPicture(path, address)) << c.what;
        EXPECT_EQ(address, "kept") << c.what;
        EXPECT_EQ(routes_.uploads() - before, c.uploadsSeen) << c.what;
    }
}

// In these rows an answer counts as an address when it has a colon, a slash or a backslash; "c:",
// "a/b" and "a\b" try each one alone. "OK" and the empty answer have none of them.
TEST_F(ShareHttp, AddressRule) {
    struct Case {
        const char* answer;
        bool address;
    } cases[] = {{"OK", false}, {"", false}, {"http://x/y.png", true}, {"a/b", true}, {"c:", true}, {"a\\b", true}};
    for (const Case& c : cases) EXPECT_EQ(evaldesk::isShareAddress(c.answer), c.address) << c.answer;
}

// Encoding works byte by byte, so the GBK pair D5 C5 becomes two escapes. A space turns into %20,
// not a plus sign, and the marks in the second row pass unchanged.
TEST_F(ShareHttp, UriComponentEncoding) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abcXYZ019", "abcXYZ019"},
        {"-_.!~*'()", "-_.!~*'()"},
        {"a b&c=d/e", "a%20b%26c%3Dd%2Fe"},
        {"\xD5\xC5", "%D5%C5"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(evaldesk::encodeUriComponent(c.in), c.out) << c.in;
}

// Three ways to have no user: no file, XML that is cut short, and sound XML without a username
// element. Each gives an empty name, and the last file is still in place for the upload below.
TEST_F(ShareHttp, UserNameMissing) {
    fs::remove(home_ / "token.dat");
    EXPECT_EQ(gGet_userName(), "");
    std::ofstream(home_ / "token.dat") << "<wapuser><broken>";
    EXPECT_EQ(gGet_userName(), "");
    std::ofstream(home_ / "token.dat", std::ios::trunc) << "<wapuser><other>x</other></wapuser>";
    EXPECT_EQ(gGet_userName(), "");
    // Without a user the picture is still shared, with an empty name.
    std::string address;
    ASSERT_TRUE(evaldesk::uploadSharedPicture(picture_.string(), address));
    EXPECT_EQ(routes_.lastUpload().username, "");
}

// An empty host leaves the Host header as the URL has it, port included, while "pics.example"
// replaces it. A null cookie makes the server see an empty one.
TEST_F(ShareHttp, FetchSendsHostAndCookieAndLogsFailuresWithoutCookie) {
    struct Case {
        const char* path;
        const char* cookie;
        std::string host;
        bool ok;
        std::string body;
    } cases[] = {
        {testkit::ShareRoutes::kEcho, "sid=SECRETCOOKIE", "pics.example", true, "host=pics.example;cookie=sid=SECRETCOOKIE"},
        {testkit::ShareRoutes::kEcho, nullptr, "", true,
         "host=127.0.0.1:" + std::to_string(server_.port()) + ";cookie="},
        {"/nothing-here", "sid=SECRETCOOKIE", "", false, ""},
    };
    for (const Case& c : cases) {
        // A local copy, because the cookie is passed as a writable pointer; the null case stays
        // null and is not turned into an empty string.
        std::string cookie = c.cookie ? c.cookie : "";
        std::string answer;
        EXPECT_EQ(gGet_URLFile((server_.baseUrl() + c.path).c_str(), c.cookie ? cookie.data() : nullptr, answer, 5000,
                               c.host),
                  c.ok)
            << c.path;
        if (c.ok) { EXPECT_EQ(answer, c.body) << c.path; }
    }
    const std::string log = errorLog();
    // The curl code is 0 because the transfer itself worked; the 404 status alone makes this fetch
    // a failure.
    EXPECT_NE(log.find("GetURLData Failed! URL:" + server_.baseUrl() + "/nothing-here retCode:404curlCode:0"),
              std::string::npos)
        << log;
    // The failing row did send the cookie, so this shows that the log entry leaves it out.
    EXPECT_EQ(log.find("SECRETCOOKIE"), std::string::npos);
}

TEST_F(ShareHttp, ThroughAnHttpProxy) {
    testkit::driversim::TestProxy proxy;
    ASSERT_TRUE(proxy.start());
    // Overrides the fixture's cleared variable for this test only.
    testkit::ScopedEnv env("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.port()));
    std::string address;
    ASSERT_TRUE(evaldesk::uploadSharedPicture(picture_.string(), address));
    EXPECT_EQ(proxy.lastKind(), "http");
    // The request must also arrive at the real server, not just at the proxy.
    EXPECT_EQ(routes_.uploads(), 1);
    std::string answer;
    EXPECT_TRUE(gGet_URLFile((server_.baseUrl() + testkit::ShareRoutes::kEcho).c_str(), nullptr, answer, 5000, ""));
    // Two requests have been made by now, the upload and the fetch, hence at least two tunnels.
    EXPECT_GE(proxy.tunnels(), 2);
    proxy.stop();
}

// Names under .invalid are reserved and don't resolve in public DNS, so the normal lookup fails
// and only the test's DNS server can supply the address.
TEST_F(ShareHttp, UnresolvedHostIsRetriedThroughTheDnsServers) {
    testkit::driversim::TestDns dns({"share.evaldesk.invalid"});
    ASSERT_TRUE(dns.start());
    fc::setDnsServers("127.0.0.1:" + std::to_string(dns.port()));
    // DNS yields an address but no port, so the URL has to carry the server's port.
    setShareHost("http://share.evaldesk.invalid:" + std::to_string(server_.port()));
    std::string address;
    ASSERT_TRUE(evaldesk::uploadSharedPicture(picture_.string(), address));
    EXPECT_GT(dns.queries(), 0);
    EXPECT_FALSE(fc::dnsServersPreferred());  // an upload's retry is not remembered

    std::string answer;
    const std::string url = "http://share.evaldesk.invalid:" + std::to_string(server_.port()) + testkit::ShareRoutes::kEcho;
    // The fetch has to come after the upload: it leaves the preference set, and the check above
    // expects it to be still clear.
    EXPECT_TRUE(gGet_URLFile(url.c_str(), nullptr, answer, 5000, ""));
    EXPECT_TRUE(fc::dnsServersPreferred());  // a fetch's retry is
    dns.stop();
}

}  // namespace
