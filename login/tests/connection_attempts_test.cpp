// The connection settings of the login and download attempts against the
// test proxy and name server: proxy kinds, proxy refusals and the DNS list.
#include <set>

#include "http_client.h"
#include "login_exchange.h"
#include "temp_folder.h"
#include "test_dns.h"
#include "test_proxy.h"
#include "testkit/httpd/login_routes.h"
#include "update_check.h"

namespace {

using testkit::driversim::TestDns;
using testkit::driversim::TestProxy;

// Every test starts with a running server that knows one account and one file, since gtest builds
// a new fixture for each test. Test bodies send their requests through via(), which describes a
// connection by way of a TestProxy, or with a plain stHttpConnection, and they compare the result
// code with what the proxy or name server recorded.
class ConnectionAttemptsTest : public login::test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        testkit::LoginRoutes routes;
        routes.addAccount("user1", {"pw", "user1", "LSC", "SNC", "", 1});
        routes.addFile("pack.7z", {"packed", 1700000000});
        routes.addRoutes(server_);
        // A fatal failure here keeps gtest from running the test body, so url() is not used with a
        // server that failed to start.
        ASSERT_TRUE(server_.start());
    }
    std::string url(const std::string& host, const std::string& path) const {
        return "http://" + host + ":" + std::to_string(server_.port()) + path;
    }
    // The address takes the proxy's port at the moment of the call, so the proxy must have been
    // started first. The kind is passed on unchecked, which lets a test ask for a kind that names
    // no proxy, and the DNS list keeps its default.
    stHttpConnection via(TestProxy& proxy, int kind, std::string user = {},
                         std::string password = {}) const {
        stHttpConnection c;
        c.proxyKind = kind;
        c.proxyAddress = "127.0.0.1:" + std::to_string(proxy.port());
        c.proxyUser = std::move(user);
        c.proxyPassword = std::move(password);
        return c;
    }

    testkit::HttpServer server_;
};

TEST_F(ConnectionAttemptsTest, ProxyKindsCarryTheRequest) {
    struct Case {
        int kind;
        const char* seen;
    };
    for (const Case c : {Case{PROXY_HTTP, "http"}, Case{PROXY_SOCKS5, "socks5"},
                         Case{PROXY_SOCKS4A, "socks4a"}}) {
        // A new proxy for each kind means lastKind() can only come from this round's request, not
        // from an earlier one.
        TestProxy proxy;
        ASSERT_TRUE(proxy.start());
        std::string body;
        EXPECT_TRUE(HttpGetString(url("127.0.0.1", testkit::LoginRoutes::kDataVersion),
                                  via(proxy, c.kind), body))
            << c.kind << " " << HttpLastError();
        // SetUp sets no data version on the routes, and the version served is then "0".
        EXPECT_EQ(body, "0");
        EXPECT_EQ(proxy.lastKind(), c.seen);
    }
    // Other kinds and an empty address go direct.
    TestProxy unused;
    // The proxy really listens, so a request sent to it by mistake would still succeed. The tunnel
    // count of 0 at the end is what shows that both requests went direct.
    ASSERT_TRUE(unused.start());
    stHttpConnection direct = via(unused, 1);
    std::string body;
    EXPECT_TRUE(HttpGetString(url("127.0.0.1", "/update/dataversion"), direct, body));
    direct = via(unused, PROXY_HTTP);
    // The kind stays PROXY_HTTP here, so the empty address alone has to make the request go
    // direct.
    direct.proxyAddress.clear();
    EXPECT_TRUE(HttpGetString(url("127.0.0.1", "/update/dataversion"), direct, body));
    EXPECT_EQ(unused.tunnels(), 0);
}

