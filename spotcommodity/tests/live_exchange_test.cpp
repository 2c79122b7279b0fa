// The request thread against the exchange double. The request and timer
// threads live as long as their process, so every scenario runs in a child
// process of this test binary, started with the scenario as its filter.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "conditions/condition_mgr.h"
#include "endless_reply.h"
#include "hostile_replies.h"
#include "http_server.h"
#include "live_scenario.h"
#include "platform/system/system.h"
#include "protocol/local_results.h"
#include "protocol/operation_table.h"
#include "protocol/operations.h"
#include "spot_exchange.h"
#include "store/query_result.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world_spot.h"
#include "transport/exchange_timer.h"
#include "transport/http_transport.h"
#include "transport/request_queue.h"
#include "transport/spot_log.h"

namespace {

using spot::test::inScenarioChild;

class ExchangeLive : public ::testing::Test {
protected:
    void SetUp() override {
        if (!spot::test::runsHere()) GTEST_SKIP() << "runs in its own process (SpotExchange.ScenariosPassInTheirOwnProcess)";
        exchange.install(server);
        ASSERT_TRUE(server.start());
        QueryResult::instance()->set_server_address("127.0.0.1:" + std::to_string(server.port()));
        connection_ = QueryResult::instance()->connect([this](int kind) {
            std::lock_guard guard(lock_);
            kinds_.push_back(kind);
        });
        spot::setup_http();
        spot::start_request_thread();
    }
    void TearDown() override {
        connection_.disconnect();
        if (inScenarioChild()) testkit::waitFor([] { return spot::request_thread_idle(); });
    }

    std::vector<int> kinds() {
        std::lock_guard guard(lock_);
        return kinds_;
    }
    int count(int kind) {
        int n = 0;
        for (int k : kinds()) n += k == kind;
        return n;
    }
    bool logIn() {
        send_userlogin({L"801", L"8888", L"3.0.11"});
        return testkit::waitFor([&] { return QueryResult::instance()->get_logged_in() && count(14) >= 1; });
    }
    userloginOutput session() {
        userloginOutput s;
        QueryResult::instance()->get_session(s);
        return s;
    }
    ordersubmit order(double price) {
        ordersubmit o;
        o.user_id = session().NAME;
        o.SESSION_ID = session().RETCODE;
        o.COMMODITY_ID = L"99600";
        o.PRICE = price;
        o.QTY = 2;
        return o;
    }

