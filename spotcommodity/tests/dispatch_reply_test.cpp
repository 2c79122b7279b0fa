#include <algorithm>
#include <atomic>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "protocol/local_results.h"
#include "protocol/operation_table.h"
#include "protocol/operations.h"
#include "store/query_result.h"
#include "transport/exchange_timer.h"
#include "transport/request_queue.h"

extern std::atomic<int> g_timerStarts;

namespace {

std::string reply(const std::string& name, const std::string& result, const std::string& list = "") {
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<MEBS_MOBILE><REP name=\"" + name + "\"><RESULT>" + result +
           "</RESULT>" + list + "</REP></MEBS_MOBILE>";
}

// The operation names of the waiting requests, head first.
std::vector<std::string> pendingNames() {
    std::vector<std::string> names;
    for (const auto& text : spot::pending_requests()) {
        const auto at = text.find("<REQ name=\"") + 11;
        names.push_back(text.substr(at, text.find('"', at) - at));
    }
    return names;
}

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        spot::flush_requests();
        QueryResult::instance()->reset_for_test();
        connection_ = QueryResult::instance()->connect([this](int kind) { kinds.push_back(kind); });
    }
    void TearDown() override {
        connection_.disconnect();
        spot::flush_requests();
        QueryResult::instance()->reset_for_test();
    }
    std::int64_t dispatch(const std::string& body, int transport = 0) {
        std::int64_t retcode = -1;
        dispatch_reply(transport, body, retcode);
        return retcode;
    }
    void logIn(std::int64_t session = 5) {
        dispatch(reply("userlogin", "<RETCODE>" + std::to_string(session) +
                                        "</RETCODE><MESSAGE/><MODULE_ID>33</MODULE_ID><LAST_TIME>t</LAST_TIME>"
                                        "<LAST_IP>ip</LAST_IP><NAME>801</NAME><CHG_PWD>2</CHG_PWD>"));
        spot::flush_requests();
        kinds.clear();
    }

    std::vector<int> kinds;
    boost::signals2::connection connection_;
};

TEST_F(Dispatch, ReplyNamesFindTheirKind) {
    struct Case {
        std::string name;
        int kind;
    } cases[] = {
        {"querytrade", 8}, {"query", 8}, {"", 0}, {"netword", 0}, {"nosuchop", 15}, {"querycommodity", 14},
        {"my_weekorder_query", 12}, {"holding_query", 11},
    };
    for (const auto& c : cases) {
        kinds.clear();
        EXPECT_EQ(dispatch(reply(c.name, "<RETCODE>3</RETCODE><MESSAGE/>")), 3) << c.name;
        EXPECT_EQ(kinds, std::vector<int>{c.kind}) << c.name;
    }
}

// An empty or unreadable reply is a failed exchange the user is told of.
TEST_F(Dispatch, UnreadableAndEmptyRepliesAreReportedAsFailures) {
    const std::string bodies[] = {
        "",
        "<MEBS_MOBILE><REP name=\"querytrade\"><RESULT><RETCODE>7a</RETCODE></RESULT></REP></MEBS_MOBILE>",
        "<MEBS_MOBILE><REP name=\"querytrade\"><RESULT><RETCODE/></RESULT></REP></MEBS_MOBILE>",
        "<MEBS_MOBILE><REP name=\"querytrade\"><RESULT><MESSAGE/></RESULT></REP></MEBS_MOBILE>",
        "<MEBS_MOBILE><REP><RESULT><RETCODE>0</RETCODE></RESULT></REP></MEBS_MOBILE>",
        "<MEBS_MOBILE><RESULT><RETCODE>0</RETCODE></RESULT></MEBS_MOBILE>",
        "<MEBS_MOBILE><REP name=\"querytrade\">",
        "not xml at all",
        std::string(10000, '<'),
        [] {
            std::string deep;
            for (int i = 0; i < 5000; ++i) deep += "<a>";
            return deep;
        }(),
        // "/>" in text or in a quoted value closes nothing: still too deep
        // for the parser's stack.
        [] {
            std::string deep = "<MEBS_MOBILE>";
            for (int i = 0; i < 200000; ++i) deep += "<a>/>";
            return deep;
        }(),
        [] {
            std::string deep = "<MEBS_MOBILE>";
            for (int i = 0; i < 200000; ++i) deep += "<a b=\"/>\">";
            return deep;
        }(),
    };
    for (const auto& body : bodies) {
        kinds.clear();
        std::int64_t retcode = -1;
        EXPECT_FALSE(dispatch_reply(0, body, retcode, "querytrade")) << body.substr(0, 80);
        EXPECT_EQ(retcode, -1);
        EXPECT_EQ(kinds, std::vector<int>{kNetwork}) << body.substr(0, 80);
        ResultHeader failure;
        QueryResult::instance()->get_transport_error(failure);
        EXPECT_EQ(failure.RETCODE, spot::kUnreadableReply);
        EXPECT_EQ(failure.MESSAGE, body.empty() ? L"交易服务器的应答为空" : L"交易服务器的应答无法识别");
    }
    EXPECT_TRUE(spot::pending_requests().empty());
}

