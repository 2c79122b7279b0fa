/*
 * Checks how quote answers enter the manager's cache, how they are read back, and which follow-up
 * requests they cause. Tests feed hand-made records through SaveQuotes or OnQuoteAnswer, then look
 * at the fetched quotes, the rows of t_quote, or the requests the fixture recorded. The cache and
 * the table are separate targets: a merge can fill the first and leave the second empty. Recorded
 * requests pile up within a test, so a test that makes several calls checks or clears them in
 * between.
 */
#include "feedgate/managers/quote_data_mgr.h"

#include <climits>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "qdm_fixture.h"

namespace {

using QuoteMgr = QdmTest;

// With the default close of 1000, a last of 1050 is a rise and 900 a fall; the colour checks
// further down rest on this.
stQuote_T quote(std::uint32_t cid, std::int32_t last, std::int32_t last_close = 1000) {
    stQuote_T q;
    q.cid = cid;
    // Must not be zero: the title test tells this time from the 0 sent for a row without cells.
    q.time = 20261213100000000ULL;
    q.last = last;
    q.last_close = last_close;
    return q;
}

TEST_F(QuoteMgr, FetchOfUnansweredIdsGivesDefaults) {
    auto one = mgr().FetchQuote(7001);
    EXPECT_EQ(one->quote.cid, 0u);
    EXPECT_EQ(one->quote.last, INT_MAX);
    EXPECT_FALSE(one->commodity);

    // The ids are asked out of numeric order, so a result sorted by id would fail; places must
    // follow the request.
    auto list = mgr().FetchQuotes({7003, 7001, 7002});
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].cid, 7003u);
    EXPECT_EQ((*list)[1].cid, 7001u);
    EXPECT_EQ((*list)[2].cid, 7002u);
}

TEST_F(QuoteMgr, AnswersMergeOnlyForKnownCommodities) {
    const stQuote_T records[] = {quote(kStock1, 1050), quote(kUnknown, 777)};
    mgr().SaveQuotes(records, 2, "");
    auto known = mgr().FetchQuote(kStock1);
    EXPECT_EQ(known->quote.cid, kStock1);
    EXPECT_EQ(known->quote.last, 1050);
    ASSERT_TRUE(known->commodity);
    EXPECT_EQ(known->commodity->id, kStock1);
    // The record for an id without a commodity is dropped, so the fetch looks the same as for an
    // id never answered.
    auto unknown = mgr().FetchQuote(kUnknown);
    EXPECT_EQ(unknown->quote.cid, 0u);
    EXPECT_EQ(unknown->quote.last, INT_MAX);
    EXPECT_EQ(quoteRows(), 0) << "an empty block tag writes nothing to t_quote";
}

