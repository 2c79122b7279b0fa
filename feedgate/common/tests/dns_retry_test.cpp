#include "feedgate/common/dns_retry.h"

#include <gtest/gtest.h>

#include "dns_stub.h"
#include "feedgate/common/http_fetch.h"
#include "feedgate/common/http_settings.h"
#include "http_server.h"

namespace fc = feedgate::common;

TEST(DnsRetry, ResolveEntryAndUrlParts) {
    EXPECT_EQ(fc::resolveEntry("a.b", 80, "1.2.3.4"), "a.b:80:1.2.3.4");
    // Colons separate the fields of the entry, hence the brackets around an IPv6 address.
    EXPECT_EQ(fc::resolveEntry("a.b", 443, "::1"), "a.b:443:[::1]");
    std::string host;
    int port = 0;
    ASSERT_TRUE(fc::urlHostPort("https://x.example.test/p?q=1", host, port));
    EXPECT_EQ(host, "x.example.test");
    EXPECT_EQ(port, 443);
    ASSERT_TRUE(fc::urlHostPort("http://x.example.test:8080/p", host, port));
    EXPECT_EQ(port, 8080);
    EXPECT_FALSE(fc::urlHostPort("not a url", host, port));
}

TEST(DnsRetry, UnresolvedHostIsRetriedThroughTheDnsServers) {
    wiretest::DnsStub dns;
    testkit::HttpServer server;
    server.route("GET", "/ok", [](const testkit::HttpRequest&) { return testkit::HttpResponse{200, {}, "found"}; });
    ASSERT_TRUE(server.start(0));
    fc::setDnsServers("127.0.0.1:" + std::to_string(dns.port()));
    fc::setDnsServersPreferred(false);

    std::string answer;
    // The top-level name "invalid" is reserved and does not resolve, so the first attempt fails as
    // the retry requires.
    const std::string url = "http://svc.wiretest.invalid:" + std::to_string(server.port()) + "/ok";
    EXPECT_TRUE(GetURLData("", answer, url, 5000));
    EXPECT_EQ(answer, "found");
    EXPECT_EQ(dns.questions() > 0, true);
    // After a retry succeeded, later transfers ask the DNS servers first.
    EXPECT_TRUE(fc::dnsServersPreferred());
    const int before = dns.questions();
    answer.clear();
    EXPECT_TRUE(GetURLData("", answer, url, 5000));
    EXPECT_GT(dns.questions(), before);

    fc::setDnsServersPreferred(false);
    fc::setDnsServers(fc::kDefaultDnsServers);
}