    testkit::HttpServer server;
    testkit::spotx::SpotExchange exchange;

private:
    std::mutex lock_;
    std::vector<int> kinds_;
    boost::signals2::connection connection_;
};

TEST_F(ExchangeLive, LoginSendsTheBurstInOrder) {
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(testkit::waitFor([&] { return exchange.operations().size() >= 8; }));
    EXPECT_EQ(exchange.operations(),
              (std::vector<std::string>{"userlogin", "check_user", "firm_info", "querytrade", "my_order_query",
                                        "my_weekorder_query", "commodity_data_query", "querycommodity"}));
    GoodsInfoRecordOutput goods;
    QueryResult::instance()->get_commodities(goods);
    ASSERT_EQ(goods.list.size(), testkit::world::spotContracts().size());
    EXPECT_EQ(goods.list[0].CO_N, L"白银");
    EXPECT_EQ(session().RETCODE, exchange.lastSessionId());

    // The log is a file of the user's data folder and holds no request
    // text, password or session id.
    std::ostringstream log;
    log << std::ifstream(spot::logFile()).rdbuf();
    EXPECT_NE(log.str().find("请求返回值"), std::string::npos);
    for (const std::string secret : {"<REQ", "PASSWORD", "SESSION_ID"})
        EXPECT_EQ(log.str().find(secret), std::string::npos) << secret;
}

TEST_F(ExchangeLive, OrdersRestFillAndCancelWithFollowUpQueries) {
    ASSERT_TRUE(logIn());
    send_ordersubmit(order(1));  // far below the market: rests
    ASSERT_TRUE(testkit::waitFor([&] { return count(12) >= 2; }));
    ResultHeader accepted;
    QueryResult::instance()->get_order(accepted);
    EXPECT_EQ(accepted.RETCODE, 0);
    my_order_queryOutput orders;
    QueryResult::instance()->get_orders_today(orders);
    ASSERT_EQ(orders.list.size(), 1u);
    EXPECT_EQ(orders.list[0].OR_N, 5000000000LL);  // beyond 32 bits
    EXPECT_EQ(exchange.restingOrders(), 1u);

    send_ordercancel(idRequestRec{session().NAME, orders.list[0].OR_N, session().RETCODE});
    ASSERT_TRUE(testkit::waitFor([&] { return count(7) == 1 && count(12) >= 3; }));
    ResultHeader cancelled;
    QueryResult::instance()->get_cancel(cancelled);
    EXPECT_EQ(cancelled.RETCODE, 0);
    EXPECT_EQ(exchange.restingOrders(), 0u);
    QueryResult::instance()->get_orders_week(orders);
    ASSERT_EQ(orders.list.size(), 1u);
    EXPECT_EQ(orders.list[0].STA, 5);

    send_ordersubmit(order(1e9));  // above the market: fills at once
    ASSERT_TRUE(testkit::waitFor([&] { return count(12) >= 4; }));
    for (int i = 0; i < 6; ++i) spot::heartbeat_tick();  // one time query announces the fill
    ASSERT_TRUE(testkit::waitFor([&] { return count(5) >= 2; }));
    queryTradeOutput trades;
    QueryResult::instance()->get_trades(trades);
    ASSERT_EQ(trades.list.size(), 1u);
    EXPECT_EQ(trades.list[0].OR_N, 5000000001LL);
    sys_time_queryOutput time;
    QueryResult::instance()->get_time(time);
    ASSERT_EQ(time.notices.size(), 1u);
    EXPECT_EQ(time.notices[0].TDQTY, 2);
}

TEST_F(ExchangeLive, SessionGoneLogsInAgainAndReportsTheLostOrders) {
    ASSERT_TRUE(logIn());
    const std::size_t before = exchange.operations().size();
    exchange.delayNext("holding_query", std::chrono::milliseconds(1000));
    exchange.answerNextWith("ordersubmit", -201, L"会话已失效");
    send_holding_query(holdingQueryRec{session().NAME, L"", session().RETCODE, 0, 120, L"CO_I", 1});
    send_ordersubmit(order(1));   // refused with -201
    send_ordersubmit(order(2));   // flushed by the re-login
    send_ordercancel(idRequestRec{session().NAME, 1, session().RETCODE});  // flushed
    ASSERT_TRUE(testkit::waitFor([&] { return count(1) >= 2 && count(7) >= 1; }));
    ASSERT_TRUE(testkit::waitFor([&] { return QueryResult::instance()->get_logged_in(); }));
    const auto seen = exchange.operations();
    const std::vector<std::string> after(seen.begin() + before, seen.begin() + before + 3);
    EXPECT_EQ(after, (std::vector<std::string>{"holding_query", "ordersubmit", "userlogin"}));
    EXPECT_EQ(exchange.restingOrders(), 0u) << "nothing is sent again by itself";
    ResultHeader lost;
    QueryResult::instance()->get_order(lost);
    EXPECT_EQ(lost.RETCODE, -201);
    EXPECT_NE(lost.MESSAGE.find(L"重新下单"), std::wstring::npos);
    QueryResult::instance()->get_cancel(lost);
    EXPECT_NE(lost.MESSAGE.find(L"撤单"), std::wstring::npos);
    EXPECT_GE(count(6), 2);  // the server's refusal and our report
}

TEST_F(ExchangeLive, ReloginRefusedAgainGivesUpAfterThreeAttempts) {
    ASSERT_TRUE(logIn());
    const userloginOutput stillValid = session();
    const std::size_t before = exchange.operations().size();
    exchange.answerNextWith("ordersubmit", -201, L"会话已失效");
    for (int i = 0; i < 3; ++i) exchange.answerNextWith("userlogin", -201, L"会话已失效");
    send_ordersubmit(order(1));
    ASSERT_TRUE(testkit::waitFor([&] { return count(6) >= 2; }));
    send_querycommodity(stillValid);  // the next request still goes out
    ASSERT_TRUE(testkit::waitFor([&] { return count(14) >= 2; }));
    const auto seen = exchange.operations();
    EXPECT_EQ(std::vector<std::string>(seen.begin() + before, seen.end()),
              (std::vector<std::string>{"ordersubmit", "userlogin", "userlogin", "userlogin", "querycommodity"}));
    EXPECT_FALSE(QueryResult::instance()->get_logged_in());
    ResultHeader lost;
    QueryResult::instance()->get_order(lost);
    EXPECT_EQ(lost.RETCODE, -201);
}

// An exchange that takes every login and answers everything else "session
// gone" once made the request thread log in over and over, the password
// sent each time. Three automatic logins with nothing but -201 between
// them, with pauses growing between them, then a log-off result that says
// why; later -201 replies log in no more.
TEST_F(ExchangeLive, SessionGoneToEverythingStopsAfterThreeLoginsAndSaysSo) {
    ASSERT_TRUE(logIn());
    const std::size_t before = exchange.operations().size();
    exchange.setSessionGoneAfterLogin(true);
    send_querycommodity(session());
    ASSERT_TRUE(testkit::waitFor([&] { return count(2) >= 1; }, std::chrono::seconds(30)));
    EXPECT_FALSE(QueryResult::instance()->get_logged_in());
    ResultHeader stopped;
    QueryResult::instance()->get_logoff(stopped);
    EXPECT_EQ(stopped.RETCODE, -201);
    EXPECT_NE(stopped.MESSAGE.find(L"请重新登录"), std::wstring::npos);

    const auto logins = [&] {
        const auto seen = exchange.operations();
        return std::count(seen.begin() + static_cast<std::ptrdiff_t>(before), seen.end(), "userlogin");
    };
    EXPECT_EQ(logins(), 3);
    // The next request still goes out; its -201 starts no login.
    ASSERT_TRUE(testkit::waitFor([] { return spot::request_thread_idle(); }));
    const int answered = count(14);
    send_querycommodity(session());
    ASSERT_TRUE(testkit::waitFor([&] { return count(14) > answered && spot::request_thread_idle(); }));
    EXPECT_EQ(logins(), 3);
    EXPECT_EQ(count(2), 1);

    // The user's own login works again and starts a fresh count.
    exchange.setSessionGoneAfterLogin(false);
    ASSERT_TRUE(logIn());
}

// A reply that never ends is cut off at the limit and reported as a
// transport failure; a reply that announces a length beyond it is refused
// before its body is read. The next request goes out as usual.
TEST_F(ExchangeLive, OverlongRepliesEndAtTheLimitAndTheNextRequestGoesOut) {
    testkit::spotx::EndlessReply endless;
    ASSERT_TRUE(endless.start());
    QueryResult::instance()->set_server_address("127.0.0.1:" + std::to_string(endless.port()));
    send_querycommodity(userloginOutput{});
    ASSERT_TRUE(testkit::waitFor([&] { return count(0) == 1; }, std::chrono::seconds(20)));
    ResultHeader failure;
    QueryResult::instance()->get_transport_error(failure);
    EXPECT_EQ(failure.RETCODE, CURLE_FILESIZE_EXCEEDED);
    ASSERT_TRUE(testkit::waitFor([&] { return endless.connectionsEnded() >= 1; }));
    EXPECT_GE(endless.bytesSent(), spot::kMaxReplyBytes / 2);
    EXPECT_LT(endless.bytesSent(), 4 * spot::kMaxReplyBytes) << "the transfer ended near the limit";

    QueryResult::instance()->set_server_address("127.0.0.1:" + std::to_string(server.port()));
    exchange.answerNextWithBody("querycommodity", std::string(spot::kMaxReplyBytes + 1, ' '));
    send_querycommodity(userloginOutput{});
    send_querycommodity(userloginOutput{});
    ASSERT_TRUE(testkit::waitFor([&] { return count(0) == 2 && count(14) == 1; }, std::chrono::seconds(20)));
    QueryResult::instance()->get_transport_error(failure);
    EXPECT_EQ(failure.RETCODE, CURLE_FILESIZE_EXCEEDED);
}

TEST_F(ExchangeLive, PriceConditionWithCountTwoFiresOnceAtTheExchange) {
    // Every reading of the exchange clock moves it one second, so every
    // market reply is a change.
    auto ticks = std::make_shared<std::atomic<std::int64_t>>(1765600000000);
    exchange.setClock([ticks] { return ticks->fetch_add(1000); });
    ASSERT_TRUE(logIn());
    const auto file = std::filesystem::temp_directory_path() / "live-condition.xml";
    std::filesystem::remove(file);
    CCondition_Mgr store(file);
    ConditionRec rule;
    rule.state = kConditionRunning;
    rule.t_code = L"600";
    rule.idx_text = L"1 2 0 1.00";  // last price at or above 1, twice in a row
    rule.t_direction = 1;
    rule.price_mode = 0;
    rule.volume = 1;
    rule.valid_idx = 1;
    store.add_Condition(rule);

    const auto submitted = [&] {
        int n = 0;
        for (const auto& op : exchange.operations()) n += op == "ordersubmit";
        return n;
    };
    for (int i = 1; i <= 4; ++i) {
        send_commodity_data_query(session());
        ASSERT_TRUE(testkit::waitFor([&] { return count(13) >= i + 1; }));  // the login burst brought one
        if (i == 1) { EXPECT_EQ(submitted(), 0) << "one change counts once; the rule needs two"; }
    }
    ASSERT_TRUE(testkit::waitFor([&] { return count(12) >= 2; }));  // the order's follow-up queries
    EXPECT_EQ(submitted(), 1);
    std::vector<ConditionRec> fired;
    store.get_Conditions(2, fired);
    ASSERT_EQ(fired.size(), 1u);
    ResultHeader accepted;
    QueryResult::instance()->get_order(accepted);
    EXPECT_EQ(accepted.RETCODE, 0);
}

TEST_F(ExchangeLive, TimeOutStoresKindZeroAndTheNextRequestGoesOut) {
    // The double answers one request at a time: the querycommodity behind
    // the slow login is served once the login's delay is over. The limit
    // goes back up as soon as the time-out is reported (on the request
    // thread, before the next request is taken), so only the login can
    // time out however slow the machine.
    spot::set_transfer_timeout_ms(300);
    boost::signals2::scoped_connection relax = QueryResult::instance()->connect([](int kind) {
        if (kind == 0) spot::set_transfer_timeout_ms(20000);
    });
    exchange.delayNext("userlogin", std::chrono::milliseconds(450));
    send_userlogin({L"801", L"8888", L"3.0.11"});
    send_querycommodity(userloginOutput{});
    ASSERT_TRUE(testkit::waitFor([&] { return count(0) == 1 && count(14) >= 1; }));
    ResultHeader failure;
    QueryResult::instance()->get_transport_error(failure);
    EXPECT_EQ(failure.RETCODE, 28);
    EXPECT_EQ(failure.MESSAGE, L"Timeout was reached");
}

TEST_F(ExchangeLive, EmptyAndMalformedRepliesAreReportedAndTheNextRequestGoesOut) {
    exchange.answerNextEmpty("querycommodity");
    exchange.answerNextMalformed("querycommodity");
    send_querycommodity(userloginOutput{});
    send_querycommodity(userloginOutput{});
    send_userlogin({L"801", L"wrong", L"3.0.11"});
    ASSERT_TRUE(testkit::waitFor([&] { return count(1) == 1; }));
    EXPECT_EQ(kinds(), (std::vector<int>{kNetwork, kNetwork, kUserLogin}));
    ResultHeader failure;
    QueryResult::instance()->get_transport_error(failure);
    EXPECT_EQ(failure.MESSAGE, L"交易服务器的应答无法识别");
    EXPECT_EQ(session().RETCODE, -3);
    EXPECT_EQ(session().MESSAGE, L"用户名或密码错误");
}

TEST_F(ExchangeLive, NewTradingDayRunsTheBurstAgain) {
    ASSERT_TRUE(logIn());
    for (int i = 0; i < 6; ++i) spot::heartbeat_tick();
    ASSERT_TRUE(testkit::waitFor([&] { return count(9) == 1; }));
    exchange.setDay(322);
    for (int i = 0; i < 6; ++i) spot::heartbeat_tick();
    ASSERT_TRUE(testkit::waitFor([&] { return count(9) == 2 && count(14) == 2; }));
    EXPECT_EQ(QueryResult::instance()->get_day_changed(), 1);
    EXPECT_TRUE(QueryResult::instance()->get_logged_in());
    const auto seen = exchange.operations();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "sys_time_query"), seen.end());
}