TEST_F(QuoteMgr, BlockTagDecidesWhetherQuotesReachTheMemoryTable) {
    struct Case {
        std::string tag;
        int rows;  // t_quote rows afterwards
    };
    const Case cases[] = {
        {"", 0},
        {std::to_string(kMarketBlock), 0},
        {"not a number", 0},
        // the user block's three members: one answered, two default rows
        {std::to_string(kUserBlock), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Rows left by the previous tag would otherwise be counted again.
        clearQuoteTable();
        const stQuote_T records[] = {quote(kStock1, 1050)};
        mgr().SaveQuotes(records, 1, c.tag);
        EXPECT_EQ(quoteRows(), c.rows);
    }
    // Reads the rows left by the last case, the user block. Only kStock1 was answered, so kStock2
    // was written with the INT_MAX default.
    EXPECT_EQ(quoteLast(kStock1), 1050);
    EXPECT_EQ(quoteLast(kStock2), INT_MAX);

    // A later answer refreshes the row instead of failing the batch.
    const stQuote_T again[] = {quote(kStock1, 1090)};
    mgr().SaveQuotes(again, 1, std::to_string(kUserBlock));
    EXPECT_EQ(quoteLast(kStock1), 1090);
    // An open transaction would make the next begin on this SQLite connection fail.
    EXPECT_FALSE(db()->inTransaction());
}

TEST_F(QuoteMgr, InsertTextHoldsTheFortyTwoColumns) {
    stQuoteExt e;
    e.quote = quote(kStock1, 1234);
    // The side is set as well, so that side bits leaking into the volume would change the 55
    // expected below.
    e.quote.last_volume = 55;
    e.quote.last_inout = 2;
    e.quote.close_volume = 999;
    e.projected_volume = 4242;
    const std::string sql = MakeQuoteInsertSql(e);
    const std::string head = "insert or replace into t_quote values(";
    ASSERT_EQ(sql.rfind(head, 0), 0u);
    ASSERT_EQ(sql.substr(sql.size() - 2), ");");
    std::vector<std::string> values;
    // Drops the head and the closing two characters, leaving the bare value list. Splitting at
    // commas works only while no value contains one.
    std::stringstream in(sql.substr(head.size(), sql.size() - head.size() - 2));
    for (std::string v; std::getline(in, v, ',');) values.push_back(v);
    ASSERT_EQ(values.size(), 42u);
    EXPECT_EQ(values[0], std::to_string(kStock1));
    EXPECT_EQ(values[2], "1234");
    EXPECT_EQ(values[32], "55") << "last_volume without its side bits";
    EXPECT_EQ(values[35], "1234") << "column 36 repeats last";
    EXPECT_EQ(values[41], "4242");
}

TEST_F(QuoteMgr, PulledAnswersAreRequestedAgain) {
    const feedgate::wire::QlReq items[] = {{static_cast<std::int32_t>(kStock1), 5}, {static_cast<std::int32_t>(kStock2), 6}};
    // Only kStock1 has a record, yet both ids must be asked again: the repeat is built from the
    // request items, with their times 5 and 6, not from the records.
    const stQuote_T records[] = {quote(kStock1, 1050)};
    mgr().OnQuoteAnswer(items, 2, records, 1, "tag", true);
    EXPECT_TRUE(quoteRequests.empty()) << "pushed answers are not repeated";
    option = false;
    mgr().OnQuoteAnswer(items, 2, records, 1, "tag", false);
    EXPECT_TRUE(quoteRequests.empty()) << "request option off";
    option = true;
    mgr().OnQuoteAnswer(items, 2, records, 1, "tag", false);
    ASSERT_EQ(quoteRequests.size(), 1u);
    EXPECT_EQ(quoteRequests[0].ids, (std::vector<std::uint32_t>{kStock1, kStock2}));
    EXPECT_EQ(quoteRequests[0].times, (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(quoteRequests[0].tag, "tag");
    EXPECT_TRUE(quoteRequests[0].repeat);
}

TEST_F(QuoteMgr, FillQuoteTitlesFormatsColoursAndRequestsByMarket) {
    const stQuote_T records[] = {quote(kStock1, 1050), quote(kStock2, 900)};
    mgr().SaveQuotes(records, 2, "");
    mgr().SaveQuotes(records, 2, "");  // second merge: no change, direction kept

    std::vector<stTitle> titles(2);
    titles[0].id = 6;  // commodity attribute: left alone
    titles[0].kind = 1;
    titles[1].id = 39;
    titles[1].kind = 2;
    titles[1].up_colour = 11;
    titles[1].down_colour = 12;
    titles[1].equal_colour = 13;
    std::vector<stCommodity> commodities(4);
    commodities[0] = *commodity(kStock1);
    commodities[1] = *commodity(kStock2);
    commodities[2] = *commodity(kPushStock);
    commodities[3].id = kUnknown;
    stQuoteListFetchData list;
    // Rows pair with commodities by index and cells with titles by index, hence two cells per row.
    // The empty fourth row checks that filling does not assume a cell for each title.
    for (int j = 0; j < 3; ++j) list.rows.push_back(std::make_shared<std::vector<stTitleFetchData>>(2));
    list.rows.push_back(std::make_shared<std::vector<stTitleFetchData>>());  // unknown: no cells

    mgr().FillQuoteTitles(titles, commodities, list, "77", false);
    EXPECT_EQ((*list.rows[0])[0].text, L"--");
    EXPECT_EQ((*list.rows[0])[1].text, L"1050");
    EXPECT_EQ((*list.rows[0])[1].direction, 2);
    EXPECT_EQ((*list.rows[0])[1].colour, 11);
    EXPECT_EQ((*list.rows[1])[1].direction, 1);
    EXPECT_EQ((*list.rows[1])[1].colour, 12);
    EXPECT_EQ((*list.rows[2])[1].colour, 13) << "no quote yet: equal";

    ASSERT_EQ(quoteRequests.size(), 1u);
    // kPushStock is missing here because it goes out as a push request instead; the other three
    // keep their list order.
    EXPECT_EQ(quoteRequests[0].ids, (std::vector<std::uint32_t>{kStock1, kStock2, kUnknown}));
    EXPECT_EQ(quoteRequests[0].times[0], static_cast<std::int64_t>(records[0].time));
    EXPECT_EQ(quoteRequests[0].times[2], 0) << "a row without cells carries time 0";
    EXPECT_EQ(quoteRequests[0].tag, "77");
    EXPECT_FALSE(quoteRequests[0].repeat);
    ASSERT_EQ(pushRequests.size(), 1u);
    EXPECT_EQ(pushRequests[0].ids, (std::vector<std::uint32_t>{kPushStock}));

    // Emptied so that the checks below see only the second call, whose last argument, true, must
    // suppress both kinds of request.
    quoteRequests.clear();
    pushRequests.clear();
    mgr().FillQuoteTitles(titles, commodities, list, "", true);
    EXPECT_TRUE(quoteRequests.empty());
    EXPECT_TRUE(pushRequests.empty());
}

TEST_F(QuoteMgr, ClearMarketRemovesOnlyThatMarketsEntries) {
    // One record for each of two markets: kPushStock must fall back to the defaults after the
    // clearing, while kStock1 keeps its 1050.
    const stQuote_T records[] = {quote(kStock1, 1050), quote(kPushStock, 500)};
    mgr().SaveQuotes(records, 2, "");
    mgr().ClearMarket(2);
    EXPECT_EQ(mgr().FetchQuote(kStock1)->quote.last, 1050);
    EXPECT_EQ(mgr().FetchQuote(kPushStock)->quote.cid, 0u);
}

}  // namespace
