// The trading facade with a recording double of its windows. Scenarios that
// make a pane start the request thread, so they run in their own process
// (SpotExchange.ScenariosPassInTheirOwnProcess); the rest run here.
#include "facade/spot_trade_mgr.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "http_server.h"
#include "live_scenario.h"
#include "platform/system/ini_file.h"
#include "platform/system/system.h"
#include "protocol/local_results.h"
#include "protocol/operation_table.h"
#include "protocol/operations.h"
#include "recording_windows.h"
#include "settings/spot_settings.h"
#include "spot_exchange.h"
#include "store/query_result.h"
#include "testkit/support/wait_for.h"
#include "transport/request_queue.h"

namespace {

using spot::test::inScenarioChild;
using spot::test::Recorded;
using spot::test::RecordingWindows;

// Lists the names of the queued requests in queue order by cutting them out of their XML. The 11
// is the length of the searched text <REQ name=", so the cut starts right behind the quote and
// runs to the next one: <REQ name="ordersubmit" gives ordersubmit.
std::vector<std::string> pendingNames() {
    std::vector<std::string> names;
    for (const auto& text : spot::pending_requests()) {
        const auto at = text.find("<REQ name=\"") + 11;
        names.push_back(text.substr(at, text.find('"', at) - at));
    }
    return names;
}

// ---- Without a pane: no request thread, no windows -------------------------

class SpotFacadeAlone : public ::testing::Test {
protected:
    // The request queue and the result store belong to the whole process, so both are emptied
    // before and after each test; a request or session left over would change the next test's
    // result.
    void SetUp() override {
        spot::flush_requests();
        QueryResult::instance()->reset_for_test();
    }
    void TearDown() override {
        spot::flush_requests();
        QueryResult::instance()->reset_for_test();
    }
    // Puts a session straight into the store without sending a login. A positive RETCODE serves as
    // the session id: the 31 comes back as SESSION_ID in the queued order.
    void logIn() {
        userloginOutput session;
        session.RETCODE = 31;
        session.NAME = L"801";
        QueryResult::instance()->set_session(session);
        QueryResult::instance()->set_logged_in(true);
    }
};

TEST_F(SpotFacadeAlone, LayoutAndPromptFollowTheStrip) {
    CSpotTrade_Mgr facade;
    EXPECT_EQ(facade.get_Height(), 230);
    // Neither an empty rectangle nor one of zero width (left and right both 10) has room for a
    // prompt, so prompt_rect() stays empty.
    facade.set_Rect({});
    facade.set_Rect({10, 10, 10, 50});
    EXPECT_EQ(facade.prompt_rect(), plat::Rect{});
    facade.set_Rect({0, 100, 801, 331});
    // The prompt is 320 by 40 and centred: the middle of 0..801 is 400, giving 240..560, and the
    // middle of 100..331 is 215, giving 195..235.
    EXPECT_EQ(facade.prompt_rect(), (plat::Rect{240, 195, 560, 235}));
    // The left edge belongs to the prompt and the right edge does not, so x = 240 is a hit and x =
    // 560 is a miss.
    EXPECT_TRUE(facade.OnLButtonUp(0, {240, 195}));
    EXPECT_FALSE(facade.OnLButtonUp(0, {560, 200}));
    // When no order is found the caller's id must stay as it was, hence the 5 put in beforehand.
    std::int64_t id = 5;
    EXPECT_FALSE(facade.has_todayOrder(id));
    EXPECT_EQ(id, 5);
    facade.signal_CallBack(500);
}

// An order has to pass two gates before it is queued: a session in the store, and a confirmation
// unless makesure_open is 0. The empty queue after each refused group shows that nothing slipped
// out.
TEST_F(SpotFacadeAlone, OrdersNeedASessionAndAConfirmation) {
    CSpotTrade_Mgr facade;
    facade.set_CommodityCode(L"600");
    EXPECT_EQ(facade.get_curCommodityCode(), L"600");
    EXPECT_FALSE(facade.fast_Order(5000, 1, 1)) << "logged out";
    ordersubmit order;
    EXPECT_FALSE(facade.open_Order(&order)) << "no session id";
    EXPECT_FALSE(facade.open_Order(nullptr));
    EXPECT_FALSE(facade.request_Holding());
    EXPECT_FALSE(facade.logout());
    EXPECT_TRUE(pendingNames().empty());

    logIn();
    EXPECT_FALSE(facade.fast_Order(5000, 1, 1)) << "nobody can confirm without windows";
    EXPECT_FALSE(facade.cancel_Order(std::int64_t{7}));
    EXPECT_TRUE(pendingNames().empty());
    // With the confirmation switched off no window is needed. The zero default quantity is sent as
    // it is and appears as QTY 0.
    facade.makesure_open = 0;
    facade.default_ordernum = 0;
    EXPECT_TRUE(facade.fast_Order(5000.5, 2, 2));
    EXPECT_TRUE(facade.logout());
    EXPECT_EQ(pendingNames(), (std::vector<std::string>{"ordersubmit", "holding_query", "userlogoff"}));
    // The order is at the front of the queue. The code 600 is sent with 99 in front, and the
    // second and third arguments of fast_Order become BUY_SELL and SETTLE_BASIS.
    const std::string text = spot::pending_requests().front();
    for (const char* field : {"<QTY>0</QTY>", "<PRICE>5000.5</PRICE>", "<BUY_SELL>2</BUY_SELL>",
                              "<SETTLE_BASIS>2</SETTLE_BASIS>", "<COMMODITY_ID>99600</COMMODITY_ID>",
                              "<SESSION_ID>31</SESSION_ID>"})
        EXPECT_NE(text.find(field), std::string::npos) << field;
}

TEST_F(SpotFacadeAlone, PricesComeFromTheStoredMarketData) {
    CSpotTrade_Mgr facade;
    EXPECT_EQ(facade.get_priceBycode(L"600", 1), 0);
    commodity_data_queryOutput market;
    market.list.emplace_back();
    market.list[0].CO_I = L"99600";
    market.list[0].LAST = 10;
    market.list[0].BID = 9;
    market.list[0].OFFER = 11;
    QueryResult::instance()->set_market(market);
    // The selector picks last (1), bid (2) or offer (3), and 7 falls back to last. The lookup puts
    // 99 in front of the code, so 600 finds the stored 99600, whereas 99600 itself finds nothing
    // and gives 0, as does an unknown code.
    struct Case {
        std::wstring code;
        unsigned which;
        double price;
    } cases[] = {{L"600", 1, 10}, {L"600", 2, 9}, {L"600", 3, 11}, {L"600", 7, 10}, {L"601", 2, 0}, {L"99600", 1, 0}};
    for (const auto& c : cases) EXPECT_EQ(facade.get_priceBycode(c.code, c.which), c.price) << c.which;
    // No commodity record has been stored at this point, so the 2 is the fallback number of
    // decimals.
    EXPECT_EQ(facade.get_decimalCommodity(L"600"), 2);
    EXPECT_EQ(facade.get_FundInfo(), nullptr);
}

// ---- A pane against the exchange double, in its own process -----------------

class SpotFacadeLive : public ::testing::Test {
protected:
    // Prepares what a pane reads while it is created, so it must be finished before a test calls
    // create_SpotTrade: the exchange double is listening, spot.ini names its port, and the factory
    // hands out recording windows.
    void SetUp() override {
        if (!spot::test::runsHere()) GTEST_SKIP() << "runs in its own process (SpotExchange.ScenariosPassInTheirOwnProcess)";
        exchange.install(server);
        ASSERT_TRUE(server.start());
        ini = plat::sys::programFolder() / "trade" / "spot.ini";
        std::filesystem::create_directories(ini.parent_path());
        // server_type 2 selects the entry named 2 in [network], so the pane finds the port the
        // double was given at start.
        plat::sys::writePrivateProfileString(L"network", L"2", L"127.0.0.1:" + std::to_wstring(server.port()), ini);
        plat::sys::writePrivateProfileString(L"system", L"server_type", L"2", ini);
        // A flag of 5 tells the two directions apart: the pane takes it over as 5, and the file
        // holds 1 after the pane has saved.
        plat::sys::writePrivateProfileString(L"system", L"makesure_open", L"5", ini);
        plat::sys::writePrivateProfileString(L"system", L"default_ordernum", L"2", ini);
        // The windows write into the fixture's record and not into themselves, so a test can still
        // read it after the facade has destroyed them.
        CSpotTrade_Mgr::set_windows_factory(
            [this](CSpotTrade_Mgr&, plat::Handle) { return std::make_unique<RecordingWindows>(recorded); });
        // Counts the store's announcements by kind. The lock is needed because replies are handled
        // on the request thread while the test thread counts.
        connection_ = QueryResult::instance()->connect([this](int kind) {
            std::lock_guard guard(lock_);
            kinds_.push_back(kind);
        });
    }
    // Google Test calls TearDown after a skipped SetUp too, so the check keeps a skipped test from
    // touching a setup that never happened. The slot is disconnected first because it captures
    // this fixture; the folder goes once no request is running.
    void TearDown() override {
        if (!inScenarioChild()) return;
        connection_.disconnect();
        testkit::waitFor([] { return spot::request_thread_idle(); });
        std::filesystem::remove_all(ini.parent_path());
    }
    // Counts what the store has announced, that is, outcomes that have come back to this program.
    int count(int kind) {
        std::lock_guard guard(lock_);
        return static_cast<int>(std::count(kinds_.begin(), kinds_.end(), kind));
    }
    // Counts what has arrived at the exchange double. An operation can be seen there before its
    // outcome shows up in count(), so tests wait on the one they depend on.
    int seen(const std::string& operation) {
        const auto ops = exchange.operations();
        return static_cast<int>(std::count(ops.begin(), ops.end(), operation));
    }
    // Logs in the way the windows would: a click on the prompt hands over the loginResult
    // callback, the request is sent directly, and the callback is called with 1 once the session
    // and the commodities are in the store. An ASSERT that fails here leaves just this helper, and
    // the calling test goes on.
    void logIn(CSpotTrade_Mgr& facade) {
        facade.set_Rect({0, 0, 800, 230});
        ASSERT_TRUE(facade.OnLButtonUp(0, facade.prompt_rect().center()));
        ASSERT_TRUE(recorded.loginResult);
        send_userlogin({L"801", L"8888", L"3.0.11"});
        ASSERT_TRUE(testkit::waitFor([&] { return QueryResult::instance()->get_logged_in() && count(kQueryCommodity) >= 1; }));
        int result = 1;
        recorded.loginResult(result);
    }