// An exchange that holds a transfer holds no producer: the heartbeat's
// repeats stay single and make room first, then requests are refused and
// the refusal raised, all while the held transfer is still out.
TEST_F(ExchangeLive, HeldTransferHoldsNoProducerAndAFullQueueSaysSo) {
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(testkit::waitFor([] { return spot::request_thread_idle(); }));
    const auto hold = std::chrono::seconds(6);
    exchange.delayNext("", hold);
    send_querycommodity(session());
    ASSERT_TRUE(testkit::waitFor([] { return !spot::request_thread_idle() && spot::pending_requests().empty(); }));

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 120; ++i) spot::heartbeat_tick();  // two minutes of heartbeat
    // The market query and the time query (the first one marked as such,
    // the later ones alike): each text waits once.
    const auto waiting = spot::pending_requests();
    EXPECT_LE(waiting.size(), 3u);
    EXPECT_EQ(std::set<std::string>(waiting.begin(), waiting.end()).size(), waiting.size());
    int sent = 0;
    while (count(kNetwork) == 0 && sent < 1000) {
        send_holding_query(holdingQueryRec{session().NAME, L"", session().RETCODE, 0, 120, L"CO_I", 1});
        ++sent;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, hold / 2) << "no producer waited for the held transfer";
    ASSERT_EQ(count(kNetwork), 1);
    ResultHeader refused;
    QueryResult::instance()->get_transport_error(refused);
    EXPECT_EQ(refused.RETCODE, spot::kRequestNotSent);
    for (const auto& text : spot::pending_requests())
        EXPECT_NE(text.find("holding_query"), std::string::npos) << "the heartbeat's queries made room";
    EXPECT_TRUE(testkit::waitFor([] { return spot::request_thread_idle(); }, std::chrono::seconds(60)));
}

