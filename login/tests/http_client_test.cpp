/*
 * Runs the client's HTTP code against a local server: the login exchange with its token and cookie
 * files, plain GETs, conditional and background downloads, and the user type query. The fixture
 * starts a server for each test with two accounts, one file, a version text and a route that
 * fails, and gives the client a folder for what it writes. Most checks look at both ends, at the
 * result and files on the client's side and at the requests the server recorded. Failure cases
 * also check that earlier files stay as they were. The cookie line parser is tested alone, without
 * a server.
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file_helpers.h"
#include "login_exchange.h"
#include "login_log.h"
#include "temp_folder.h"
#include "testkit/httpd/login_routes.h"
#include "testkit/support/file_size_limit.h"
#include "testkit/support/wait_for.h"
#include "token_files.h"
#include "user_type_query.h"

namespace {

// The same name in two encodings: the login form sends the GBK bytes, while the token read back
// afterwards holds UTF-8.
const std::string kAccountGbk = "\xD5\xC5\xC8\xFD";          // 张三
const std::string kAccountUtf8 = "\xE5\xBC\xA0\xE4\xB8\x89";  // 张三
const std::string kPasswordGbk = "p\xC3\xDC w&1";             // p密 w&1
// Modification time the server gives data.zip. The download tests expect it on the local file and
// set older files relative to it.
constexpr std::time_t kPackTime = 1700000000;

class HttpClientTest : public login::test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        testkit::LoginRoutes routes;
        // After the password come the UTF-8 name, the login-state cookie, the snap cookie and the
        // user type, which tests below look for in the token and in from.txt.
        routes.addAccount(kAccountGbk, {kPasswordGbk, kAccountUtf8, "LSC", "SNC", "VIP", 1});
        routes.addAccount("banned", {"pw", "banned", "", "", "", -3});
        routes.addFile("data.zip", {std::string(4000, 'd'), kPackTime});
        routes.setVersionXml("<TalvorUpgrade><CurrentAppVersion>3</CurrentAppVersion></TalvorUpgrade>");
        routes.addRoutes(server_);
        server_.route("GET", "/fail", [](const testkit::HttpRequest&) {
            return testkit::HttpResponse{500, {}, "boom"};
        });
        ASSERT_TRUE(server_.start());
        // Ends in a question mark because the request builder appends its first parameter
        // directly.
        passport_ = server_.baseUrl() + testkit::LoginRoutes::kPassport + "?";
    }
    std::string url(const std::string& path) const { return server_.baseUrl() + path; }

    testkit::HttpServer server_;
    std::string passport_;
    stHttpConnection direct_;
};

TEST_F(HttpClientTest, AccountLoginWritesTokenFilesAndCookies) {
    const LoginRequest request = BuildPassportRequest(passport_, kAccountGbk, kPasswordGbk);
    EXPECT_EQ(request.url, passport_ + "fromhost=QV_talvor");
    // The encoding works on GBK bytes, and the space and the ampersand in the password become %20
    // and %26. A bare ampersand would end the password field early.
    EXPECT_EQ(request.form, "username=%D5%C5%C8%FD&password=p%C3%DC%20w%261");
    stCookieItem cookies[6];
    const auto result = RunLoginExchange(request, passport_, ConnectionAttempts(direct_, ""), dir_,
                                         cookies, 6, ExchangeKind::Account, true);
    ASSERT_TRUE(result.accepted) << std::string(result.message.begin(), result.message.end());
    // The password is posted, never part of the address.
    const auto sent = server_.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].target.find("password"), std::string::npos) << sent[0].target;
    EXPECT_EQ(sent[0].body, request.form);
    // Index of the connection attempt that got an answer; 0 is the first. It is -1 where none did.
    EXPECT_EQ(result.attempt, 0);
    ASSERT_EQ(result.cookieCount, 1);
    EXPECT_STREQ(cookies[0].name, "QirvoSession");
    EXPECT_STREQ(cookies[0].value, "LSC");
    const CTokenReader token(dir_ / "token.dat");
    EXPECT_EQ(token.GetUserName(), kAccountUtf8);
    EXPECT_EQ(token.GetLoginStateCookie(), "LSC");
    EXPECT_EQ(token.GetSnapCookie(), "SNC");
    // These files hold what proves the login, so group and others get no access.
    for (const char* name : {"token.dat", "token.tmp", "qirvo_cookie.jar"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir_ / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "qirvo_temp.$$$")) << "the answer's file goes once it is read";
}

TEST_F(HttpClientTest, RejectedAndUnreachableLoginsGiveTheirTexts) {
    struct Case {
        LoginRequest request;
        std::wstring message;
        int attempt;
    };
    // A rejection is still an answer: it reports attempt 0 and is not repeated. A status of 500
    // counts as no answer, so the other ways are tried and the attempt ends as -1.
    const Case cases[] = {
        {BuildPassportRequest(passport_, kAccountGbk, "wrong"), L"用户名或密码错误", 0},
        {BuildPassportRequest(passport_, "banned", "pw"), L"用户被禁止登录", 0},
        {BuildPassportRequest(passport_, "", ""), L"用户名或密码为空", 0},
        {{url("/fail?"), {}}, kNoInternetText, -1},
    };
    // Put there once for all cases: a login that fails must leave the token of an earlier one
    // untouched.
    put("token.dat", "previous");
    for (const auto& c : cases) {
        const auto result = RunLoginExchange(c.request, passport_, ConnectionAttempts(direct_, ""), dir_,
                                             nullptr, 0, ExchangeKind::Account, true);
        EXPECT_FALSE(result.accepted);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.attempt, c.attempt);
        EXPECT_EQ(read(dir_ / "token.dat"), "previous");
    }
    EXPECT_EQ(server_.requests().size(), 3u + 4u);  // the failing service was tried four times
}

// A passport that takes the connection and says nothing is told as a
// passport without an answer after one attempt's limit, not as a machine
// without a network after every attempt's.
TEST_F(HttpClientTest, ASilentPassportIsToldAsATimeoutAfterOneAttempt) {
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    // The port stays 0, so bind picks a free one and getsockname below reads it back for the
    // address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 8), 0);  // connections wait in the backlog, never answered
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    LoginRequest request = BuildPassportRequest(
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/passport?", kAccountGbk, kPasswordGbk);
    // Keeps the wait short; the server will not answer however long the limit is.
    request.timeoutSeconds = 1;
    const auto result = RunLoginExchange(request, passport_, ConnectionAttempts(direct_, ""), dir_, nullptr, 0,
                                         ExchangeKind::Account, true);
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.message, kLoginTimedOutText);
    EXPECT_EQ(result.attempt, -1);
    int connections = 0;
    // Without this, accept would block once the backlog is empty and the counting loop would not
    // end.
    ASSERT_EQ(::fcntl(silent, F_SETFL, O_NONBLOCK), 0);
    for (int c; (c = ::accept(silent, nullptr, nullptr)) >= 0; ++connections) ::close(c);
    EXPECT_EQ(connections, 1) << "the other ways to the passport were not tried";
    ::close(silent);
}

// A password goes over plain http only where the deployment allows it:
// otherwise nothing is sent at all.
TEST_F(HttpClientTest, PlainHttpLoginIsRefusedUnlessAllowed) {
    // The refused flag tells this case from a passport that gave no answer, since both report
    // attempt -1.
    for (const ExchangeKind kind : {ExchangeKind::Account, ExchangeKind::Outside}) {
        const auto result = RunLoginExchange(BuildPassportRequest(passport_, kAccountGbk, kPasswordGbk), passport_,
                                             ConnectionAttempts(direct_, ""), dir_, nullptr, 0, kind, false);
        EXPECT_FALSE(result.accepted);
        EXPECT_TRUE(result.refused);
        EXPECT_EQ(result.attempt, -1);
        EXPECT_EQ(result.message, kPlainHttpLoginText);
    }
    EXPECT_TRUE(server_.requests().empty());
}

// A redirect to plain http is not followed, by any kind of request: the
// login's form and cookies would go there in clear.
TEST_F(HttpClientTest, RedirectsToPlainHttpAreNotFollowed) {
    // The target answers 200 on the same server, so a client that followed the redirect would both
    // succeed and leave a /landing request behind.
    server_.route("*", "/moved", [this](const testkit::HttpRequest&) {
        return testkit::HttpResponse{302, {{"Location", url("/landing")}}, ""};
    });
    server_.route("*", "/landing", [](const testkit::HttpRequest&) {
        return testkit::HttpResponse{200, {}, "landed"};
    });
    std::string reply;
    int count = 0;
    EXPECT_NE(HttpRequestWithCookies(url("/moved"), direct_, (dir_ / "jar").string(), reply, nullptr, count,
                                     "password=secret"),
              HTTP_OK);
    std::string body;
    EXPECT_FALSE(HttpGetString(url("/moved"), direct_, body));
    EXPECT_NE(HttpDownloadFile(url("/moved"), direct_, (dir_ / "x").string(), true, nullptr, false), HTTP_OK);
    for (const auto& r : server_.requests()) EXPECT_NE(r.path, "/landing");
}

TEST_F(HttpClientTest, CookieTableTakesTheFirstCookiesUpToItsRoom) {
    std::string jar;
    // Seven session cookies for the server's host, one more than the table holds, before the login
    // adds its own. Fields are separated by tabs: domain, tail match, path, secure, expiry, name
    // and value.
    for (int i = 0; i < 7; ++i)
        jar += "127.0.0.1\tFALSE\t/\tFALSE\t0\tc" + std::to_string(i) + "\tv\n";
    put("qirvo_cookie.jar", jar);
    stCookieItem cookies[6];
    // Carries the table's room into the call and the number of filled entries out of it, so it is
    // set again before the next call.
    int count = 6;
    std::string reply;
    const LoginRequest login = BuildPassportRequest(passport_, kAccountGbk, kPasswordGbk);
    ASSERT_EQ(HttpRequestWithCookies(login.url, direct_, (dir_ / "qirvo_cookie.jar").string(), reply,
                                     cookies, count, login.form),
              HTTP_OK);
    EXPECT_EQ(count, 6);
    EXPECT_NE(reply.find("<wapuser>"), std::string::npos);
    EXPECT_NE(read(dir_ / "qirvo_cookie.jar").find("QirvoSession"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "qirvo_cookie.jar").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A full disk while the jar is rewritten: the jar stays whole.
    const std::string before = read(dir_ / "qirvo_cookie.jar");
    {
        // Stops a write after 16 bytes, far less than the jar needs. The block ends the limit
        // before the jar is read and the folder is listed.
        testkit::FileSizeLimit full(16);
        count = 6;
        HttpRequestWithCookies(login.url, direct_, (dir_ / "qirvo_cookie.jar").string(), reply, cookies, count,
                               login.form);
    }
    EXPECT_EQ(read(dir_ / "qirvo_cookie.jar"), before);
    // The jar is replaced through a temporary file beside it, which must also go when the write
    // fails.
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
        const std::string name = e.path().filename().string();
        EXPECT_NE(name.rfind(".qirvo_cookie.jar", 0), 0u) << "a temporary of the jar was left: " << name;
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

TEST(ParseCookieLine, ReadsTheSevenFields) {
    stCookieItem item;
    // The HttpOnly prefix is not part of the domain: it sets the flag and is cut off, although a
    // leading # would otherwise look like a comment.
    ASSERT_TRUE(ParseCookieLine("#HttpOnly_.example.cn\tTRUE\t/p\tFALSE\t0\tname\tvalue", item));
    EXPECT_STREQ(item.domain, ".example.cn");
    // The unary plus hands over a promoted copy of the value instead of a reference to the member.
    EXPECT_EQ(+item.httpOnly, 1);
    EXPECT_EQ(+item.tailMatch, 1);
    EXPECT_STREQ(item.path, "/p");
    EXPECT_EQ(+item.secure, 0);
    EXPECT_EQ(+item.expiry, 0);
    EXPECT_STREQ(item.name, "name");
    EXPECT_STREQ(item.value, "value");

    // The line ends in a tab, so the seventh field is present but empty, which is allowed. A line
    // that lacks the tab has six fields and is skipped below.
    ASSERT_TRUE(ParseCookieLine("h\ttrue\t/\tTRUE\t1893456000\tn\t", item));
    EXPECT_EQ(+item.tailMatch, 0);  // "TRUE" only, case-sensitive
    EXPECT_EQ(+item.secure, 1);
    EXPECT_EQ(+item.expiry, 1893456000);
    EXPECT_STREQ(item.value, "");

    // Overlong fields make the whole line fail instead of being cut, as a shortened domain or
    // value would be a different cookie.
    const std::string skipped[] = {
        "h\tTRUE\t/\tFALSE\t0\tname",                                 // six fields
        "h\tTRUE\t/\tFALSE\t0\tn\tv\textra",                          // eight fields
        std::string(128, 'd') + "\tTRUE\t/\tFALSE\t0\tn\tv",         // domain too long
        "h\tTRUE\t/\tFALSE\t0\tn\t" + std::string(1024, 'v'),         // value too long
    };
    for (const auto& line : skipped) EXPECT_FALSE(ParseCookieLine(line, item)) << line.size();
}

TEST_F(HttpClientTest, StatusAndSchemeFailures) {
    std::string body;
    EXPECT_FALSE(HttpGetString(url("/fail"), direct_, body));
    // The status is the only trace of the cause, because the call itself returns just false.
    EXPECT_NE(HttpLastError().find("CURLINFO_RESPONSE_CODE=500"), std::string::npos);
    EXPECT_EQ(HttpDownloadFile(url("/files/none"), direct_, (dir_ / "x").string(), true, nullptr,
                               false),
              HTTP_BAD_STATUS);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x"));
    // The file exists on the machine, so the failure comes from the scheme and not from a missing
    // file.
    EXPECT_FALSE(HttpGetString("file:///etc/passwd", direct_, body));
    // A transfer that fails: the error is GBK from end to end, as the log reads it.
    EXPECT_FALSE(HttpGetString("http://127.0.0.1:1/", direct_, body));
    // The text is converted from GBK before the comparison; mixed encodings would garble the
    // Chinese start. Error 7 is curl's code for a connection that could not be made.
    EXPECT_EQ(AnsiToWide(HttpLastError()).rfind(L"未处理的错误，return error=7(", 0), 0u) << HttpLastError();
    body.clear();
    EXPECT_TRUE(HttpGetString(url(testkit::LoginRoutes::kVersion), direct_, body));
    EXPECT_NE(body.find("<CurrentAppVersion>3"), std::string::npos);
}

TEST_F(HttpClientTest, ConditionalDownloadKeepsServerTimeAndAnswersNotModified) {
    const std::string target = (dir_ / "data.zip").string();
    ASSERT_EQ(HttpDownloadFile(url("/files/data.zip"), direct_, target, true, nullptr, true), HTTP_OK);
    EXPECT_EQ(read(target), std::string(4000, 'd'));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The local file takes the server's time, not the time of the download. The next conditional
    // request depends on it to learn that nothing changed.
    EXPECT_EQ(st.st_mtime, kPackTime);

    EXPECT_EQ(HttpDownloadFile(url("/files/data.zip"), direct_, target, true, nullptr, true),
              HTTP_NOT_MODIFIED);
    EXPECT_EQ(read(target), std::string(4000, 'd'));

    // An older local file is replaced whole, even by a shorter body.
    put("data.zip", std::string(9000, 'o'));
    // The access time is now and the modification time is 1699999900, 100 seconds before the
    // server's. Without this the file just written would look newer than the server's and would
    // not be fetched.
    const struct timespec old[2] = {{0, UTIME_NOW}, {kPackTime - 100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), old, 0), 0);
    EXPECT_EQ(HttpDownloadFile(url("/files/data.zip"), direct_, target, true, nullptr, true), HTTP_OK);
    // The old file had 9000 bytes. Writing 4000 over it in place would leave 5000 old bytes at the
    // end.
    EXPECT_EQ(read(target), std::string(4000, 'd'));

    // On a full disk the download fails and the older file stays whole.
    put("data.zip", "older");
    ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), old, 0), 0);
    {
        // The body has 4000 bytes, so the write fails partway. The older file survives because the
        // new bytes go to a temporary file first, whose name starts with .data.zip. and which must
        // be gone afterwards.
        testkit::FileSizeLimit full(1000);
        EXPECT_EQ(HttpDownloadFile(url("/files/data.zip"), direct_, target, true, nullptr, true),
                  HTTP_TRANSFER_ERROR);
    }
    EXPECT_NE(HttpLastError().find("File too large"), std::string::npos) << HttpLastError();
    EXPECT_EQ(read(target), "older");
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        EXPECT_NE(e.path().filename().string().rfind(".data.zip.", 0), 0u) << e.path();
}

TEST_F(HttpClientTest, AsynchronousDownloadReportsProgressAndStep) {
    std::mutex lock;
    std::vector<std::pair<unsigned, std::uintptr_t>> seen;
    // Called from the download's side while the test polls, so the list is guarded by the mutex.
    // It refers to locals of the test, which is why each download is waited for before the test
    // ends.
    auto notify = [&](unsigned message, std::uintptr_t w, std::intptr_t) {
        std::lock_guard guard(lock);
        seen.emplace_back(message, w);
    };
    // Takes the lock itself, so it must not be called while the lock is held: std::mutex is not
    // recursive.
    auto stepSeen = [&](std::uintptr_t step) {
        std::lock_guard guard(lock);
        for (const auto& [m, w] : seen)
            if (m == UM_UPDATE_STEP && w == step) return true;
        return false;
    };
    const std::string target = (dir_ / "data.zip").string();
    // In this mode 0 says that the download was started. Its outcome arrives later as a step: 1
    // for a file fetched, 3 for one not modified, 2 for a failure.
    ASSERT_EQ(HttpDownloadFile(url("/files/data.zip"), direct_, target, false, notify, true), 0);
    ASSERT_TRUE(testkit::waitFor([&] { return stepSeen(1); }));
    {
        std::lock_guard guard(lock);
        bool progress = false;
        for (const auto& [m, w] : seen) progress = progress || (m == UM_UPDATE_PROGRESS && w > 0);
        EXPECT_TRUE(progress);
    }
    // The list is not cleared between downloads. The waits still work because each of the three
    // outcomes has a different step number.
    ASSERT_EQ(HttpDownloadFile(url("/files/data.zip"), direct_, target, false, notify, true), 0);
    ASSERT_TRUE(testkit::waitFor([&] { return stepSeen(3); }));
    ASSERT_EQ(HttpDownloadFile(url("/files/none"), direct_, target, false, notify, false), 0);
    ASSERT_TRUE(testkit::waitFor([&] { return stepSeen(2); }));
    // The failed download used the same target and must not have touched the file fetched before
    // it.
    EXPECT_EQ(read(target), std::string(4000, 'd'));
}

}  // namespace

namespace {

TEST_F(HttpClientTest, UserTypeQueryKeepsTheBodyWhateverTheStatus) {
    login::TokenFiles files(dir_);
    put("from.txt", "old");
    const std::string service = server_.baseUrl();
    // True means that an answer was stored, not that the user is known. The name goes out as
    // percent-encoded GBK, which the server matches to the account with type VIP.
    ASSERT_TRUE(QueryUserType(service, UrlEncodeComponent(kAccountGbk), files));
    EXPECT_EQ(read(dir_ / "from.txt"), "VIP");
    ASSERT_TRUE(QueryUserType(service, "nobody", files));  // 404 still replaces it
    EXPECT_EQ(read(dir_ / "from.txt"), "unknown");
    // With no connection there is no body to store, so the call fails and the answer from the
    // request before stays.
    EXPECT_FALSE(QueryUserType("http://127.0.0.1:1", "x", files));  // no transfer: kept
    EXPECT_EQ(read(dir_ / "from.txt"), "unknown");
}

}  // namespace