    testkit::HttpServer server;
    testkit::spotx::SpotExchange exchange;
    Recorded recorded;
    std::filesystem::path ini;

private:
    std::mutex lock_;
    std::vector<int> kinds_;
    boost::signals2::connection connection_;
};

// The inner block ends the facade's life before the last two checks, because they look at the
// settings the facade leaves in spot.ini: the flag 5 has become 1, and the quantity 2 is
// unchanged.
TEST_F(SpotFacadeLive, PaneStartsFromSpotIniAndLogsInThroughItsWindows) {
    {
        CSpotTrade_Mgr facade;
        facade.create_SpotTrade(1);
        EXPECT_EQ(QueryResult::instance()->get_server_address(), "127.0.0.1:" + std::to_string(server.port()));
        EXPECT_EQ(facade.makesure_open, 5);
        EXPECT_EQ(facade.default_ordernum, 2);
        EXPECT_EQ(facade.get_Height(), 230);
        facade.set_Rect({0, 0, 800, 230});
        // The order panel keeps 300 pixels at the right of the 800, and the query window gets the
        // 500 to its left.
        EXPECT_EQ(recorded.panel, (plat::Rect{500, 0, 800, 230}));
        EXPECT_EQ(recorded.query, (plat::Rect{0, 0, 500, 230}));

        logIn(facade);
        EXPECT_EQ(recorded.shown, std::vector<bool>{true});
        EXPECT_EQ(recorded.announcements, 1);
        EXPECT_TRUE(testkit::waitFor([&] { return seen("holding_query") == 1; }));

        // A second pane made after the login fills its pages from the store.
        Recorded second;
        // The factory is shared by the facades of the process. The first pane already has its
        // windows, so switching the factory sends just the second pane's calls to the new record.
        CSpotTrade_Mgr::set_windows_factory(
            [&second](CSpotTrade_Mgr&, plat::Handle) { return std::make_unique<RecordingWindows>(second); });
        {
            CSpotTrade_Mgr other;
            other.create_SpotTrade(2);
            EXPECT_EQ(second.pages, std::vector<int>{kRefreshAll});
        }

        ASSERT_TRUE(facade.logout());
        ASSERT_TRUE(testkit::waitFor([&] { return count(kUserLogoff) == 1; }));
        // The store has already announced the log-off; the test passes the kind on to the facade
        // itself, and this call is what hides the windows.
        facade.signal_CallBack(kUserLogoff);
        EXPECT_EQ(recorded.shown, (std::vector<bool>{true, false}));
        EXPECT_FALSE(QueryResult::instance()->get_logged_in());
    }
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"makesure_open", L"?", ini), L"1");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"default_ordernum", L"?", ini), L"2");
}