// An order whose transfer times out may stand at the exchange or not: the
// user is told its state is unknown, and the order lists are asked for.
TEST_F(ExchangeLive, UnansweredOrderIsReportedUnknownAndTheOrderListsQueried) {
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(testkit::waitFor([] { return spot::request_thread_idle(); }));
    spot::set_transfer_timeout_ms(300);
    boost::signals2::scoped_connection relax = QueryResult::instance()->connect([](int kind) {
        if (kind == kOrderSubmit) spot::set_transfer_timeout_ms(20000);
    });
    exchange.delayNext("ordersubmit", std::chrono::milliseconds(900));
    const std::size_t before = exchange.operations().size();
    send_ordersubmit(order(1));
    ASSERT_TRUE(testkit::waitFor([&] { return count(kOrderSubmit) == 1; }));
    ResultHeader unknown;
    QueryResult::instance()->get_order(unknown);
    EXPECT_EQ(unknown.RETCODE, spot::kOutcomeUnknown);
    EXPECT_NE(unknown.MESSAGE.find(L"Timeout was reached"), std::wstring::npos);
    EXPECT_NE(unknown.MESSAGE.find(L"委托状态未知"), std::wstring::npos);
    ASSERT_TRUE(testkit::waitFor([&] { return count(kMyWeekOrderQuery) >= 2; }));
    const auto seen = exchange.operations();
    EXPECT_EQ(std::vector<std::string>(seen.begin() + static_cast<std::ptrdiff_t>(before), seen.end()),
              (std::vector<std::string>{"ordersubmit", "my_order_query", "my_weekorder_query"}));
    my_order_queryOutput orders;
    QueryResult::instance()->get_orders_week(orders);
    EXPECT_EQ(orders.list.size(), 1u) << "the lists show the order did arrive";
}

