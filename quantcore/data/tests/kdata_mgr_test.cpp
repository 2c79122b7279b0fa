// The bar data manager: attended requests and ready flags, the direct
// fetches, and the FINANCE and DYNAINFO value lists.
#include "quantcore/data/kdata_mgr.h"

#include <cfloat>
#include <ctime>

#include <gtest/gtest.h>

#include "fake_data_api.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/exchange_mgr.h"
#include "quantcore/data/stk_data.h"

namespace qdata_test {
namespace {

// Members are built in the order declared, so the service and its scope exist before the manager
// registers, and the manager is destroyed first.
class KDataMgrTest : public ::testing::Test {
protected:
    void pull(uint32_t id, eDataType_T kind, eTimePeriod_T period) {
        // A fatal assertion returns from this helper alone, not from the test; it keeps an empty
        // callback from being called.
        ASSERT_TRUE(service.pull);
        service.pull({id}, kind, period, 0, 0, 0, 0, 0);
    }
    FakeDataService service;
    ScopedDataService scope{service};
    CKDataMgr mgr;  // registers its pull callback with the service above
};

TEST_F(KDataMgrTest, ReadyFlagsFollowPulls) {
    EXPECT_FALSE(mgr.is_data_ready(7, PERIOD_DAY, DIVIDED_NONE));
    mgr.update_data(7, PERIOD_DAY, DIVIDED_NONE, 32535187200, -100);
    mgr.update_data(7, PERIOD_DAY, DIVIDED_FORWARD, 32535187200, -100);
    EXPECT_EQ(service.count("AttendDataAddRef"), 1);  // one subscription for both modes
    EXPECT_EQ(service.count("FetchKchartData"), 2);
    // A request by itself does not make data ready; the flag waits for a matching pull.
    EXPECT_FALSE(mgr.is_data_ready(7, PERIOD_DAY, DIVIDED_FORWARD));

    pull(7, DATATYPE_QUOTE, PERIOD_DAY);  // another kind
    pull(8, DATATYPE_HISTORY, PERIOD_DAY);  // another id
    EXPECT_FALSE(mgr.is_data_ready(7, PERIOD_DAY, DIVIDED_NONE));
    // The pull carries an id, a kind and a period but no mode, so it makes both modes ready at
    // once.
    pull(7, DATATYPE_HISTORY, PERIOD_DAY);
    EXPECT_TRUE(mgr.is_data_ready(7, PERIOD_DAY, DIVIDED_NONE));
    EXPECT_TRUE(mgr.is_data_ready(7, PERIOD_DAY, DIVIDED_FORWARD));

    // A new request clears the ready flag of its own mode and leaves the other mode's flag set.
    mgr.update_data(7, PERIOD_DAY, DIVIDED_NONE, 32535187200, -100);  // asks again
    EXPECT_FALSE(mgr.is_data_ready(7, PERIOD_DAY, DIVIDED_NONE));
    EXPECT_TRUE(mgr.is_data_ready(7, PERIOD_DAY, DIVIDED_FORWARD));

    mgr.destroy();
    EXPECT_TRUE(service.refs.empty());
    EXPECT_FALSE(mgr.is_data_ready(7, PERIOD_DAY, DIVIDED_FORWARD));
}

TEST_F(KDataMgrTest, DirectFetchAsksForNewestBars) {
    // The sign of the count makes no difference here: 100 and -100 both reach the service as -100.
    for (int count : {100, -100}) mgr.get_k_data(5, PERIOD_DAY, DIVIDED_FORWARD, 1700000000, count, false);
    ASSERT_EQ(service.k_requests.size(), 2u);
    for (const auto& r : service.k_requests) {
        EXPECT_EQ(r.count, -100);
        EXPECT_EQ(r.mode, DIVIDED_FORWARD);
    }
}

TEST_F(KDataMgrTest, ServerModeAsksTheHost) {
    std::vector<unsigned> asked;
    auto c = mgr.subscribe_fetch_kdata_signal(
        [&](unsigned id, eTimePeriod_T, eDividedInfo_T, int64_t, int) { asked.push_back(id); });
    mgr.notify_fetch_k_data(42, PERIOD_DAY, DIVIDED_FORWARD, 0, 10);
    EXPECT_EQ(asked, std::vector<unsigned>{42});
    int trees = 0;
    auto t = mgr.attention_TreeChanged([&] { ++trees; });
    mgr.send_signal_tree_changed();
    EXPECT_EQ(trees, 1);

    // In server mode the host hands the quote over; nothing is fetched.
    static stQuoteExt handed;
    handed.quote.cid = 77;
    handed.quote.last = 4200;
    // The handler gives out the address of a static object, which is why it needs no capture. For
    // other ids it leaves the out pointer as it was.
    auto q = mgr.subscribe_fetch_quote_ex_data([](unsigned id, stQuoteExt** out) {
        if (id == 77) *out = &handed;
    });
    mgr.set_server();
    EXPECT_EQ(mgr.get_dynadata(77, 7), 0);  // not computed on reading
    mgr.update_dynadata(77);
    mgr.update_dynadata(78);  // the host hands nothing
    // The last price 4200 divided by 100 gives 42.
    EXPECT_FLOAT_EQ(mgr.get_dynadata(77, 7), 42);  // scale 100 for a commodity the table lacks
    EXPECT_EQ(mgr.get_dynadata(78, 7), 0);
    EXPECT_EQ(mgr.get_financial_data(77, 7), 0);
    EXPECT_EQ(service.count("FetchQuoteData"), 0);
    EXPECT_EQ(service.count("FetchFinancialData"), 0);
    // The flag lives in a process-wide instance that outlives the fixture, so it is switched back
    // for the tests that follow.
    CStkData::instance().set_server(false);
}

TEST_F(KDataMgrTest, FinanceValues) {
    std::vector<double> values(CKDataMgr::kFinanceCount, 0);
    // 1.3e18 / 1e9 is 1.3e9 seconds, a day in March 2011, and index 0 reports it as year * 100 +
    // month: 201103.
    values[0] = 1.3e18;  // column 263, divided by 1e9: calendar seconds of 2011-03
    values[7] = 5e8;
    values[5] = DBL_MAX;
    values[57] = 57;
    service.finance[3] = values;
    struct Case {
        int index;
        float expected;
    };
    // DBL_MAX at index 5 reads as 0. Indexes outside the list are pulled to its ends: 60 gives the
    // value at 57, and -3 the value at 0.
    const Case cases[] = {{7, 5e8f}, {5, 0}, {60, 57}, {57, 57}, {0, 201103}, {-3, 201103}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(mgr.get_financial_data(3, c.index), c.expected) << c.index;
    EXPECT_EQ(service.count("FetchFinancialData"), 1);  // fetched once, kept

    // 86400 / 1e9 is less than one second, and the date then reads as 0, not as a month of 1970.
    service.finance[4] = {86400};
    EXPECT_EQ(mgr.get_financial_data(4, 0), 0);
    EXPECT_EQ(mgr.get_financial_data(4, 9), 0);  // shorter list
    EXPECT_EQ(mgr.get_financial_data(5, 9), 0);  // no values at all
}

TEST_F(KDataMgrTest, QuoteValuesComputedOnceFromQuote) {
    service.commodities = {commodity(21, L"600000", L"浦发银行", 2, 1, 1, 0)};  // scale 0 counts as 1
    CCommodityMgr::instance().update_commodity(false);
    stExchangeInfo x;
    x.code = 2;
    // Sessions are in minutes of the day: 570 to 690 is 9:30 to 11:30, and 780 to 900 is 13:00 to
    // 15:00.
    x.open_begin[0] = 570, x.open_end[0] = 690, x.open_length[0] = 120;
    x.open_begin[1] = 780, x.open_end[1] = 900, x.open_length[1] = 120;
    service.exchanges[2] = x;
    exchange_mgr::instance().update_exchange();
    stQuoteExt q;
    q.quote.cid = 21;
    q.quote.time = 20240102101500000ULL;
    q.quote.last = 1234;
    q.quote.volume = 900;
    q.quote.deal_count = 0;
    q.change_rate = 250;
    service.quotes[21] = q;
    struct Case {
        int index;
        float expected;
    };
    // The quote's clock, 10:15, is minute 615, so 615 - 570 = 45 minutes have been traded, the
    // middle term at index 1. Index 14 is the change rate over 10000: 250 gives 0.025.
    const Case cases[] = {{7, 1234}, {1, 1 + 45 + 0}, {14, 0.025f}, {8, 900}, {50, 0}, {51, 0}, {54, 0}, {-1, 0}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(mgr.get_dynadata(21, c.index), c.expected) << c.index;
    service.quotes[21].quote.last = 1;
    EXPECT_FLOAT_EQ(mgr.get_dynadata(21, 7), 1234);  // kept from the first use
    // A quote of another commodity stores nothing.
    stQuoteExt other;
    // The service answers the request for 22 with a quote whose own id is 99, so the ids disagree.
    other.quote.cid = 99;
    service.quotes[22] = other;
    EXPECT_EQ(mgr.get_dynadata(22, 7), 0);
    CStkData::instance().clean();
}

TEST(TradingMinutes, SessionsAndMidnight) {
    stExchangeInfo x;
    // The first session runs over midnight: 180 minutes from 21:00 (1260) to 24:00, then 150 more
    // to 2:30, which makes 330.
    x.open_begin[0] = 1260, x.open_end[0] = 150, x.open_length[0] = 330, x.cross_day[0] = 1;
    x.open_begin[1] = 540, x.open_end[1] = 690, x.open_length[1] = 150;
    // Minute 60 is after midnight, so 180 + 60 = 240. Minute 600 adds 60 of the second session to
    // the whole first one. Minute 700 is past the close at 690, so the count stays at 330 + 150 =
    // 480.
    const std::pair<int, int> cases[] = {{1300, 40}, {60, 240}, {600, 330 + 60}, {700, 480}};
    for (auto [m, expected] : cases) EXPECT_EQ(trading_minutes_elapsed(m, x), expected) << m;
}

}  // namespace
}  // namespace qdata_test