TEST_F(SpotFacadeLive, OrdersAreConfirmedQueuedAndRefusalsShown) {
    CSpotTrade_Mgr facade;
    facade.create_SpotTrade(1);
    logIn(facade);
    facade.set_CommodityCode(L"600");

    recorded.answer = false;
    // A declined question stops the order. The text shows how the arguments are used: price 1 as
    // 1.00, side 1 as 买入, type 1 as 订立, and the quantity 2 from spot.ini.
    EXPECT_FALSE(facade.fast_Order(1, 1, 1));
    ASSERT_EQ(recorded.questions.size(), 1u);
    EXPECT_EQ(recorded.questions[0],
              L"商品代码： 600\n商品价格： 1.00    商品数量： 2\n买卖方式： 买入      订立\n\n         确定下委托单吗？");

    recorded.answer = true;
    // Switches the wording of the order type: an opening order is now called 开仓 instead of 订立.
    facade.name_ordertype = 0;
    ASSERT_TRUE(facade.fast_Order(1, 1, 1));  // rests below the market
    EXPECT_NE(recorded.questions.back().find(L"开仓"), std::wstring::npos);
    // Besides the order resting at the exchange, the order query must have been answered again,
    // since the order number is read from the store further down.
    ASSERT_TRUE(testkit::waitFor([&] { return exchange.restingOrders() == 1 && count(kMyWeekOrderQuery) >= 2; }));

    exchange.answerNextWith("ordersubmit", 13, L"资金不足");
    ASSERT_TRUE(facade.fast_Order(1, 2, 2));
    // The first answer belongs to the accepted order and the second to the refusal. Without
    // waiting for both, the callback could show the earlier result.
    ASSERT_TRUE(testkit::waitFor([&] { return count(kOrderSubmit) == 2; }));
    facade.signal_CallBack(kOrderSubmit);
    EXPECT_EQ(recorded.messages, std::vector<std::wstring>{L"资金不足"});
    facade.makesure_openfail = 0;
    // The same refusal is still in the store; with makesure_openfail at 0 it is no longer shown,
    // so the count stays at 1.
    facade.signal_CallBack(kOrderSubmit);
    EXPECT_EQ(recorded.messages.size(), 1u);

    my_order_queryOutput orders;
    QueryResult::instance()->get_orders_today(orders);
    ASSERT_EQ(orders.list.size(), 1u);
    const std::size_t asked = recorded.questions.size();
    // A list is confirmed with one question but sent as one cancel for each number. Number 42 does
    // not exist at the exchange, so the last answer is a refusal, and it is shown although
    // makesure_openfail is still 0.
    ASSERT_TRUE(facade.cancel_Order(std::vector<std::int64_t>{orders.list[0].OR_N, 42}));
    ASSERT_EQ(recorded.questions.size(), asked + 1);
    EXPECT_EQ(recorded.questions.back(), L"您确定要撤销这些委托单？？");
    ASSERT_TRUE(testkit::waitFor([&] { return count(kOrderCancel) == 2; }));
    EXPECT_EQ(exchange.restingOrders(), 0u);
    facade.signal_CallBack(kOrderCancel);
    EXPECT_EQ(recorded.messages.back(), L"委托不存在");
    EXPECT_FALSE(facade.cancel_Order(std::vector<std::int64_t>{}));
    recorded.answer = false;
    EXPECT_FALSE(facade.cancel_Order(std::int64_t{5}));
    EXPECT_EQ(recorded.questions.back(), L"您确定要撤销该委托单？？");

    recorded.pages.clear();
    const std::vector<int> kinds = {kNetwork, kUserLogin, kFirmInfo, kHoldingQuery, kCommodityDataQuery, kQueryCommodity, 500};
    for (int kind : kinds) facade.signal_CallBack(kind);
    // Of these seven kinds just three refresh a page.
    EXPECT_EQ(recorded.pages, (std::vector<int>{kFirmInfo, kHoldingQuery, kQueryCommodity}));
    ASSERT_GE(recorded.orderLogKinds.size(), kinds.size());
    // Earlier callbacks in this test have also reached the order log, so only the tail as long as
    // the list is compared.
    EXPECT_EQ(std::vector<int>(recorded.orderLogKinds.end() - static_cast<std::ptrdiff_t>(kinds.size()),
                               recorded.orderLogKinds.end()),
              kinds)
        << "the order-log dialog hears every kind";
}