TEST_F(ConnectionAttemptsTest, ProxyRefusalsGiveTheirResultCodes) {
    TestProxy http;
    http.requireHttpAuthorization("Basic dXNlcjpzZWNyZXQ=");
    ASSERT_TRUE(http.start());
    TestProxy socks;
    socks.requireSocks5Login("user", "secret");
    ASSERT_TRUE(socks.start());

    const std::string target = (dir_ / "pack.7z").string();
    const std::string pack = url("127.0.0.1", "/files/pack.7z");
    const LoginRequest login = BuildPassportRequest(url("127.0.0.1", "/passport?"), "user1", "pw");
    const std::string jar = (dir_ / "jar").string();
    std::string reply;
    int count = 0;

    // Without credentials the file download and the cookie request report the same code. The third
    // call differs from the first only in the user and password, and it gets through.
    EXPECT_EQ(HttpDownloadFile(pack, via(http, PROXY_HTTP), target, true, nullptr, false),
              HTTP_PROXY_AUTH);
    EXPECT_EQ(HttpRequestWithCookies(login.url, via(http, PROXY_HTTP), jar, reply, nullptr, count, login.form),
              HTTP_PROXY_AUTH);
    EXPECT_EQ(HttpDownloadFile(pack, via(http, PROXY_HTTP, "user", "secret"), target, true,
                               nullptr, false),
              HTTP_OK);

    // One rejected SOCKS5 login shows up in three ways: the download returns its own code and
    // leaves an error text, HttpGetString returns false with an empty text, and the cookie request
    // returns the general transfer error.
    EXPECT_EQ(HttpDownloadFile(pack, via(socks, PROXY_SOCKS5, "user", "wrong"), target, true,
                               nullptr, false),
              HTTP_SOCKS_REJECTED);
    // The text has to be read before the next request, because the HttpGetString call below leaves
    // it empty.
    EXPECT_NE(HttpLastError().find("rejected"), std::string::npos);
    std::string body;
    EXPECT_FALSE(HttpGetString(pack, via(socks, PROXY_SOCKS5, "user", "wrong"), body));
    EXPECT_EQ(HttpLastError(), "");
    EXPECT_EQ(HttpRequestWithCookies(login.url, via(socks, PROXY_SOCKS5, "user", "wrong"), jar, reply,
                                     nullptr, count, login.form),
              HTTP_TRANSFER_ERROR);
    EXPECT_EQ(HttpDownloadFile(pack, via(socks, PROXY_SOCKS5, "user", "secret"), target, true,
                               nullptr, false),
              HTTP_OK);
    EXPECT_EQ(socks.lastUser(), "user");
}

TEST_F(ConnectionAttemptsTest, NameServerListReachesAHostTheSystemCannotResolve) {
    // The .test top-level domain is reserved for testing, so the name is expected to resolve only
    // through the TestDns given to the attempts.
    const std::string host = "passport.talvor-login.test";
    TestDns dns({host});
    ASSERT_TRUE(dns.start());
    TestProxy proxy;
    ASSERT_TRUE(proxy.start());
    // The list holds direct, proxy, direct with the DNS list, proxy with the DNS list, in that
    // order. A user's name servers therefore come into play only after both attempts that rely on
    // the system resolver.
    const auto attempts =
        ConnectionAttempts(via(proxy, PROXY_SOCKS4A), "127.0.0.1:" + std::to_string(dns.port()));
    ASSERT_EQ(attempts[0].proxyKind, 0);
    ASSERT_EQ(attempts[1].proxyKind, PROXY_SOCKS4A);
    ASSERT_TRUE(attempts[1].dnsServers.empty());
    ASSERT_EQ(attempts[2].proxyKind, 0);
    ASSERT_EQ(attempts[3].proxyKind, PROXY_SOCKS4A);
    ASSERT_EQ(attempts[3].dnsServers, attempts[2].dnsServers);

    // Without a proxy of the user's the second attempt goes direct as well.
    stHttpConnection none;
    // Attempts 0 and 1 carry no DNS list and cannot find the host, so attempt 2 is the first that
    // can log in, and the result reports that index.
    const auto result = RunLoginExchange(
        BuildPassportRequest(url(host, "/passport?"), "user1", "pw"), url(host, "/passport"),
        ConnectionAttempts(none, attempts[2].dnsServers), dir_, nullptr, 0, ExchangeKind::Account, true);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.attempt, 2);
    // The lower bound leaves room for a resolver that asks more than once for the same name.
    EXPECT_GE(dns.queries(), 1);
}

TEST_F(ConnectionAttemptsTest, UpgradeListUsesTheFirstModeThatWorks) {
    const std::string host = "update.talvor-login.test";
    TestDns dns({host});
    ASSERT_TRUE(dns.start());
    const std::string servers = "127.0.0.1:" + std::to_string(dns.port());
    stHttpConnection none;
    const auto target = dir_ / "version.xml";
    // The result is the index of the attempt that worked. A numeric address needs no name server,
    // so attempt 0 is enough.
    EXPECT_EQ(DownloadUpgradeList(url("127.0.0.1", testkit::LoginRoutes::kVersion),
                                  ConnectionAttempts(none, servers), target),
              0);
    EXPECT_EQ(DownloadUpgradeList(url(host, testkit::LoginRoutes::kVersion),
                                  ConnectionAttempts(none, servers), target),
              2);
    // The name resolves from attempt 2 on, but no route serves this path, so every attempt fails
    // and the result is -1.
    EXPECT_EQ(DownloadUpgradeList(url(host, "/missing"), ConnectionAttempts(none, servers), target),
              -1);
}

}  // namespace