// An order or cancel without a readable answer may or may not stand: the
// user is told its state is unknown and both order lists are asked for.
TEST_F(Dispatch, OrdersWithoutAnAnswerAreUnknownAndQueriedAgain) {
    logIn();
    struct Case {
        const char* request;
        int transport;
        std::string body;
        int kind;
        const wchar_t* reason;
    } cases[] = {
        {"ordersubmit", CURLE_OPERATION_TIMEDOUT, "", kOrderSubmit, L"Timeout was reached"},
        {"ordersubmit", 0, "", kOrderSubmit, L"交易服务器的应答为空"},
        {"ordercancel", 0, "<MEBS_MOBILE><REP name=\"ordercancel\">", kOrderCancel, L"交易服务器的应答无法识别"},
    };
    for (const auto& c : cases) {
        kinds.clear();
        spot::flush_requests();
        std::int64_t retcode = -1;
        EXPECT_FALSE(dispatch_reply(c.transport, c.body, retcode, c.request));
        EXPECT_EQ(kinds, std::vector<int>{c.kind}) << c.request;
        ResultHeader unknown;
        c.kind == kOrderSubmit ? QueryResult::instance()->get_order(unknown) : QueryResult::instance()->get_cancel(unknown);
        EXPECT_EQ(unknown.RETCODE, spot::kOutcomeUnknown);
        EXPECT_NE(unknown.MESSAGE.find(c.reason), std::wstring::npos) << c.request;
        EXPECT_NE(unknown.MESSAGE.find(c.kind == kOrderSubmit ? L"委托状态未知" : L"撤单状态未知"), std::wstring::npos);
        EXPECT_EQ(pendingNames(), (std::vector<std::string>{"my_order_query", "my_weekorder_query"}));
    }
}

