// Usage reports against the indicator web service of the testkit.
#include "quantcore/data/cloud/index_statistics.h"

#include "cloud_fixture.h"
#include "testkit/indexsvc/formula_routes.h"

namespace cloud_test {
namespace {

// Installs the report routes on the local server before each test. pending() tells what stats_
// still has to send, and routes_.reports() what has arrived.
class UsageReports : public LocalService {
protected:
    void SetUp() override {
        LocalService::SetUp();
        routes_.install(server_);
    }
    testkit::indexsvc::FormulaRoutes routes_{"testsign9"};
    index_statistics stats_;
};

TEST_F(UsageReports, SignedReportsArriveOnceAtClose) {
    stats_.set_user_info({"demo user", "x", "y"});
    stats_.statistics(em_index_statistics_show, {17, "MA CROSS"});
    stats_.statistics(em_index_statistics_show, {17, "MA CROSS"});  // same kind and name: one report
    // The same id and name under another kind count as a separate report, which brings the total
    // to three.
    stats_.statistics(em_index_statistics_group, {17, "MA CROSS"});
    stats_.statistics(em_index_statistics_show, {18, "\xd4\xc6\xd6\xb8\xb1\xea"});  // GBK text
    EXPECT_EQ(stats_.pending(), 3u);
    stats_.close();  // never opened: still sends
    EXPECT_EQ(stats_.pending(), 0u);
    EXPECT_EQ(routes_.rejected(), 0);
    const auto reports = routes_.reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].user, "demo user");
    EXPECT_EQ(reports[0].name, "MA CROSS");
    EXPECT_EQ(reports[0].action, "1");
    EXPECT_EQ(reports[0].useNumber, "1");
    EXPECT_EQ(reports[1].action, "3");
    // The name comes back with the same GBK bytes, so it is escaped byte by byte and not converted
    // to another encoding first.
    EXPECT_EQ(reports[2].name, "\xd4\xc6\xd6\xb8\xb1\xea");
    EXPECT_EQ(reports[2].indexId, "18");
    // The raw target is checked because the order and the escaping of the parameters matter here.
    // The match stops at code=, so the value of the signature is left to the routes, which
    // rejected nothing.
    const std::string target = server_.requests().front().target;
    EXPECT_NE(target.find("userName=demo%20user&indexid=17&indexName=MA%20CROSS&actionName=1&useNumber=1&code="),
              std::string::npos)
        << target;
    EXPECT_EQ(server_.requests().front().headers.at("host"), "index.test.talvor");
}

TEST_F(UsageReports, FailingServiceKeepsReportsForNextPass) {
    routes_.setFailing(true);
    stats_.statistics(em_index_statistics_use, {5, "KDJ"});
    stats_.close();
    // A report that could not be delivered stays in the list, so a later pass can send it.
    EXPECT_EQ(stats_.pending(), 1u);
    stats_.statistics(em_index_statistics_use, {5, "KDJ"});  // still listed: no duplicate
    EXPECT_EQ(stats_.pending(), 1u);
    routes_.setFailing(false);
    // The service works again, so one open and close delivers the kept report, exactly once.
    stats_.open();
    stats_.close();
    EXPECT_EQ(stats_.pending(), 0u);
    EXPECT_EQ(routes_.reports().size(), 1u);
}

TEST(UsageEscape, Table) {
    // Each byte outside the kept set becomes % and two uppercase hex digits, so a two-byte GBK
    // character gives two groups. Escaping & and = keeps a name from splitting the query.
    const std::pair<std::string, std::string> cases[] = {
        {"a b", "a%20b"}, {"A-z_0.9~!'()*", "A-z_0.9~!'()*"}, {"\xd6\xd0", "%D6%D0"}, {"a&b=c", "a%26b%3Dc"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(index_statistics::escape(in), out) << in;
}

}  // namespace
}  // namespace cloud_test
