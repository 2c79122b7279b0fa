// Downloads into a local file over the local web server.
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "http_server.h"
#include "terminal/helpers/download_to_file.h"
#include "terminal/shell/logout_request.h"
#include "testkit/support/file_size_limit.h"
#include "testkit/support/test_environment.h"

namespace {

namespace fs = std::filesystem;

// Checks DownloadToFile against a web server run inside the test, which answers with a dated file,
// an undated one, a redirect and a 304. SetUp registers these routes and then starts the server,
// and the tests seed a local file, download over it and compare the return code, content and
// times. Tests that need a dead address stop the server themselves, so the stop in TearDown may be
// the second one. The folder is emptied before and after each test.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testkit::testFolders().temp / "download";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        server_.route("GET", "/list.txt", [](const testkit::HttpRequest&) {
            testkit::HttpResponse r;
            r.body = "1,2,3\n";
            r.headers["Last-Modified"] = "Wed, 02 Dec 2026 08:30:00 GMT";
            return r;
        });
        server_.route("GET", "/plain.txt", [](const testkit::HttpRequest&) {
            testkit::HttpResponse r;
            r.body = "plain";
            return r;
        });
        // The redirect carries its own date, in 2015, so taking the time from the first answer
        // would show up as a wrong file time. The base address is asked for when the request
        // arrives, since the route is registered before the server starts.
        server_.route("GET", "/moved", [this](const testkit::HttpRequest&) {
            testkit::HttpResponse r;
            r.status = 302;
            r.headers["Location"] = server_.baseUrl() + "/list.txt";
            r.headers["Last-Modified"] = "Thu, 01 Jan 2015 00:00:00 GMT";
            return r;
        });
        server_.route("GET", "/same", [](const testkit::HttpRequest&) {
            testkit::HttpResponse r;
            r.status = 304;
            return r;
        });
        ASSERT_TRUE(server_.start());
    }
    void TearDown() override {
        server_.stop();
        fs::remove_all(folder_);
    }
    // Reads in binary so the bytes compare exactly. A file that can't be opened gives an empty
    // string, the same as an empty file, so a test for absence needs fs::exists instead.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path folder_;
    testkit::HttpServer server_;
};

TEST_F(DownloadTest, ResultsFileContentAndTimes) {
    struct Case {
        const char* path;
        int result;
        const char* body;  // nullptr: not checked
        // Seconds since 1970 in UTC: Wed, 02 Dec 2026 08:30:00 GMT is day 20789, and 20789 * 86400
        // + 30600 = 1796200200.
        long modified;     // 0: the time the file was written
    };
    const Case cases[] = {
        {"/list.txt", 0, "1,2,3\n", 1796200200},
        {"/moved", 0, "1,2,3\n", 1796200200},  // the final answer's time
        {"/plain.txt", 0, "plain", 0},
        {"/same", 6, nullptr, 0},
        {"/missing", 7, nullptr, 0},
    };
    for (const Case& c : cases) {
        const fs::path local = folder_ / "out.txt";
        {
            // Written anew for each case, so a result left by the case before can't pass for this
            // one. The block closes the stream, which puts the text on disk before the download
            // starts.
            std::ofstream old(local);
            old << "older content that must go";
        }
        const std::time_t before = std::time(nullptr);
        EXPECT_EQ(DownloadToFile(server_.baseUrl() + c.path, "proxy", "user", "secret", local.string(), ""), c.result)
            << c.path;
        // Only a whole answer of status 200 replaces the file.
        EXPECT_EQ(read(local), c.body ? c.body : "older content that must go") << c.path;
        struct stat st {};
        ASSERT_EQ(::stat(local.c_str(), &st), 0);
        if (c.modified != 0) {
            EXPECT_EQ(st.st_mtime, c.modified) << c.path;
            // Only the modification time comes from the header; the access time must not lie
            // before the start of the call.
            EXPECT_GE(st.st_atime, before) << c.path;
        } else {
            // One second of slack, because for /same and /missing the file is still the one
            // written just before the clock was read.
            EXPECT_GE(st.st_mtime, before - 1) << c.path;
        }
    }
    // An error page never takes the file's name.
    const fs::path local = folder_ / "missing.txt";
    // Here no earlier file exists, so this shows that a failed download doesn't create one either.
    EXPECT_EQ(DownloadToFile(server_.baseUrl() + "/missing", "", "", "", local.string(), ""), 7);
    EXPECT_FALSE(fs::exists(local));
}