// Every failed exchange reaches the user: a failure is told once per outage
// (the heartbeat fails again every few seconds), an order without an answer
// or refused by a full queue whatever the failure-message setting.
TEST_F(SpotFacadeLive, FailedExchangesAreToldOncePerOutageAndOrdersAlways) {
    CSpotTrade_Mgr facade;
    facade.create_SpotTrade(1);
    QueryResult* store = QueryResult::instance();
    // Plays one failed exchange: the error goes into the store, then the facade is told to look at
    // it.
    const auto fail = [&](std::int64_t code, const std::wstring& message) {
        store->set_transport_error(ResultHeader{code, message});
        facade.signal_CallBack(kNetwork);
    };
    fail(28, L"Timeout was reached");
    fail(28, L"Timeout was reached");
    // A transport error gets the sentence about failed communication in front. The text of
    // kRequestNotSent further down is a full sentence and is shown unchanged.
    EXPECT_EQ(recorded.messages, std::vector<std::wstring>{L"与交易服务器通讯失败：Timeout was reached"});
    fail(spot::kUnreadableReply, L"交易服务器的应答无法识别");
    fail(spot::kRequestNotSent, L"交易服务器长时间没有应答，请求未发出，请稍后再试。");
    // Two failures taking turns are each told once.
    fail(spot::kUnreadableReply, L"交易服务器的应答无法识别");
    fail(28, L"Timeout was reached");
    fail(spot::kRequestNotSent, L"交易服务器长时间没有应答，请求未发出，请稍后再试。");
    ASSERT_EQ(recorded.messages.size(), 3u);
    EXPECT_EQ(recorded.messages[1], L"与交易服务器通讯失败：交易服务器的应答无法识别");
    EXPECT_EQ(recorded.messages[2], L"交易服务器长时间没有应答，请求未发出，请稍后再试。");
    // A kind other than a failure ends the outage, so the timeout text that was already told
    // counts as new and becomes the fourth message.
    facade.signal_CallBack(kHoldingQuery);  // the exchange answers again
    fail(28, L"Timeout was reached");
    EXPECT_EQ(recorded.messages.size(), 4u);

    // Orders and cancels in the outage: each outcome this program gave
    // itself is told, and none of them ends the outage, so its text is not
    // told again after each.
    facade.makesure_openfail = 0;
    // Three codes with one order and one cancel each add six messages to the four, making ten. The
    // timeouts in between add none, which shows that these outcomes leave the outage running.
    for (std::int64_t code : {spot::kOutcomeUnknown, spot::kRequestNotSent, spot::kUnreadableReply}) {
        store->set_order(ResultHeader{code, L"order " + std::to_wstring(code)});
        facade.signal_CallBack(kOrderSubmit);
        fail(28, L"Timeout was reached");
        store->set_cancel(ResultHeader{code, L"cancel " + std::to_wstring(code)});
        facade.signal_CallBack(kOrderCancel);
        fail(28, L"Timeout was reached");
    }
    ASSERT_EQ(recorded.messages.size(), 10u);
    EXPECT_EQ(recorded.messages[4], L"order " + std::to_wstring(spot::kOutcomeUnknown));
    EXPECT_EQ(recorded.messages[5], L"cancel " + std::to_wstring(spot::kOutcomeUnknown));
    // Messages 4 and 5 belong to the first code and 6 and 7 to the second, so index 7 is the
    // second code's cancel.
    EXPECT_EQ(recorded.messages[7], L"cancel " + std::to_wstring(spot::kRequestNotSent));
    // The exchange's own refusal follows the setting, and ends the outage.
    store->set_order(ResultHeader{13, L"资金不足"});
    facade.signal_CallBack(kOrderSubmit);
    EXPECT_EQ(recorded.messages.size(), 10u);
    // The refusal with code 13 was not shown, as makesure_openfail is 0, yet it is an answer from
    // the exchange. The timeout after it therefore starts a new outage and is told as message 11.
    fail(28, L"Timeout was reached");
    ASSERT_EQ(recorded.messages.size(), 11u);
    EXPECT_EQ(recorded.messages[10], L"与交易服务器通讯失败：Timeout was reached");
}