// Market replies whose prices no order can carry (1e300 last, NaN bid, a
// negative offer) meet conditions that would fire: none sends an order,
// each keeps waiting, and the log says why.
TEST_F(ExchangeLive, ConditionsKeepWaitingOnPricesNoOrderCanCarry) {
    ASSERT_TRUE(logIn());
    const auto file = std::filesystem::temp_directory_path() / "live-hostile-condition.xml";
    std::filesystem::remove(file);
    CCondition_Mgr store(file);
    struct Rule {
        int direction, price_mode;  // buy at the offer; buy at the bid; sell at the bid
    } rules[] = {{1, 0}, {1, 1}, {2, 0}};
    for (const Rule& r : rules) {
        ConditionRec rule;
        rule.state = kConditionRunning;
        rule.t_code = L"600";
        rule.idx_text = L"1 1 0 1.00";  // last price at or above 1, once
        rule.t_direction = r.direction;
        rule.price_mode = r.price_mode;
        rule.volume = 1;
        rule.valid_idx = 1;
        store.add_Condition(rule);
    }
    const int before = count(kCommodityDataQuery);
    exchange.answerNextWithBody("commodity_data_query", testkit::spotx::marketPrices("99600", "1e300", "nan", "-1e300"));
    send_commodity_data_query(session());
    ASSERT_TRUE(testkit::waitFor([&] { return count(kCommodityDataQuery) > before && spot::request_thread_idle(); }));
    const auto seen = exchange.operations();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ordersubmit"), 0);
    std::vector<ConditionRec> waiting;
    store.get_Conditions(1, waiting);
    EXPECT_EQ(waiting.size(), std::size(rules));
    std::ostringstream log;
    log << std::ifstream(spot::logFile()).rdbuf();
    EXPECT_NE(log.str().find("条件单价格无效"), std::string::npos);
    std::filesystem::remove(file);
}