TEST_F(DownloadTest, AFullDiskOrACutTransferLeavesTheOldFileAndNoPart) {
    server_.route("GET", "/big", [](const testkit::HttpRequest&) {
        testkit::HttpResponse r;
        r.body = std::string(64 * 1024, 'b');
        return r;
    });
    const fs::path local = folder_ / "big.dat";
    std::ofstream(local) << "old";
    {
        // The body is 65536 bytes, 64 times this limit, so the data can't be written in full. The
        // block ends the limit before the second half of the test.
        testkit::FileSizeLimit full(1024);
        EXPECT_EQ(DownloadToFile(server_.baseUrl() + "/big", "", "", "", local.string(), ""), 1);
    }
    EXPECT_EQ(read(local), "old");
    // The port is noted before the stop, so the next address points to where the server was
    // listening and the connection fails.
    const std::uint16_t port = server_.port();
    server_.stop();
    EXPECT_EQ(DownloadToFile("http://127.0.0.1:" + std::to_string(port) + "/big", "", "", "", local.string(), ""), 1);
    EXPECT_EQ(read(local), "old");
    std::vector<std::string> names;
    // Listing the folder finds a leftover under whatever name it was given. With a single name
    // expected, the unspecified order of the iterator doesn't matter.
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"big.dat"}) << "no partial file is left";
}

TEST_F(DownloadTest, FailedTransferAndRefusedNames) {
    const fs::path local = folder_ / "out.txt";
    const std::uint16_t port = server_.port();
    server_.stop();
    EXPECT_EQ(DownloadToFile("http://127.0.0.1:" + std::to_string(port) + "/list.txt", "", "", "", local.string(), ""),
              1);

    const fs::path kept = folder_ / "kept.txt";
    {
        std::ofstream old(kept);
        old << "kept";
    }
    // 19 characters plus 500 make an address of 519. The existing file must survive the refusal.
    const std::string longUrl = "http://127.0.0.1:1/" + std::string(500, 'a');
    EXPECT_EQ(DownloadToFile(longUrl, "", "", "", kept.string(), ""), 1);
    EXPECT_EQ(read(kept), "kept");
    // The last part of the path alone has 250 characters, close to the 255 that common Linux file
    // systems allow for one name.
    const std::string longName = (folder_ / std::string(250, 'n')).string();
    EXPECT_EQ(DownloadToFile("http://127.0.0.1:1/x", "", "", "", longName, ""), 1);
    EXPECT_FALSE(fs::exists(longName));
}

TEST(LogoutRequestTest, TheNameIsEscapedInTheSystemCodePageAndReachesTheService) {
    struct Row {
        const char* user;
        const char* query;
    };
    // Letters, digits and the underscore stay as they are, while &, = and # become %26, %3D and
    // %23. An empty name still gives an address, ending in "username=".
    const Row rows[] = {
        {"zhang_3", "zhang_3"},
        {"a&b=c#d", "a%26b%3Dc%23d"},
        {"\xE5\xBC\xA0", "%D5%C5"},  // one Chinese character, two GBK bytes
        {"", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(shell::LogoutAddress("http://h", r.user), std::string("http://h/logout.php?username=") + r.query);

    testkit::HttpServer server;
    std::vector<testkit::HttpRequest> seen;
    // The handler may run on another thread than the test, so both sides take this lock before
    // touching the list.
    std::mutex lock;
    server.route("GET", "/logout.php", [&](const testkit::HttpRequest& request) {
        std::lock_guard guard(lock);
        seen.push_back(request);
        return testkit::HttpResponse{};
    });
    ASSERT_TRUE(server.start());
    shell::SendLogoutRequest(shell::LogoutAddress(server.baseUrl(), "a&b"));
    std::lock_guard guard(lock);
    ASSERT_EQ(seen.size(), 1u);
    // The name comes back whole as one pair. Sent unescaped, "a&b" would be split at the & and the
    // name would be just "a".
    EXPECT_EQ(seen[0].query, (std::map<std::string, std::string>{{"username", "a&b"}}));
    EXPECT_EQ(seen[0].headers["user-agent"], "curl/7.21.1 (i386-pc-win32) libcurl/7.21.1");
}

}  // namespace
