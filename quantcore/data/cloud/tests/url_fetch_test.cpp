// The two HTTP functions against local servers.
#include <fstream>
#include <iterator>

#include "cloud_fixture.h"
#include "dns_stub.h"

namespace cloud_test {
namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives the local server one route per outcome: the received Host header, a plain body, a redirect
// and an error page.
class UrlFetch : public LocalService {
protected:
    void SetUp() override {
        LocalService::SetUp();
        server_.route("GET", "/echo-host", [](const testkit::HttpRequest& r) {
            auto it = r.headers.find("host");
            return testkit::HttpResponse{200, {}, it == r.headers.end() ? "" : it->second};
        });
        server_.route("GET", "/ok", [](const testkit::HttpRequest&) { return testkit::HttpResponse{200, {}, "hello"}; });
        server_.route("GET", "/moved", [](const testkit::HttpRequest&) {
            return testkit::HttpResponse{302, {{"Location", "/ok"}}, ""};
        });
        server_.route("GET", "/missing", [](const testkit::HttpRequest&) {
            return testkit::HttpResponse{404, {}, "error page"};
        });
    }
};

TEST_F(UrlFetch, DataResultsHostHeaderAndBodies) {
    struct Case {
        const char* path;
        std::string host;
        bool ok;
        std::string body;
    };
    // The port is not HTTP's default, so curl's own Host header includes it.
    const std::string own = "127.0.0.1:" + std::to_string(server_.port());
    // A redirect is followed to its final body. A 404 returns false, yet its body still ends up in
    // out.
    const Case cases[] = {{"/echo-host", "", true, own},
                          {"/echo-host", "abc", true, "abc"},
                          {"/moved", "", true, "hello"},
                          {"/missing", "", false, "error page"}};
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(quantcore::GetURLData(out, c.host, url(c.path).c_str()), c.ok) << c.path;
        EXPECT_EQ(out, c.body) << c.path;
    }
    std::string out;
    // The scheme is refused before anything is read, so out stays empty.
    EXPECT_FALSE(quantcore::GetURLData(out, "", "file:///etc/passwd"));  // only http(s)
    EXPECT_EQ(out, "");
}

TEST_F(UrlFetch, FileResults) {
    const auto target = folder_ / "got.bin";
    EXPECT_EQ(quantcore::GetURLFile("x.test", url("/echo-host").c_str(), target.string(), 0), 0);
    EXPECT_EQ(readFile(target), "x.test");
    // Result 1 means that a response came with a status other than 200; its body is still written
    // to the file.
    EXPECT_EQ(quantcore::GetURLFile("", url("/missing").c_str(), target.string(), 5000), 1);
    EXPECT_EQ(readFile(target), "error page");
    // Result 2 covers a target that cannot be opened and, after the server stops, a transfer that
    // gets no response.
    EXPECT_EQ(quantcore::GetURLFile("", url("/ok").c_str(), (folder_ / "no" / "such" / "f").string(), 0), 2);
    server_.stop();
    EXPECT_EQ(quantcore::GetURLFile("", url("/ok").c_str(), target.string(), 0), 2);
}

TEST_F(UrlFetch, HttpProxyOnlyWhenHttpKind) {
    testkit::HttpServer proxy;
    // curl sends an HTTP proxy the full URL, so the echoed target shows which address was asked
    // for. The example host itself never has to resolve.
    proxy.route("*", "*", [](const testkit::HttpRequest& r) {
        return testkit::HttpResponse{200, {}, "via proxy " + r.target};
    });
    ASSERT_TRUE(proxy.start(0));
    ::setenv("http_proxy", proxy.baseUrl().c_str(), 1);
    std::string out;
    EXPECT_TRUE(quantcore::GetURLData(out, "", "http://quotes.example.test/ok"));
    EXPECT_EQ(out, "via proxy http://quotes.example.test/ok");
    ::unsetenv("http_proxy");
    ::setenv("all_proxy", ("socks5://" + proxy.baseUrl().substr(7)).c_str(), 1);  // SOCKS: not used
    // GetURLData appends to out, so the proxy's text must be cleared first. The body hello then
    // shows that the request went straight to the server.
    out.clear();
    EXPECT_TRUE(quantcore::GetURLData(out, "", url("/ok").c_str()));
    EXPECT_EQ(out, "hello");
    ::unsetenv("all_proxy");
    proxy.stop();
}

TEST_F(UrlFetch, UnresolvedNameRetriedThroughFallbackServers) {
    wiretest::DnsStub dns;
    auto s = quantcore::data::formulaSettings();
    // The stub listens on a free local port, which is handed over as the only fallback server.
    s.fallback_dns_servers = "127.0.0.1:" + std::to_string(dns.port());
    quantcore::data::setFormulaSettings(s);
    // Names under .invalid are reserved and do not resolve, so the first attempt fails and only
    // the stub can supply the address.
    const std::string target = "http://cloud.talvor.invalid:" + std::to_string(server_.port()) + "/ok";
    std::string out;
    EXPECT_TRUE(quantcore::GetURLData(out, "", target.c_str()));
    EXPECT_EQ(out, "hello");
    // The 200 answer reached through the fallback servers switches them on for later requests in
    // this process.
    EXPECT_TRUE(quantcore::fallback_dns_in_use());
    // The other function resolves through the fallback servers from the start.
    const int before = dns.questions();
    EXPECT_EQ(quantcore::GetURLFile("", target.c_str(), (folder_ / "f").string(), 0), 0);
    // More questions than before show that GetURLFile asked the stub itself.
    EXPECT_GT(dns.questions(), before);
}

}  // namespace
}  // namespace cloud_test