// The log keeps at most two files' worth, whatever a session logs.
TEST(SpotLog, AFullLogIsKeptAsTheOlderFileAndANewOneBegun) {
    auto older = spot::logFile();
    older += ".1";
    std::filesystem::remove(older);
    const std::string line = std::string(200, 'x') + "\n";
    for (std::uintmax_t written = 0; !std::filesystem::exists(older) && written < 2 * spot::kMaxLogBytes;
         written += line.size())
        spot::logLine(line.c_str());
    ASSERT_TRUE(std::filesystem::exists(older));
    EXPECT_GE(std::filesystem::file_size(older), spot::kMaxLogBytes);
    EXPECT_LT(std::filesystem::file_size(older), spot::kMaxLogBytes + 1024);
    spot::logLine("after\n");
    EXPECT_LT(std::filesystem::file_size(spot::logFile()), 1024u);
}

// Runs every scenario that needs the request thread in a fresh process of
// this binary (the thread lives as long as its process). The children share
// nothing (each makes its own folders and servers), and most of their time
// is spent waiting on sockets and timers, so a few run at once.
TEST(SpotExchange, ScenariosPassInTheirOwnProcess) {
    if (inScenarioChild()) GTEST_SKIP();
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    const std::string self = bin ? std::string(bin) + "/spotcommodity_tests" : "/proc/self/exe";
    ::setenv(spot::test::kScenarioMarker, "1", 1);
    const auto scenarios = spot::test::liveScenarios();
    EXPECT_GE(scenarios.size(), 3u) << "the live suites are found in the registry";
    struct Outcome {
        plat::sys::ProcessResult result;
        std::filesystem::path output;
    };
    std::vector<Outcome> outcomes(scenarios.size());
    std::atomic<std::size_t> next{0};
    const auto runScenarios = [&] {
        for (std::size_t i = next++; i < scenarios.size(); i = next++) {
            // Once, in order: the request thread and the stores outlive a
            // repeat, so the suite's shuffle and repeat settings stay here.
            // The child's output is kept, and shown when the scenario fails.
            const std::string name = "spot-scenario-" + std::to_string(i) + ".txt";
            outcomes[i].output = std::filesystem::temp_directory_path() / name;
            outcomes[i].result = plat::sys::runAndWait(
                {self, "--gtest_filter=" + scenarios[i], "--gtest_repeat=1", "--gtest_shuffle=0"},
                std::chrono::seconds(60), {}, outcomes[i].output);
        }
    };
    constexpr int kAtOnce = 4;
    std::vector<std::thread> runners;
    for (int r = 0; r < kAtOnce; ++r) runners.emplace_back(runScenarios);
    for (auto& runner : runners) runner.join();
    ::unsetenv(spot::test::kScenarioMarker);

    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        const std::string& scenario = scenarios[i];
        const auto told = [&] {
            std::ifstream in(outcomes[i].output, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return scenario + "\n" + (text.size() > 6000 ? text.substr(text.size() - 6000) : text);
        };
        EXPECT_TRUE(outcomes[i].result.finished) << told();
        EXPECT_EQ(outcomes[i].result.exitCode, 0) << told();
        EXPECT_NE(told().find("[       OK ] " + scenario), std::string::npos) << "ran and passed: " << told();
    }
}

}  // namespace
