/*
 * Checks the XML text of outgoing requests, either whole or by fragments that must appear in it.
 * The build functions return their text directly, while the send functions put it in a
 * process-wide queue that the tests read back through pending_requests. Because that queue and the
 * QueryResult singleton outlive a single test, the fixture clears the queue around each one and
 * resets the singleton beforehand.
 */
#include "protocol/request_document.h"

#include <gtest/gtest.h>

#include "protocol/operations.h"
#include "store/query_result.h"
#include "transport/exchange_timer.h"
#include "transport/request_queue.h"

namespace {

class RequestText : public ::testing::Test {
protected:
    void SetUp() override {
        // A request left over from elsewhere would break the exact counts expected below.
        spot::flush_requests();
        QueryResult::instance()->reset_for_test();
    }
    void TearDown() override { spot::flush_requests(); }

    // Reads the queue without emptying it, so a test that sends twice must flush in between. The
    // count is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value; an empty queue therefore gives an empty string instead of calling front() on nothing.
    std::string onlyRequest() {
        const auto pending = spot::pending_requests();
        EXPECT_EQ(pending.size(), 1u);
        return pending.empty() ? std::string() : pending.front();
    }
};

TEST_F(RequestText, UserloginIsEightLinesByteForByte) {
    const std::string text = build_userlogin({L"801", L"pw", L"3.0.11"});
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
              "<MEBS_MOBILE>\n"
              "\t<REQ name=\"userlogin\">\n"
              "\t\t<USER_ID>801</USER_ID>\n"
              "\t\t<PASSWORD>pw</PASSWORD>\n"
              "\t\t<VERSIONINFO>3.0.11</VERSIONINFO>\n"
              "\t</REQ>\n"
              "</MEBS_MOBILE>\n");
}