// A reply is the answer to the request sent: one that names another
// operation stores nothing (a login's would end the session) and is a
// failed exchange; an order's outcome is then unknown and told.
TEST_F(Dispatch, RepliesNamingAnotherOperationAreRefusedAndTheSessionKept) {
    logIn(5);
    const std::string foreignLogin =
        "<MEBS_MOBILE><REP name=\"userlogin\"><RESULT><RETCODE>0</RETCODE></RESULT></REP></MEBS_MOBILE>";
    struct Case {
        const char* request;
        std::string body;
        int kind;
    } cases[] = {
        {"holding_query", foreignLogin, kNetwork},
        {"sys_time_query", foreignLogin, kNetwork},
        {"querytrade", reply("userlogoff", "<RETCODE>0</RETCODE><MESSAGE/>"), kNetwork},
        {"holding_query", reply("my_order_query", "<RETCODE>-201</RETCODE><MESSAGE/>"), kNetwork},
        {"ordersubmit", foreignLogin, kOrderSubmit},
        {"ordercancel", reply("ordersubmit", "<RETCODE>0</RETCODE><MESSAGE/>"), kOrderCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        kinds.clear();
        spot::flush_requests();
        std::int64_t retcode = -1;
        EXPECT_FALSE(dispatch_reply(0, c.body, retcode, c.request));
        EXPECT_EQ(retcode, -1) << "its RETCODE is not taken";
        EXPECT_EQ(kinds, std::vector<int>{c.kind});
        userloginOutput session;
        QueryResult::instance()->get_session(session);
        EXPECT_EQ(session.RETCODE, 5);
        EXPECT_TRUE(QueryResult::instance()->get_logged_in());
        ResultHeader told;
        if (c.kind == kNetwork)
            QueryResult::instance()->get_transport_error(told);
        else if (c.kind == kOrderSubmit)
            QueryResult::instance()->get_order(told);
        else
            QueryResult::instance()->get_cancel(told);
        EXPECT_EQ(told.RETCODE, c.kind == kNetwork ? spot::kUnreadableReply : spot::kOutcomeUnknown);
        EXPECT_NE(told.MESSAGE.find(L"交易服务器的应答与请求不符"), std::wstring::npos);
    }
    // The reply that does answer the request is taken as before.
    kinds.clear();
    std::int64_t retcode = -1;
    EXPECT_TRUE(dispatch_reply(0, reply("holding_query", "<RETCODE>0</RETCODE><MESSAGE/>"), retcode,
                               "holding_query"));
    EXPECT_EQ(kinds, std::vector<int>{kHoldingQuery});
}

TEST_F(Dispatch, SelfClosedElementsAndQuotedValuesDoNotCountAsDepth) {
    std::string body = "<MEBS_MOBILE><REP name=\"querytrade\" note=\"a/>b>c\"><RESULT><RETCODE>4</RETCODE>";
    for (int i = 0; i < 200; ++i) body += "<x/><y k='>'/><!-- <z> -->";
    body += "<MESSAGE/></RESULT></REP></MEBS_MOBILE>";
    EXPECT_EQ(dispatch(body), 4);
    EXPECT_EQ(kinds, std::vector<int>{8});
}

TEST_F(Dispatch, RetcodeWithBlanksIsRead) {
    EXPECT_EQ(dispatch(reply("userlogoff", "<RETCODE> 7 </RETCODE><MESSAGE>m</MESSAGE>")), 7);
    ResultHeader logoff;
    QueryResult::instance()->get_logoff(logoff);
    EXPECT_EQ(logoff.RETCODE, 7);
    EXPECT_EQ(logoff.MESSAGE, L"m");
}

TEST_F(Dispatch, TransportFailureStoresTheCurlCodeAndText) {
    EXPECT_EQ(dispatch("", CURLE_OPERATION_TIMEDOUT), 0);
    ResultHeader failure;
    QueryResult::instance()->get_transport_error(failure);
    EXPECT_EQ(failure.RETCODE, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(failure.MESSAGE, L"Timeout was reached");
    EXPECT_EQ(kinds, std::vector<int>{0});
}

TEST_F(Dispatch, CompleteLoginQueuesTheBurstInOrder) {
    const int startsBefore = g_timerStarts;
    dispatch(reply("userlogin", "<RETCODE>5</RETCODE><MESSAGE>ok</MESSAGE><MODULE_ID>33</MODULE_ID>"
                                "<LAST_TIME>t</LAST_TIME><LAST_IP>ip</LAST_IP><NAME>801</NAME><CHG_PWD>2</CHG_PWD>"));
    EXPECT_EQ(pendingNames(), (std::vector<std::string>{"check_user", "firm_info", "querytrade", "my_order_query",
                                                        "my_weekorder_query", "commodity_data_query",
                                                        "querycommodity"}));
    for (const auto& text : spot::pending_requests()) {
        EXPECT_NE(text.find("<SESSION_ID>5</SESSION_ID>"), std::string::npos);
        EXPECT_NE(text.find("<USER_ID>801</USER_ID>"), std::string::npos);
    }
    EXPECT_NE(spot::pending_requests()[0].find("<MODULE_ID>33</MODULE_ID>"), std::string::npos);
    EXPECT_TRUE(QueryResult::instance()->get_logged_in());
    EXPECT_EQ(kinds, std::vector<int>{1});
    EXPECT_TRUE(spot::timer_thread_started());

    // A second complete login repeats the burst but starts no second timer.
    spot::flush_requests();
    dispatch(reply("userlogin", "<RETCODE>6</RETCODE><MESSAGE/><MODULE_ID>1</MODULE_ID><LAST_TIME/>"
                                "<LAST_IP/><NAME>801</NAME><CHG_PWD>2</CHG_PWD>"));
    EXPECT_EQ(spot::pending_requests().size(), 7u);
    EXPECT_LE(g_timerStarts - startsBefore, 1);
    EXPECT_EQ(g_timerStarts.load(), 1);
}

TEST_F(Dispatch, IncompleteLoginsAreStoredAndStartNothing) {
    struct Case {
        std::string result;
        std::int64_t retcode;
        std::wstring name;
    } cases[] = {
        {"<RETCODE>5</RETCODE><MESSAGE/><MODULE_ID>1</MODULE_ID><LAST_TIME/><LAST_IP/><NAME>801</NAME>"
         "<CHG_PWD>1</CHG_PWD>",
         5, L"801"},
        {"<RETCODE>-3</RETCODE><MESSAGE>\xC3\xDC\xC2\xEB\xB4\xED\xCE\xF3</MESSAGE><NAME>801</NAME>", -3, L""},
        {"<RETCODE>0</RETCODE><MESSAGE/>", 0, L""},
        {"<RETCODE>5</RETCODE><MESSAGE/><MODULE_ID>1</MODULE_ID><LAST_TIME/><LAST_IP/><NAME>801</NAME>", 5, L"801"},
    };
    for (const auto& c : cases) {
        kinds.clear();
        dispatch(reply("userlogin", c.result));
        userloginOutput session;
        QueryResult::instance()->get_session(session);
        EXPECT_EQ(session.RETCODE, c.retcode);
        EXPECT_EQ(session.NAME, c.name);
        EXPECT_TRUE(spot::pending_requests().empty());
        EXPECT_FALSE(QueryResult::instance()->get_logged_in());
        EXPECT_EQ(kinds, std::vector<int>{1});
    }
    userloginOutput refused;
    dispatch(reply("userlogin", cases[1].result));
    QueryResult::instance()->get_session(refused);
    EXPECT_EQ(refused.MESSAGE, L"密码错误");
}

TEST_F(Dispatch, LogoffClearsTheSessionAndDropsWaitingRequests) {
    logIn();
    send_firm_info(userloginOutput{});
    send_firm_info(userloginOutput{});
    dispatch(reply("userlogoff", "<RETCODE>-1</RETCODE><MESSAGE/>"));
    EXPECT_FALSE(QueryResult::instance()->get_logged_in());
    EXPECT_TRUE(spot::pending_requests().empty());
    EXPECT_EQ(kinds, std::vector<int>{2});
}

TEST_F(Dispatch, FirmInfoRowsInReplyOrder) {
    const std::string row1 = "<REC><FI>A</FI><IF>10,5</IF><CM>1</CM><CF>2</CF><RM>3</RM><RF>4</RF><OR_F>5</OR_F>"
                             "<OT_F>6</OT_F><UF>7</UF><FEE>8</FEE><PL>9</PL><IOF>10</IOF><HPF>11</HPF><OC>12</OC>"
                             "<PGF>13</PGF><EQT>x</EQT></REC>";
    const std::string row2 = "<REC><FI>B</FI><IF>1.5</IF><CM/><CF/><RM/><RF/><OR_F/><OT_F/><UF/><FEE/><PL/><IOF/>"
                             "<HPF/><OC/><PGF/><EQT>99.25</EQT></REC>";
    const std::string broken = "<REC><FI>C</FI></REC>";
    dispatch(reply("firm_info", "<RETCODE>0</RETCODE><MESSAGE/>", "<RESULTLIST>" + row1 + row2 + broken + row1 + "</RESULTLIST>"));
    firm_infoOutput firm;
    QueryResult::instance()->get_firm(firm);
    ASSERT_EQ(firm.list.size(), 2u);
    EXPECT_EQ(firm.list[0].FI, L"A");
    EXPECT_DOUBLE_EQ(firm.list[0].IF, 10.0);
    EXPECT_DOUBLE_EQ(firm.list[0].PGF, 13.0);
    EXPECT_DOUBLE_EQ(firm.list[0].EQT, 0.0);
    EXPECT_DOUBLE_EQ(firm.list[1].EQT, 99.25);

    dispatch(reply("firm_info", "<RETCODE>1</RETCODE><MESSAGE/>", "<RESULTLIST>" + row1 + "</RESULTLIST>"));
    QueryResult::instance()->get_firm(firm);
    EXPECT_TRUE(firm.list.empty());
    dispatch(reply("firm_info", "<RETCODE>0</RETCODE><MESSAGE/>"));
    QueryResult::instance()->get_firm(firm);
    EXPECT_EQ(firm.RETCODE, 0);
    EXPECT_TRUE(firm.list.empty());
}

TEST_F(Dispatch, AcceptedOrdersAskForBothOrderLists) {
    logIn(977);
    struct Case {
        const char* name;
        const char* result;
        std::vector<std::string> queued;
    } cases[] = {
        {"ordersubmit", "<RETCODE>0</RETCODE><MESSAGE>ok</MESSAGE>", {"my_order_query", "my_weekorder_query"}},
        {"ordercancel", "<RETCODE>0</RETCODE><MESSAGE/>", {"my_order_query", "my_weekorder_query"}},
        {"ordersubmit", "<RETCODE>-1</RETCODE><MESSAGE>no</MESSAGE>", {}},
        {"ordersubmit", "<RETCODE>17</RETCODE><MESSAGE>no</MESSAGE>", {}},
        {"ordersubmit", "<RETCODE>0</RETCODE>", {}},
    };
    for (const auto& c : cases) {
        spot::flush_requests();
        dispatch(reply(c.name, c.result));
        EXPECT_EQ(pendingNames(), c.queued) << c.name << c.result;
    }
    ResultHeader order;
    QueryResult::instance()->get_order(order);
    EXPECT_EQ(order.RETCODE, 0);
    EXPECT_EQ(order.MESSAGE, L"");
    for (const auto& text : spot::pending_requests()) EXPECT_NE(text.find("<SESSION_ID>977<"), std::string::npos);
}

std::string orderRow(const std::string& orderNumber, bool withBal = true) {
    return "<R><OR_N>" + orderNumber + "</OR_N><TIME>2026-12-13 10:00:01</TIME><STA>1</STA><TYPE>1</TYPE>"
           "<SE_F>1</SE_F><TR_I>8</TR_I><FI_I>1</FI_I><CU_I>2</CU_I><CO_I>99600</CO_I><PRI/><QTY>3</QTY>" +
           std::string(withBal ? "<BAL>3</BAL>" : "") +
           "<L_P>0</L_P><WD_T/><C_F>0</C_F><B_T_T>0</B_T_T><TIMEFLAG>0</TIMEFLAG></R>";
}

TEST_F(Dispatch, OrderListsKeepLargeOrderNumbersAndStopAtABrokenRow) {
    dispatch(reply("my_order_query", "<RETCODE>0</RETCODE><MESSAGE/><TTLREC>1</TTLREC><UT>9</UT>",
                   "<RESULTLIST>" + orderRow("5000000000") + orderRow("12abc") + orderRow("3", false) +
                       orderRow("4") + "</RESULTLIST>"));
    my_order_queryOutput orders;
    QueryResult::instance()->get_orders_today(orders);
    ASSERT_EQ(orders.list.size(), 2u);
    EXPECT_EQ(orders.list[0].OR_N, 5000000000LL);
    EXPECT_EQ(orders.list[1].OR_N, 12);
    EXPECT_EQ(orders.list[0].PRI, 0.0);
    EXPECT_EQ(orders.UT, 9);
    EXPECT_EQ(kinds, std::vector<int>{10});

    dispatch(reply("my_weekorder_query", "<RETCODE>0</RETCODE><MESSAGE/><TTLREC>0</TTLREC><UT>0</UT>",
                   "<RESULTLIST>" + orderRow("1") + "</RESULTLIST>"));
    QueryResult::instance()->get_orders_week(orders);
    EXPECT_TRUE(orders.list.empty());
    QueryResult::instance()->get_orders_today(orders);
    EXPECT_EQ(orders.list.size(), 2u);  // kinds 10 and 12 are stored apart
}

TEST_F(Dispatch, TradesHoldingsMarketAndCommodities) {
    dispatch(reply("querytrade", "<RETCODE>0</RETCODE><MESSAGE/>",
                   "<RESULTLIST><T><TR_N>6000000001</TR_N><OR_N>5000000000</OR_N><TI>d t</TI><TY>1</TY><SE_F>1</SE_F>"
                   "<FI_I>3000000000</FI_I><CU_I>1</CU_I><CO_I>99600</CO_I><PR>38.5</PR><QTY>2</QTY><O_PR/>"
                   "<LIQPL/><COMM/><S_TR_N/><A_TR_N/><TR_T/><TIMEFLAG/></T></RESULTLIST>"));
    queryTradeOutput trades;
    QueryResult::instance()->get_trades(trades);
    ASSERT_EQ(trades.list.size(), 1u);
    EXPECT_EQ(trades.list[0].TR_N, 6000000001LL);
    EXPECT_EQ(trades.list[0].FI_I, 3000000000LL);
    EXPECT_DOUBLE_EQ(trades.list[0].PR, 38.5);

    dispatch(reply("querytrade", "<RETCODE>0</RETCODE><MESSAGE/>"));
    QueryResult::instance()->get_trades(trades);
    EXPECT_TRUE(trades.list.empty());  // replaced, not merged

    dispatch(reply("holding_query", "<RETCODE>0</RETCODE><MESSAGE/><TTLREC>0</TTLREC>",
                   "<RESULTLIST><H><CO_I>99600</CO_I></H></RESULTLIST>"));
    holding_queryOutput holdings;
    QueryResult::instance()->get_holdings(holdings);
    EXPECT_TRUE(holdings.list.empty());

    dispatch(reply("commodity_data_query", "<RETCODE>0</RETCODE><MESSAGE/>",
                   "<RESULTLIST><C><CO_I>99600</CO_I><CO_N>\xB0\xD7\xD2\xF8</CO_N><L_SET/><PR_C/><BID>1</BID>"
                   "<BI_D/><OFFER/><OF_D/><HIGH/><LOW/><LAST>2.5</LAST><AVG/><CHA/><VO_T/><TT_O/></C>"
                   "<C><CO_I>99601</CO_I><CO_N/><L_SET/><PR_C/><BID/><BI_D/><OFFER>3</OFFER><OF_D/><HIGH/><LOW/>"
                   "<LAST/><AVG/><CHA/><VO_T/><TT_O/></C></RESULTLIST>"));
    commodity_data_queryOutput market;
    QueryResult::instance()->get_market(market);
    ASSERT_EQ(market.list.size(), 2u);
    EXPECT_EQ(market.list[0].CO_N, L"白银");
    EXPECT_DOUBLE_EQ(market.list[0].OFFER, 0.0);
    EXPECT_DOUBLE_EQ(market.list[1].OFFER, 3.0);
    EXPECT_EQ(kinds, (std::vector<int>{8, 8, 11, 13}));
}

TEST_F(Dispatch, CharacterReferencesBecomeTheirCharactersAndNulIsLeftOut) {
    // GBK text around references: "白" then the references.
    struct Case {
        std::string name;
        std::wstring text;
    } cases[] = {
        {"&#20320;A", L"你A"},            // decimal, the next character kept
        {"&#x4F60;&#x4f60;", L"你你"},    // hexadecimal either case
        {"\xB0\xD7&#20320;\xD2\xF8", L"白你银"},
        {"a&#0;b", L"ab"},                 // no NUL in a text
        {"&#55296;&#1114112;x", L"x"},     // a surrogate half and beyond Unicode: left out
        {"&amp;&lt;&gt;&quot;&apos;", L"&<>\"'"},
        {"&bogus; & &#12", L"&bogus; & &#12"},  // not references: kept as written
    };
    for (const Case& c : cases) {
        dispatch(reply("commodity_data_query", "<RETCODE>0</RETCODE><MESSAGE/>",
                       "<RESULTLIST><C><CO_I>99600</CO_I><CO_N>" + c.name +
                           "</CO_N><L_SET/><PR_C/><BID/><BI_D/><OFFER/><OF_D/><HIGH/><LOW/><LAST/><AVG/><CHA/>"
                           "<VO_T/><TT_O/></C></RESULTLIST>"));
        commodity_data_queryOutput market;
        QueryResult::instance()->get_market(market);
        ASSERT_EQ(market.list.size(), 1u) << c.name;
        EXPECT_EQ(market.list[0].CO_N, c.text) << c.name;
    }
}

std::string timeResult(const std::string& day, const std::string& newTrades, const std::string& tdTtl,
                       const std::string& extra = "<TDRP/><BCRS/>") {
    return "<RETCODE>0</RETCODE><MESSAGE/><CU_T>10:00:00</CU_T><CU_D>notice</CU_D><TV_U>1765591200000</TV_U>"
           "<NEW_T>" + newTrades + "</NEW_T><TD_TTL>" + tdTtl + "</TD_TTL>" + extra + "<DAY>" + day + "</DAY>";
}

TEST_F(Dispatch, TimeRepliesCarryTradesDayChangesAndMessages) {
    logIn();
    const std::string tdrp = "<TDRP><N><OR_N>5000000000</OR_N><CO_I>99600</CO_I><TDQTY>2</TDQTY></N>"
                             "<N><OR_N>7</OR_N><CO_I>99601</CO_I><TDQTY>1</TDQTY></N></TDRP>";
    const std::string bcrs = "<BCRS><B><BC>one</BC></B><B/><B><BC>two</BC></B></BCRS>";
    dispatch(reply("sys_time_query", timeResult("321", "1", "5", tdrp + bcrs)));
    sys_time_queryOutput time;
    QueryResult::instance()->get_time(time);
    EXPECT_TRUE(time.new_trade);
    ASSERT_EQ(time.notices.size(), 2u);
    EXPECT_EQ(time.notices[0].OR_N, 5000000000LL);
    EXPECT_EQ(time.messages, (std::vector<std::wstring>{L"notice", L"one", L"two"}));
    EXPECT_EQ(time.TV_U, 1765591200000LL);
    EXPECT_EQ(pendingNames(), (std::vector<std::string>{"querytrade", "my_order_query", "my_weekorder_query", "firm_info"}));
    EXPECT_EQ(QueryResult::instance()->get_day_changed(), 0);

    // No new trades: nothing queued, earlier notices kept.
    spot::flush_requests();
    dispatch(reply("sys_time_query", timeResult("321", "0", "5", tdrp + "<BCRS/>")));
    QueryResult::instance()->get_time(time);
    EXPECT_TRUE(spot::pending_requests().empty());
    EXPECT_EQ(time.notices.size(), 2u);
    EXPECT_EQ(time.messages, std::vector<std::wstring>{L"notice"});

    // A new trading day runs the burst again and raises day_changed once.
    dispatch(reply("sys_time_query", timeResult("322", "0", "0")));
    EXPECT_EQ(QueryResult::instance()->get_day_changed(), 1);
    EXPECT_EQ(spot::pending_requests().size(), 7u);
    EXPECT_TRUE(QueryResult::instance()->get_logged_in());
    dispatch(reply("sys_time_query", timeResult("322", "0", "0")));
    EXPECT_EQ(QueryResult::instance()->get_day_changed(), 0);

    // A refused time query keeps the previous reply and takes the local clock.
    dispatch(reply("sys_time_query", "<RETCODE>3</RETCODE><MESSAGE/>"));
    QueryResult::instance()->get_time(time);
    EXPECT_EQ(time.DAY, L"322");
    EXPECT_EQ(time.TV_U % 1000, 0);
    EXPECT_GT(time.TV_U, 1765591200000LL);
}

TEST_F(Dispatch, FirstTimeReplyAfterLoginIsNoDayChange) {
    logIn();
    dispatch(reply("sys_time_query", timeResult("322", "0", "0")));
    EXPECT_EQ(QueryResult::instance()->get_day_changed(), 0);
    EXPECT_TRUE(spot::pending_requests().empty());
}

TEST_F(Dispatch, HeartbeatSendsTimeEveryThreeSecondsAndMarketOutsideQuietHours) {
    spot::reset_heartbeat_for_test();
    for (int i = 0; i < 6; ++i) spot::heartbeat_tick();
    EXPECT_TRUE(spot::pending_requests().empty()) << "logged out: nothing";

    logIn();
    spot::reset_heartbeat_for_test();
    struct Case {
        std::int64_t serverMillis;
        std::vector<std::string> sixTicks;
    } cases[] = {
        // 2025-12-13 10:00 CST: market data every second, time every 3 s;
        // a query that still waits is not queued again.
        {1765591200000LL, {"commodity_data_query", "sys_time_query"}},
        // 17:30 CST: only the time query.
        {1765618200000LL, {"sys_time_query"}},
    };
    bool first = true;
    for (const auto& c : cases) {
        sys_time_queryOutput time;
        QueryResult::instance()->get_time(time);
        time.TV_U = c.serverMillis;
        QueryResult::instance()->set_time(time);
        spot::flush_requests();
        for (int i = 0; i < 6; ++i) spot::heartbeat_tick();
        EXPECT_EQ(pendingNames(), c.sixTicks);
        const auto pending = spot::pending_requests();
        for (const auto& text : pending)
            if (text.find("sys_time_query") != std::string::npos) {
                EXPECT_NE(text.find(first ? "<CU_LG>1</CU_LG>" : "<CU_LG>0</CU_LG>"), std::string::npos);
            }
        first = false;
    }
}

// A queue that an unanswering exchange does not empty never holds its
// producers: the heartbeat's waiting queries go first, then requests are
// refused and the refusal raised for the user.
TEST_F(Dispatch, FullQueueDropsHeartbeatQueriesThenRefusesAndSaysSo) {
    logIn();
    spot::reset_heartbeat_for_test();
    sys_time_queryOutput time;
    QueryResult::instance()->get_time(time);
    time.TV_U = 1765591200000LL;  // 10:00 CST: both heartbeat queries
    QueryResult::instance()->set_time(time);
    for (int i = 0; i < 6; ++i) spot::heartbeat_tick();
    ASSERT_EQ(pendingNames(), (std::vector<std::string>{"commodity_data_query", "sys_time_query"}));

    const holdingQueryRec holdings{L"801", L"", 5, 0, 120, L"CO_I", 1};
    int sent = 0;
    while (kinds.empty() && sent < 10000) {
        send_holding_query(holdings);
        ++sent;
    }
    ASSERT_EQ(kinds, std::vector<int>{kNetwork}) << "refused at last";
    EXPECT_GT(sent, 20);
    const auto names = pendingNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "holding_query"), static_cast<long>(names.size()))
        << "the heartbeat's queries made room first";
    ResultHeader refused;
    QueryResult::instance()->get_transport_error(refused);
    EXPECT_EQ(refused.RETCODE, spot::kRequestNotSent);
    EXPECT_NE(refused.MESSAGE.find(L"没有应答"), std::wstring::npos);

    // The heartbeat finds no room and says nothing; an order is refused
    // under its own kind, so the user knows it was not placed.
    kinds.clear();
    for (int i = 0; i < 6; ++i) spot::heartbeat_tick();
    EXPECT_TRUE(kinds.empty());
    ordersubmit order;
    order.COMMODITY_ID = L"99600";
    send_ordersubmit(order);
    EXPECT_EQ(kinds, std::vector<int>{kOrderSubmit});
    QueryResult::instance()->get_order(refused);
    EXPECT_EQ(refused.RETCODE, spot::kRequestNotSent);
    EXPECT_NE(refused.MESSAGE.find(L"委托未提交"), std::wstring::npos);
    EXPECT_EQ(spot::pending_requests().size(), names.size());
}

}  // namespace