// A reply naming another operation than the request's (a login's, which
// once ended the session) is refused and told; the session stays, the
// next order goes out, and an order that cannot go out is told.
TEST_F(SpotFacadeLive, AReplyOfAnotherOperationKeepsTheSessionAndOrdersGoOut) {
    CSpotTrade_Mgr facade;
    facade.create_SpotTrade(1);
    logIn(facade);
    facade.set_CommodityCode(L"600");
    facade.name_ordertype = 0;
    recorded.answer = true;
    const std::string foreignLogin =
        "<MEBS_MOBILE><REP name=\"userlogin\"><RESULT><RETCODE>0</RETCODE></RESULT></REP></MEBS_MOBILE>";
    // Kept for comparison: the foreign reply carries RETCODE 0, so taking it for a login would
    // replace the positive session id.
    userloginOutput before;
    QueryResult::instance()->get_session(before);
    ASSERT_GT(before.RETCODE, 0);

    exchange.answerNextWithBody("holding_query", foreignLogin);
    // The count is taken before the request goes out, so that just a failure after this point ends
    // the wait.
    const int failures = count(kNetwork);
    ASSERT_TRUE(facade.request_Holding());
    ASSERT_TRUE(testkit::waitFor([&] { return count(kNetwork) > failures; }));
    facade.signal_CallBack(kNetwork);
    ASSERT_FALSE(recorded.messages.empty());
    EXPECT_EQ(recorded.messages.back(), L"与交易服务器通讯失败：交易服务器的应答与请求不符");
    userloginOutput after;
    QueryResult::instance()->get_session(after);
    EXPECT_EQ(after.RETCODE, before.RETCODE);
    EXPECT_TRUE(QueryResult::instance()->get_logged_in());

    const int placed = count(kOrderSubmit);
    ASSERT_TRUE(facade.fast_Order(1, 1, 1));
    ASSERT_TRUE(testkit::waitFor([&] { return exchange.restingOrders() == 1; })) << "the next order went out";
    // Its own outcome has come back before the next order is placed.
    ASSERT_TRUE(testkit::waitFor([&] { return count(kOrderSubmit) > placed; }));

    // An order answered with another operation's reply: its state is unknown, and told.
    exchange.answerNextWithBody("ordersubmit", foreignLogin);
    const int orders = count(kOrderSubmit);
    ASSERT_TRUE(facade.fast_Order(1, 1, 1));
    ASSERT_TRUE(testkit::waitFor([&] { return count(kOrderSubmit) > orders; }));
    // Even with the failure messages switched off, an order whose state is unknown must be told,
    // since it may have been placed.
    facade.makesure_openfail = 0;
    facade.signal_CallBack(kOrderSubmit);
    EXPECT_NE(recorded.messages.back().find(L"委托状态未知"), std::wstring::npos);

    // A confirmed order without a session is not dropped in silence.
    userloginOutput gone = after;
    // A session id of 0 means there is no session. open_Order refuses the order and also says so,
    // because the user has already confirmed it.
    gone.RETCODE = 0;
    QueryResult::instance()->set_session(gone);
    const std::size_t told = recorded.messages.size();
    ordersubmit order;
    EXPECT_FALSE(facade.open_Order(&order));
    ASSERT_EQ(recorded.messages.size(), told + 1);
    EXPECT_EQ(recorded.messages.back(), L"现货交易系统的登录已失效，委托没有发出，请重新登录！");
    QueryResult::instance()->set_session(after);
}

}  // namespace