// An empty value collapses to a self-closing tag. In an all-blank value only the first space
// becomes a character reference, so three spaces give &#32; and two plain ones, while the spaces
// around x stay as they are. The Chinese character must come out as the two GB2312 bytes D6 D0,
// matching the encoding named in the XML header.
TEST_F(RequestText, EmptyEscapedBlankAndChineseValues) {
    struct Case {
        std::wstring value;
        std::string line;
    } cases[] = {
        {L"", "\t\t<PASSWORD/>\n"},
        {L"a&b<c", "\t\t<PASSWORD>a&amp;b&lt;c</PASSWORD>\n"},
        {L"   ", "\t\t<PASSWORD>&#32;  </PASSWORD>\n"},
        {L"\"'>", "\t\t<PASSWORD>&quot;&apos;&gt;</PASSWORD>\n"},
        {L" x ", "\t\t<PASSWORD> x </PASSWORD>\n"},
        {L"中", "\t\t<PASSWORD>\xD6\xD0</PASSWORD>\n"},
    };
    // Each expected line includes its tabs and newline, so a partly matching element does not
    // pass.
    for (const auto& c : cases) {
        const std::string text = build_userlogin({L"u", c.value, L"3.0.11"});
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
}

// CUSTOMER_ID is never set here: the expected 80100 is the user id 801 followed by 00.
TEST_F(RequestText, OrdersubmitWritesItsTenFieldsInOrder) {
    ordersubmit order;
    order.user_id = L"801";
    order.BUY_SELL = 2;
    order.COMMODITY_ID = L"99600";
    order.PRICE = 38.5;
    order.QTY = 3;
    order.SETTLE_BASIS = 2;
    order.CLOSEMODE = 2;
    order.TIMEFLAG = 1;
    order.SESSION_ID = 977;
    EXPECT_EQ(build_ordersubmit(order),
              "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<MEBS_MOBILE>\n\t<REQ name=\"ordersubmit\">\n"
              "\t\t<USER_ID>801</USER_ID>\n\t\t<CUSTOMER_ID>80100</CUSTOMER_ID>\n\t\t<BUY_SELL>2</BUY_SELL>\n"
              "\t\t<COMMODITY_ID>99600</COMMODITY_ID>\n\t\t<PRICE>38.5</PRICE>\n\t\t<QTY>3</QTY>\n"
              "\t\t<SETTLE_BASIS>2</SETTLE_BASIS>\n\t\t<CLOSEMODE>2</CLOSEMODE>\n\t\t<TIMEFLAG>1</TIMEFLAG>\n"
              "\t\t<SESSION_ID>977</SESSION_ID>\n\t</REQ>\n</MEBS_MOBILE>\n");
    // Prices carry no padding or rounding noise: 0.1, which binary floating point cannot hold
    // exactly, stays 0.1, and 385 gets no decimal point.
    order.PRICE = 0.1;
    EXPECT_NE(build_ordersubmit(order).find("<PRICE>0.1</PRICE>"), std::string::npos);
    order.PRICE = 385;
    EXPECT_NE(build_ordersubmit(order).find("<PRICE>385</PRICE>"), std::string::npos);
}

// Side, order number and record count are left unset and must appear as empty tags, yet STARTNUM
// is still written as 0, since zero is a real starting position. The sort field TIME and ISDESC 1
// also appear without the test setting them.
TEST_F(RequestText, OrderQueryFiltersAreEmptyBelowOne) {
    orderQueryRec query;
    query.user_id = L"801";
    query.session_id = 977;
    send_order_query(query, "my_order_query");
    EXPECT_EQ(onlyRequest(),
              "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<MEBS_MOBILE>\n\t<REQ name=\"my_order_query\">\n"
              "\t\t<USER_ID>801</USER_ID>\n\t\t<BUY_SELL/>\n\t\t<ORDER_NO/>\n\t\t<COMMODITY_ID/>\n"
              "\t\t<STARTNUM>0</STARTNUM>\n\t\t<RECCNT/>\n\t\t<SESSION_ID>977</SESSION_ID>\n"
              "\t\t<SORTFLD>TIME</SORTFLD>\n\t\t<ISDESC>1</ISDESC>\n\t</REQ>\n</MEBS_MOBILE>\n");
    // Without this the second send would leave two requests and onlyRequest would fail.
    spot::flush_requests();
    query.BUY_SELL = 2;
    query.ORDER_NO = 41;
    query.RECCNT = 20;
    send_order_query(query, "my_weekorder_query");
    const std::string text = onlyRequest();
    for (const char* part : {"<BUY_SELL>2</BUY_SELL>", "<ORDER_NO>41</ORDER_NO>", "<RECCNT>20</RECCNT>",
                             "name=\"my_weekorder_query\""})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

TEST_F(RequestText, HoldingQueryOfTheHoldingsButton) {
    // Positional values: user, commodity, session, start, count, sort field, descending flag.
    holdingQueryRec query{L"801", L"", 977, 0, 120, L"CO_I", 1};
    send_holding_query(query);
    EXPECT_NE(onlyRequest().find("\t\t<USER_ID>801</USER_ID>\n\t\t<COMMODITY_ID/>\n\t\t<SESSION_ID>977</SESSION_ID>\n"
                                 "\t\t<STARTNUM>0</STARTNUM>\n\t\t<RECCNT>120</RECCNT>\n\t\t<SORTFLD>CO_I</SORTFLD>\n"
                                 "\t\t<ISDESC>1</ISDESC>\n"),
              std::string::npos);
    spot::flush_requests();
    // A zero count becomes an empty tag, unlike the zero STARTNUM above.
    query.RECCNT = 0;
    send_holding_query(query);
    EXPECT_NE(onlyRequest().find("<RECCNT/>"), std::string::npos);
}

TEST_F(RequestText, MarketDataAndCommodityQueriesDifferOnlyInName) {
    userloginOutput session;
    session.NAME = L"801";
    session.RETCODE = 977;
    send_commodity_data_query(session);
    send_querycommodity(session);
    auto pending = spot::pending_requests();
    // ASSERT stops the test here, before a short queue could be indexed out of range.
    ASSERT_EQ(pending.size(), 2u);
    const auto at = pending[0].find("commodity_data_query");
    ASSERT_NE(at, std::string::npos);
    // Once the first request's name is swapped for the second's, the two texts must match byte for
    // byte, which covers every other field at once.
    pending[0].replace(at, std::string("commodity_data_query").size(), "querycommodity");
    EXPECT_EQ(pending[0], pending[1]);
    EXPECT_NE(pending[1].find("<COMMODITY_ID/>"), std::string::npos);
}

TEST_F(RequestText, SessionRequestsCarryNameAndSessionId) {
    userloginOutput session;
    session.NAME = L"801";
    // The login's return code is what goes out as SESSION_ID, here 5.
    session.RETCODE = 5;
    session.MODULE_ID = 33;
    send_check_user(session);
    send_userlogoff(session);
    send_firm_info(session);
    // Order number 0 is written as 0 here, whereas the order query leaves its unset number empty.
    send_ordercancel(idRequestRec{L"801", 0, 5});
    // The final true is sent as CU_LG 1.
    send_sys_time_query(sysTimeRequestRec{L"801", 0, 4, 5, true});
    send_change_password(change_passwordInput{L"801", L"old", L"", 5});
    // Requests come back in the order they were sent, so each index below matches the position of
    // its send call.
    const auto pending = spot::pending_requests();
    ASSERT_EQ(pending.size(), 6u);
    EXPECT_NE(pending[0].find("<USER_ID>801</USER_ID>\n\t\t<SESSION_ID>5</SESSION_ID>\n\t\t<MODULE_ID>33</MODULE_ID>"),
              std::string::npos);
    EXPECT_NE(pending[1].find("name=\"userlogoff\">\n\t\t<USER_ID>801</USER_ID>\n\t\t<SESSION_ID>5</SESSION_ID>\n\t</REQ>"),
              std::string::npos);
    EXPECT_NE(pending[2].find("name=\"firm_info\""), std::string::npos);
    EXPECT_NE(pending[3].find("<ORDER_NO>0</ORDER_NO>"), std::string::npos);
    EXPECT_NE(pending[4].find("<LAST_ID>0</LAST_ID>\n\t\t<TD_CNT>4</TD_CNT>\n\t\t<SESSION_ID>5</SESSION_ID>\n"
                              "\t\t<CU_LG>1</CU_LG>"),
              std::string::npos);
    EXPECT_NE(pending[5].find("<OLD_PASSWORD>old</OLD_PASSWORD>\n\t\t<NEW_PASSWORD/>"), std::string::npos);
}

// Sending a login has a second effect besides queuing: the input is stored in QueryResult, from
// where get_credentials copies it into kept.
TEST_F(RequestText, SendUserloginQueuesAndKeepsTheCredentials) {
    send_userlogin({L"801", L"", L"3.0.11"});
    EXPECT_NE(onlyRequest().find("<PASSWORD/>"), std::string::npos);
    userloginInput kept;
    QueryResult::instance()->get_credentials(kept);
    EXPECT_EQ(kept.USER_ID, L"801");
    EXPECT_EQ(kept.VERSIONINFO, L"3.0.11");
}

}  // namespace
