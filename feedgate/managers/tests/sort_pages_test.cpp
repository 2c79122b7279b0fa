/*
 * Feeds sort answers into the quote manager and checks what its fetches then return. Each test
 * builds wire bodies with small helpers, hands them over through an answer or save call, and reads
 * the result back as a list. The fixture records outgoing requests and block changes in vectors,
 * which the tests inspect as well and clear where only the later requests matter. Rows carry one
 * value beyond the asked columns, and that value is checked for membership and place.
 */
#include "feedgate/managers/sort_pages.h"

#include <gtest/gtest.h>

#include "feedgate/managers/quote_data_mgr.h"
#include "qdm_fixture.h"

namespace {

namespace fw = feedgate::wire;
using SortPages = QdmTest;

// Builds a full-record answer from (id, rank) pairs. The price is derived from the rank, so a test
// can tell records apart: rank 40 gives last 1040 against a close of 1000. An id of 0 gets time 0
// and stands for an unused entry in the page.
fw::QsBody page(std::int64_t time, std::vector<std::pair<std::uint32_t, std::int32_t>> members) {
    fw::QsBody body;
    body.head.time = time;
    for (auto [cid, rank] : members) {
        stQuote_T q;
        q.cid = cid;
        q.time = cid == 0 ? 0 : 20261213100000000ULL;
        q.last = 1000 + rank;
        q.last_close = 1000;
        q.rank = rank;
        body.items.push_back(q);
    }
    return body;
}

std::vector<stTitleDesc> columns(std::initializer_list<std::uint32_t> ids) {
    std::vector<stTitleDesc> d;
    for (auto id : ids) d.push_back({id, 0});
    return d;
}

TEST_F(SortPages, AnsweredPageIsServedWithRowNumbersAndMembership) {
    const SortPageKey key = MakeSortPageKey(kMarketBlock, 91, 0, 40, 20, 0);
    // Rank 41 belongs to the id 0 entry, so the ranks of the usable records have a gap. The rows
    // must keep their ranks rather than be renumbered: kStock2 is the second row, yet shows 42 + 1
    // = 43.
    mgr().OnSortAnswer(key, page(555, {{kStock1, 40}, {0, 41}, {kStock2, 42}, {kStock3, 43}}), false);
    ASSERT_EQ(sortRequests.size(), 1u) << "a pulled answer is requested again";
    EXPECT_TRUE(sortRequests[0].subscribe) << "as the block's subscription, not another one-off";
    EXPECT_EQ(mgr().FetchQuote(kStock1)->quote.last, 1040) << "records merged into the quote cache";

    // Drops the request made by the answer, so the count below covers only what the fetch sends.
    sortRequests.clear();
    auto list = mgr().FetchSortPage(columns({119, 39}), kMarketBlock, eTitleID_T(91), 0, 0, 40, 20, false);
    EXPECT_EQ(list->ids, (std::vector<std::uint32_t>{kStock1, kStock2, kStock3})) << "id 0 entries skipped";
    ASSERT_EQ(list->rows.size(), 3u);
    ASSERT_EQ(list->rows[1]->size(), 3u) << "one extra cell per row";
    EXPECT_EQ((*list->rows[0])[0].text, L"41");
    EXPECT_EQ((*list->rows[1])[0].text, L"43");
    EXPECT_TRUE(list->rows[1]->back().changed) << "kStock2 is a custom-block member";
    EXPECT_FALSE(list->rows[0]->back().changed);
    EXPECT_EQ(list->rows[0]->back().colour, 40) << "the trailing value carries the row's place";
    EXPECT_EQ(list->rows[1]->back().colour, 42);
    ASSERT_EQ(sortRequests.size(), 1u);
    EXPECT_EQ(sortRequests[0].market, 1);
    EXPECT_EQ(sortRequests[0].time, 555) << "the page's answer time goes with the request";
    EXPECT_FALSE(sortRequests[0].subscribe) << "a fetch asks once";
    const auto startPos = sortRequests[0].key.start_pos;  // a copy: the packed key's fields may be misaligned
    EXPECT_EQ(startPos, 40u);
}

TEST_F(SortPages, KeysRowsAndEmptyAnswers) {
    const SortPageKey key = MakeSortPageKey(kMarketBlock, 91, 1, 0, 10, 0);
    // The page is stored under 10 rows but holds three records, so the cases below can tell a
    // limit set by the stored records from one set by the caller.
    mgr().SaveSortPage(key, page(1, {{kStock1, 0}, {kStock2, 1}, {kStock3, 2}}));
    mgr().SaveSortPage(key, page(2, {}));  // keeps the old page

    struct Case {
        std::int32_t rows;
        std::uint32_t direction;
        std::size_t expected;
    };
    // The page was saved for direction 1 and positive rows. Asking for 2 rows finds it and cuts
    // its three ids to 2, while asking for -3 rows or direction 0 looks up another key and finds
    // nothing.
    const Case cases[] = {
        {10, 1, 3},  // fewer usable entries than rows
        {2, 1, 2},   // same page, smaller magnitude
        {3, 7, 3},   // any non-zero direction is ascending
        {-3, 1, 0},  // the sign of rows is part of the key
        {3, 0, 0},   // so is the direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        auto list = mgr().FetchSortPage(columns({39}), kMarketBlock, eTitleID_T(91), c.direction, 0, 0, c.rows, true);
        EXPECT_EQ(list->ids.size(), c.expected);
    }
    EXPECT_TRUE(sortRequests.empty()) << "passive fetches request nothing";
}

TEST_F(SortPages, ShortRecordsFillPagesAndPushedAnswersAreNotRepeated) {
    fw::ShortQsBody body;
    body.head.time = 9;
    // kStock3 comes first with rank 0 and kStock1 second with rank 1, so the expected order cannot
    // be mistaken for the order of the constants. The second row then shows 1 + 1 = 2.
    for (std::uint32_t id : {kStock3, kStock1}) {
        fw::ShortQt q;
        q.cid = static_cast<std::int32_t>(id);
        q.time = 20261213100000000LL;
        q.last = 1234;
        q.last_close = 1000;
        q.rank = id == kStock3 ? 0 : 1;
        body.items.push_back(q);
    }
    const SortPageKey key = MakeSortPageKey(kMarketBlock, 92, 0, 0, 2, 0);
    // The last argument marks the answer as pushed. The subscription already exists in that case,
    // so no request may follow, unlike the pulled answer in the first test.
    mgr().OnShortSortAnswer(key, body, true);
    EXPECT_TRUE(shortSortRequests.empty());
    auto list = mgr().FetchSortPage(columns({119}), kMarketBlock, eTitleID_T(92), 0, 0, 0, 2, true);
    EXPECT_EQ(list->ids, (std::vector<std::uint32_t>{kStock3, kStock1}));
    EXPECT_EQ((*list->rows[1])[0].text, L"2");
    EXPECT_EQ(mgr().FetchQuote(kStock3)->quote.last, 1234);
}

// Makes one group per size, with ids running on from 1 across the groups. Sizes {8, 8, 2} give ids
// 1-8, 9-16 and 17-18. Group times count up from 700, and the values within each group restart at
// 500.
std::vector<fw::FsResp> fullSort(std::vector<int> sizes) {
    std::vector<fw::FsResp> groups;
    std::uint32_t next = 1;
    for (int n : sizes) {
        fw::FsResp g;
        g.time = 700 + static_cast<std::int64_t>(groups.size());
        g.count = static_cast<std::uint16_t>(n);
        for (int k = 0; k < n; ++k) g.items.push_back({next++, 1000, 1100, 500 + k});
        groups.push_back(g);
    }
    return groups;
}

TEST_F(SortPages, FullSortFillsRankingBlocksInEights) {
    mgr().OnFullSortAnswer(kMarketBlock, fullSort({8, 8, 2, 0, 0, 0}), 6, false);
    // Six changes with operation 2 come first, one for each ranking even where its group is empty.
    // The 8 + 8 + 2 = 18 members follow one by one, so index 6 + 16 is the first member of the
    // third ranking, id 17.
    ASSERT_EQ(blockChanges.size(), 6u + 18u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(blockChanges[i].block, RankingBlockId(kMarketBlock, i + 1));
        EXPECT_EQ(blockChanges[i].operation, 2);
    }
    EXPECT_EQ(blockChanges[6].block, 0xFFFD8000u + 6u * 5 + 1) << "ranking block of market block 5, ranking 1";
    EXPECT_EQ(blockChanges[6 + 8].block, RankingBlockId(kMarketBlock, 2));
    EXPECT_EQ(blockChanges[6 + 16].block, RankingBlockId(kMarketBlock, 3));
    EXPECT_EQ(blockChanges[6 + 16].ids, (std::vector<std::uint32_t>{17}));
    EXPECT_EQ(blockChanges[6 + 16].operation, 0);
    ASSERT_EQ(fullSortRequests.size(), 1u);
    const auto rows = fullSortRequests[0].key.rows;  // a copy: the packed key's fields may be misaligned
    EXPECT_EQ(rows, kFullSortRows);
    EXPECT_TRUE(fullSortRequests[0].subscribe) << "as the block's subscription, not another one-off";
}

TEST_F(SortPages, FullSortListShowsEachRankingsValue) {
    // With nothing stored, the fetch returns no rows but still sends a request, and its time of 0
    // says that no earlier answer is held.
    EXPECT_TRUE(mgr().FetchFullSortList(columns({6, 39, 118}), kMarketBlock, false)->rows.empty());
    ASSERT_EQ(fullSortRequests.size(), 1u);
    EXPECT_EQ(fullSortRequests[0].time, 0);
    EXPECT_FALSE(fullSortRequests[0].subscribe) << "a fetch asks once";

    auto groups = fullSort({8, 8, 8, 8, 8, 8});
    groups[0].items[0].cid = kStock1;  // a known commodity, price rising
    mgr().SaveFullSort(groups, kMarketBlock, 6);
    fullSortRequests.clear();
    auto list = mgr().FetchFullSortList(columns({6, 39, 118}), kMarketBlock, false);
    EXPECT_EQ(list->count, 48u);
    ASSERT_EQ(list->rows.size(), 48u);
    EXPECT_EQ(list->extra_ids.size(), 6u);
    EXPECT_EQ(list->extra_ids[0], RankingBlockId(kMarketBlock, 1));
    const auto& first = *list->rows[0];
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].text, std::to_wstring(kStock1));
    EXPECT_EQ(first[1].text, L"11") << "last 1100 / scale 100";
    EXPECT_EQ(first[1].direction, 2);
    EXPECT_EQ(first[2].text, L"500") << "the ranking's raw value";
    EXPECT_EQ(first[2].direction, 2) << "ranking column 91 follows the price's direction";
    EXPECT_EQ(first[3].colour, 0);
    // Six groups of eight are laid end to end, so row 13 is 8 + 5: place 5 in the second ranking.
    // Row 16 opens the third.
    EXPECT_EQ((*list->rows[13])[3].colour, 5) << "place within its ranking";
    EXPECT_EQ((*list->rows[16])[2].direction, 0) << "ranking 3 (column 93) has no direction";
    EXPECT_EQ((*list->rows[16])[2].colour, 13);
    ASSERT_EQ(fullSortRequests.size(), 1u);
    // The request carries the time of the first group, 700, not that of the last, 705.
    EXPECT_EQ(fullSortRequests[0].time, 700);
}

}  // namespace
