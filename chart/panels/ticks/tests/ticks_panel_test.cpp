// The tick list, the price table and their container over a recording data
// API: table geometry, paging, arrivals, tabs and the more button, and the
// container's pictures.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "button_unit.h"
#include "item_show_base.h"
#include "panel_codes.h"
#include "panel_content_data.h"
#include "panelmanager/qvnodepanel.h"
#include "pri_by_time.h"
#include "pri_trade.h"
#include "pri_trade_data.h"
#include "pri_trade_view.h"
#include "qvserialize.h"
#include "ticks_fixture.h"
#include "time_trade.h"
#include "time_trade_data.h"
#include "time_trade_view.h"

namespace tickstest {
namespace {

// An exact multiple loses its last group: 200 over 100 gives 1 and 201 gives 2, since the groups
// must be narrower than the width. The count does not drop below 1 here, neither for a view
// narrower than one group (50) nor for a group width of zero or less, where a plain division would
// fail.
TEST(TicksTableGeometry, GroupsFitStrictlyInsideTheWidth) {
    struct Case {
        int width, group_width, groups;
    } cases[] = {
        {200, 100, 1}, {201, 100, 2}, {50, 100, 1}, {301, 100, 3}, {300, 0, 1}, {300, -5, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(itemshow_GroupCount(c.width, c.group_width), c.groups) << c.width << " / " << c.group_width;
}

// The same strict rule as for groups: 90 pixels of 18-pixel rows give 4, and one pixel more gives
// 5. Two small answers differ in meaning: 0 is some room but less than a row (17), while -1 is no
// room or no row height to divide by.
TEST(TicksTableGeometry, RowsLeaveTheLastPartialRowFree) {
    struct Case {
        int room, row_height, rows;
    } cases[] = {
        {5 * 18, 18, 4}, {5 * 18 + 1, 18, 5}, {17, 18, 0}, {0, 18, -1}, {-3, 18, -1}, {90, 0, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(itemshow_RowsFor(c.room, c.row_height), c.rows) << c.room;
}

TEST(TicksTableGeometry, FooterLegendStaysRightOfTheMiddleAndClearOfThePageKeys) {
    // Page keys 120 pixels wide, each legend word 24: the legend's left
    // square starts 87 pixels left of the row's right edge.
    struct Case {
        // keys_right is the right edge of the area the page keys are centred in, not of the keys
        // themselves. At width 300 the legend starts at 213; keys centred in the whole row would
        // end at 150 + 60 = 210, beyond the 209 they may use, so their area is cut to 209. At 400
        // they end at 260, well left of the legend's 313. At 200 the 113 pixels left of the legend
        // cannot hold 120, and at 160 the legend would start at 73, left of the middle at 80.
        int width;
        bool with_legend, legend;
        int keys_right;
    } cases[] = {
        {400, true, true, 400},    // room for both: keys centred in the row
        {300, true, true, 209},    // keys centred left of the legend
        {200, true, false, 200},   // no room left of the legend: keys alone
        {160, true, false, 160},   // legend would cross the row's middle
        {400, false, false, 400},  // the tick list has no legend
    };
    for (const auto& c : cases) {
        const ItemshowFooterLayout f = itemshow_FooterLayout({0, 0, c.width, 20}, c.with_legend, 120, 24, 24);
        EXPECT_EQ(f.legend, c.legend) << c.width;
        EXPECT_EQ(f.keys.right, c.keys_right) << c.width;
        // The legend's rectangles are checked where it is shown, from the right edge inwards: a 10
        // pixel margin, the buy word, a 2 pixel gap, the buy square. The square is 10 high and
        // centred in the 20 pixel row, hence 5 and 15.
        if (f.legend) {
            EXPECT_EQ(f.buy_text.right, c.width - 10);
            EXPECT_EQ(f.buy_box.right, f.buy_text.left - 2);
            EXPECT_EQ(f.sell_box.left, c.width - 87);
            EXPECT_EQ(f.buy_box.top, 5);
            EXPECT_EQ(f.buy_box.bottom, 15);
        }
    }
}

// A level is price, buy volume, sell volume. The bar scale is the day's volume divided by the
// largest level in view, so the bars depend on where the view is scrolled; the arguments after the
// level count are the first level shown and the number of rows.
TEST(TicksPriceBars, ScaleAndLengthsFollowTheDaysVolume) {
    const std::vector<stPriceLevel> levels = {{1000, 300, 100}, {1001, 100, 100}, {1002, 0, 0}};
    // Day volume 600; largest shown level 400: factor 1 (1.5 truncated).
    EXPECT_EQ(pritrade_BarScale(levels.data(), 3, 0, 10, 600), 1);
    // Only the last two levels shown: largest 200, factor 3.
    EXPECT_EQ(pritrade_BarScale(levels.data(), 3, 1, 10, 600), 3);
    // With a largest level of zero there is nothing to divide by, and the factor falls back to 1.
    EXPECT_EQ(pritrade_BarScale(levels.data(), 3, 2, 10, 600), 1);  // nothing traded in view
    // A bar is width x level volume x factor / day volume, and its sell part is the same sum over
    // the sell volume. Second case: 90 x 200 x 3 / 600 = 90, of which 90 x 100 x 3 / 600 = 45 is
    // sold. A level above the day's volume gives no bar at all rather than one clipped to the
    // cell.
    struct Case {
        stPriceLevel level;
        std::int64_t total;
        int factor, width, length, sell;
    } cases[] = {
        {{1000, 150, 50}, 200, 1, 100, 100, 25},   // the only level fills the cell
        {{1000, 100, 100}, 600, 3, 90, 90, 45},    // the largest visible level at full width
        {{1000, 50, 0}, 200, 1, 80, 20, 0},        // all bought: no sell part
        {{1000, 0, 0}, 200, 1, 80, 0, 0},          // nothing traded
        {{1000, 300, 0}, 200, 1, 80, 0, 0},        // more than the day: nothing
        {{1000, 10, 10}, 0, 1, 80, 0, 0},          // no day volume
    };
    for (const auto& c : cases) {
        const PriBarLengths bar = pritrade_BarLengths(c.level, c.total, c.factor, c.width);
        EXPECT_EQ(bar.length, c.length) << c.level.buy << "/" << c.level.sell;
        EXPECT_EQ(bar.sell, c.sell) << c.level.buy << "/" << c.level.sell;
    }
}

// The second argument is the time of the row above. The hour and minute are left out when they
// equal that row's, so a change of either one brings the full time back.
TEST(TicksCells, TimeAndOpenCloseTexts) {
    // Builds the packed decimal time yyyymmddhhmmssmmm: 9:31:05 becomes 93105, then times 1000 for
    // the milliseconds, giving 20261214093105000.
    const auto at = [](int h, int m, int s) {
        return static_cast<std::int64_t>(20261214000000000ULL + (h * 10000ULL + m * 100ULL + s) * 1000ULL);
    };
    EXPECT_EQ(timetrade_TimeText(at(9, 31, 5), at(9, 31, 2)), L":05");
    EXPECT_EQ(timetrade_TimeText(at(9, 32, 5), at(9, 31, 2)), L"09:32:05");
    // The minute is 31 in both times and the hour differs, which catches a comparison that looks
    // at the minute alone.
    EXPECT_EQ(timetrade_TimeText(at(10, 31, 5), at(9, 31, 2)), L"10:31:05");
    // An unset previous time stands for a row with none above it, so it gets the full text.
    EXPECT_EQ(timetrade_TimeText(at(9, 31, 5), static_cast<std::int64_t>(kQvtimeUnset)), L"09:31:05");
    const std::pair<unsigned, std::wstring> kinds[] = {
        {0, L"--"}, {1, L"多开"}, {4, L"空平"}, {8, L"空换"}, {9, L""}, {63, L""},
    };
    // Kind 0 has a text of its own, "--", while the kinds 9 and 63 yield an empty text instead of
    // reading past the known ones.
    for (const auto& [kind, text] : kinds) EXPECT_EQ(timetrade_OpenCloseText(kind), text) << kind;
}

// Gives each test one visible page and three goods of different kinds. The members are destroyed
// in reverse order, so the page goes first, while the recording data API is still installed, and
// the API's destructor then puts empty data APIs back.
class TicksContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        ASSERT_TRUE(page.open(600, 700));
        api.commodity(kStock, 1);
        api.commodity(kIndex, 3);
        api.commodity(kFuture, 10, 1);
    }
    // The contents are locals of the test bodies and are gone by now, while page.content may still
    // point at one. It has to be cleared before drain pumps the queue, because the page would
    // relay a waiting arrival or paint to a destroyed content.
    void TearDown() override {
        page.content = nullptr;
        page.drain();
    }
    static constexpr std::uint32_t kStock = 0x01000010;
    static constexpr std::uint32_t kIndex = 0x01000020;
    static constexpr std::uint32_t kFuture = 0x03000030;
    testkit::UiHome home;
    TicksApi api;
    TicksPage page;
};

// Keys are answered with 0 when the table handles them, even if nothing moves, and with -1 when
// they are not its own. A move is made if the rows from the new first level on are still filled.
TEST_F(TicksContentTest, PriceTableKeysMoveOnlyWhileAWholeGroupStaysFilled) {
    api.levels(kStock, {{990, 10, 20}, {995, 0, 30}, {1000, 5, 10}, {1005, 1, 2}, {1010, 3, 3}, {1015, 4, 8}, {1020, 2, 2}},
               1005, 1000);
    CPriTrade table;
    ASSERT_TRUE(table.Create(&page));
    page.content = &table;
    table.SetRect({0, 0, 198, 400});
    table.fetchgoodsdata({kStock, 0});
    // Set by hand after SetRect, which computes the row count itself, so that the steps below do
    // not depend on the font's row height.
    table.view()->m_rows = 5;
    // With 7 levels and 5 rows the last allowed first level is 7 - 5 = 2. The second Down reaches
    // it, the third stays, End lands on the same place, and Page Up from 1 stops at 0 instead of
    // going to -4.
    struct Step {
        int key, result, first;
    } steps[] = {
        {plat::VK_NEXT, 0, 0},  // 7 < 5 + 5
        {plat::VK_DOWN, 0, 1},  {plat::VK_DOWN, 0, 2}, {plat::VK_DOWN, 0, 2},  // 7 < 3 + 5
        {plat::VK_END, 0, 2},   {plat::VK_UP, 0, 1},   {plat::VK_PRIOR, 0, 0}, {'A', -1, 0},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(table.keydown(s.key), s.result) << s.key;
        EXPECT_EQ(table.view()->m_firstItem, s.first) << s.key;
    }
    // Without rows there is no page to move by, so even a key the table knows is refused.
    table.view()->m_rows = 0;
    EXPECT_EQ(table.keydown(plat::VK_DOWN), -1);
}

// The fixture's rows are price, sell volume, volume, and the buy volume is the rest: 20 - 10 = 10
// for the first level and 30 - 3 = 27 for the last. The day's volume is the sum 20 + 10 + 30 = 60.
TEST_F(TicksContentTest, PriceLevelsSplitVolumeAndKeepTheLatestRow) {
    api.levels(kStock, {{990, 10, 20}, {1000, 5, 10}, {1010, 3, 30}}, 1000, 1000);
    CPriTrade table;
    ASSERT_TRUE(table.Create(&page));
    table.SetRect({0, 0, 198, 400});
    table.fetchgoodsdata({kStock, 0});
    int count = 0;
    const stPriceLevel* levels = table.data()->get_Records(count);
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(levels[0].sell, 10);
    EXPECT_EQ(levels[0].buy, 10);
    EXPECT_EQ(levels[2].buy, 27);
    EXPECT_EQ(table.data()->total_Volume(), 60);
    EXPECT_EQ(table.data()->latest_Row(), 1);
    // A latest price on no level keeps the row lit before.
    api.levels(kStock, {{990, 10, 20}, {1000, 5, 10}, {1010, 3, 30}}, 1234, 1000);
    table.data()->fetch_Data(true);
    // 1234 matches no level, so a lookup that reset the row before searching would fail here.
    EXPECT_EQ(table.data()->latest_Row(), 1);
    // An empty answer leaves nothing to draw.
    api.stats.erase(kStock);
    table.data()->fetch_Data(true);
    EXPECT_EQ(table.data()->get_Records(count), nullptr);
    // Three fetches, one of them empty, leave a single entry: attention is taken once for the
    // goods, not per fetch, and has not been released, which would show as a negative id.
    EXPECT_EQ(api.attends, (std::vector<int>{int(kStock)}));
}

// The first fetch for a goods asks without local_only; the refetches that arrivals cause set it.
// The answer tells a caller whose message it was: 0 for the table's own goods, -1 for another
// goods or another message.
TEST_F(TicksContentTest, PriceArrivalsRefetchOnlyForTheirGoods) {
    api.levels(kStock, {{990, 10, 20}}, 990, 1000);
    CPriTrade table;
    ASSERT_TRUE(table.Create(&page));
    table.SetRect({0, 0, 198, 400});
    table.fetchgoodsdata({kStock, 0});
    ASSERT_EQ(api.priceCalls.size(), 1u);
    EXPECT_FALSE(api.priceCalls.back().local_only);
    // The last column is the running number of fetches, so the order of the cases matters. Kinds 0
    // and 1 add one each (1 to 2 to 3); kind 2 is accepted with 0 but fetches nothing.
    struct Case {
        plat::WParam kind;
        std::uint32_t id;
        int answer;
        std::size_t calls;
    } cases[] = {{0, kStock, 0, 2}, {1, kStock, 0, 3}, {2, kStock, 0, 3}, {1, kIndex, -1, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(table.DealCustomizedMessage(UM_PRICESTATCOMING, {c.kind, static_cast<plat::LParam>(c.id)}), c.answer);
        EXPECT_EQ(api.priceCalls.size(), c.calls) << c.kind;
        EXPECT_TRUE(api.priceCalls.back().local_only);
    }
    EXPECT_EQ(table.DealCustomizedMessage(UM_DEALDATACOMING, {0, kStock}), -1);
    // The slots post the arrival to the page, which hands it back.
    page.content = &table;
    api.fire(api.pricePush, {kStock});
    // Names no goods, so it must not post. The single arrival counted below is therefore the push,
    // whose wparam is 1, where a pull has 0.
    api.fire(api.pricePull, {});
    ASSERT_TRUE(page.drain());
    ASSERT_EQ(page.arrivals.size(), 1u);
    EXPECT_EQ(page.arrivals[0].id, UM_PRICESTATCOMING);
    EXPECT_EQ(page.arrivals[0].wparam, 1u);
}

// No SetRect is made, so the list has no page size yet and falls back to 40 ticks. The negative
// count asks for ticks ending at the anchor, a positive one for ticks starting there. Without rows
// the keys are refused and must not cause a fetch either.
TEST_F(TicksContentTest, TickListWithoutLayoutFetchesFortyAndIgnoresKeys) {
    api.day_Ticks(kStock, 100);
    CTimeTrade list;
    ASSERT_TRUE(list.Create(&page));
    list.fetchgoodsdata({kStock, 0});
    ASSERT_FALSE(api.dealCalls.empty());
    EXPECT_EQ(api.dealCalls.back().count, -40);
    EXPECT_EQ(api.dealCalls.back().anchor, kNewestTickAnchor);
    EXPECT_FALSE(api.dealCalls.back().local_only);
    const std::size_t calls = api.dealCalls.size();
    EXPECT_EQ(list.keydown(plat::VK_PRIOR), -1);
    EXPECT_EQ(api.dealCalls.size(), calls);
}

TEST_F(TicksContentTest, TickListPagesBackAndResumesFollowingAtTheNewest) {
    api.day_Ticks(kStock, 300);
    CTimeTrade list;
    ASSERT_TRUE(list.Create(&page));
    page.content = &list;
    list.SetRect({0, 0, 198, 500});
    list.fetchgoodsdata({kStock, 0});
    // The page size comes from the font's row height and is read back instead of written down; the
    // check below ensures it is large enough for paging to mean something.
    const int per_page = list.page();
    ASSERT_GT(per_page, 5);
    ASSERT_EQ(list.view()->m_groups, 1);
    EXPECT_EQ(api.dealCalls.back().count, -per_page);
    const auto& all = api.ticks[kStock];
    // The time of the newest tick in the list's current window, or 0 for an empty window, whose
    // items have no back element to read.
    const auto last_time = [&] {
        int c = 0;
        const auto w = list.data()->get_Result(c);
        return c == 0 ? std::int64_t{0} : w->items.back().time;
    };
    // The unary plus makes a temporary value, so EXPECT_EQ does not bind its reference parameter
    // to the struct member itself.
    EXPECT_EQ(last_time(), +all.back().time);

    // Page Up: the window ends at what was its first tick.
    EXPECT_EQ(list.keydown(plat::VK_PRIOR), 0);
    EXPECT_FALSE(list.data()->following());
    // Neighbouring pages share one tick. With a page of 25 the first window holds ticks 275 to
    // 299, and after Page Up the window ends at 275, which is 300 - 25.
    EXPECT_EQ(last_time(), +all[all.size() - per_page].time);
    // A push while paged back does not refetch; one for another goods is not ours.
    std::size_t calls = api.dealCalls.size();
    // The push is still answered with 0, as it concerns the held goods; leaving the window alone
    // keeps the rows from moving under a user who reads older ticks.
    EXPECT_EQ(list.DealCustomizedMessage(UM_DEALDATACOMING, {1, kStock}), 0);
    EXPECT_EQ(list.DealCustomizedMessage(UM_DEALDATACOMING, {1, kIndex}), -1);
    EXPECT_EQ(api.dealCalls.size(), calls);
    // Up moves one tick older, Down one newer.
    EXPECT_EQ(list.keydown(plat::VK_UP), 0);
    EXPECT_EQ(last_time(), +all[all.size() - per_page - 1].time);
    EXPECT_EQ(list.keydown(plat::VK_DOWN), 0);
    EXPECT_EQ(list.data()->before(), false);
    // Page Down until the newest tick is shown, then once more: following again.
    for (int i = 0; i < 10 && last_time() != all.back().time; ++i) list.keydown(plat::VK_NEXT);
    // The loop above stops after ten Page Downs at most, so a list that no longer moves fails here
    // instead of looping for good.
    EXPECT_EQ(last_time(), +all.back().time);
    list.keydown(plat::VK_NEXT);
    EXPECT_TRUE(list.data()->following());
    // A push while following refetches the newest ticks locally.
    calls = api.dealCalls.size();
    EXPECT_EQ(list.DealCustomizedMessage(UM_DEALDATACOMING, {1, kStock}), 0);
    // One push must cost exactly one fetch, and the newest-tick anchor checked below shows that
    // the list has left the paged-back position.
    ASSERT_EQ(api.dealCalls.size(), calls + 1);
    EXPECT_TRUE(api.dealCalls.back().local_only);
    EXPECT_EQ(api.dealCalls.back().anchor, kNewestTickAnchor);
    EXPECT_EQ(list.keydown('Q'), -1);
}

// A market's new trading day drops the old day's ticks from the data API:
// the list, even paged back, shows the new day's newest ticks, none yet
// before its open.
TEST_F(TicksContentTest, ANewTradingDayEmptiesTheListAndFollowsTheNewDaysTicks) {
    api.day_Ticks(kStock, 300);
    CTimeTrade list;
    ASSERT_TRUE(list.Create(&page));
    page.content = &list;
    list.SetRect({0, 0, 198, 500});
    list.fetchgoodsdata({kStock, 0});
    // The list is paged back first because that is the harder case: pushes do not refetch in this
    // state, so the notice itself has to end it.
    list.keydown(plat::VK_PRIOR);
    ASSERT_FALSE(list.data()->following());
    int shown = 0;
    list.data()->get_Result(shown);
    ASSERT_GT(shown, 0);

    // Empties the data API alone. The list keeps the window it already fetched, and from here on a
    // refetch would show as an empty list.
    api.ticks[kStock].clear();
    {
        // Signals are fired with this lock held, as the fixture's fire does; the block releases it
        // before the page is drained.
        ChartSignalLock lock;
        api.notices(static_cast<eEventNoticeType_T>(5), 1, nullptr, std::string(), 0);  // not a new day
    }
    ASSERT_TRUE(page.drain());
    list.data()->get_Result(shown);
    // Ticks still listed prove that notice kind 5 caused no refetch, since the data API has none
    // left to give.
    EXPECT_GT(shown, 0);
    {
        ChartSignalLock lock;
        api.notices(NOTICE_MARKET_NEWDAY, 1, nullptr, std::string(), 0);
    }
    ASSERT_TRUE(page.drain());
    list.data()->get_Result(shown);
    EXPECT_EQ(shown, 0) << "the old day's ticks are still listed";
    EXPECT_TRUE(list.data()->following());
    EXPECT_EQ(api.dealCalls.back().anchor, kNewestTickAnchor);

    // The new day's first ticks come as they arrive.
    api.day_Ticks(kStock, 3);
    // The push finds the list following again and so refetches; a list still paged back would
    // answer 0 too but stay empty.
    EXPECT_EQ(list.DealCustomizedMessage(UM_DEALDATACOMING, {1, kStock}), 0);
    list.data()->get_Result(shown);
    EXPECT_EQ(shown, 3);
}

TEST_F(TicksContentTest, PageUpStepsOverEveryGroup) {
    api.day_Ticks(kStock, 400);
    CTimeTrade list;
    ASSERT_TRUE(list.Create(&page));
    // Wide enough for at least two groups side by side, so that a page is rows times groups and
    // differs from a single column.
    list.SetRect({0, 0, 598, 300});
    list.fetchgoodsdata({kStock, 0});
    const int groups = list.view()->m_groups;
    ASSERT_GE(groups, 2);
    ASSERT_EQ(list.page(), groups * list.view()->m_rows);
    list.keydown(plat::VK_PRIOR);
    // The step is groups x page: past the window's first tick the anchor is that first tick.
    int c = 0;
    const auto w = list.data()->get_Result(c);
    ASSERT_GT(c, 0);
    const auto& all = api.ticks[kStock];
    // With 2 groups of 10 rows the window holds ticks 380 to 399 and Page Up must end at 380. A
    // step of one group would end around 390 and repeat half of the page.
    EXPECT_EQ(+w->items.back().time, +all[all.size() - list.page()].time);
}

// A window marked as requested says that an answer is still to come. Until then the list refuses
// to fetch, so that it does not ask again for what is on its way; a pull for its goods or a fetch
// event opens it again.
TEST_F(TicksContentTest, AnOutstandingRequestHoldsFetchesUntilPulledOrAnnounced) {
    api.day_Ticks(kStock, 30);
    api.requested = true;
    CTimeTrade list;
    ASSERT_TRUE(list.Create(&page));
    page.content = &list;
    list.fetchgoodsdata({kStock, 0});
    EXPECT_FALSE(list.data()->fetch_Allowed());
    // Lowered now so that the fetch after the pull does not close the gate again. The refused
    // fetch below has to stop before the data API, which the unchanged call count shows.
    api.requested = false;
    const std::size_t calls = api.dealCalls.size();
    EXPECT_FALSE(list.data()->fetch_Data(true));
    EXPECT_EQ(api.dealCalls.size(), calls);
    // An arrival naming no goods changes nothing and posts nothing.
    api.fire(api.dealPull, {});
    ASSERT_TRUE(page.drain());
    EXPECT_FALSE(list.data()->fetch_Allowed());
    EXPECT_TRUE(page.arrivals.empty());
    // The pull allows fetching and comes back to the list, which fetches locally.
    api.fire(api.dealPull, {kStock});
    ASSERT_TRUE(page.drain());
    ASSERT_EQ(page.arrivals.size(), 1u);
    EXPECT_EQ(page.arrivals[0].wparam, 0u);
    ASSERT_GT(api.dealCalls.size(), calls);
    // calls was the number of fetches before the pull, so this index is the first fetch made after
    // it.
    EXPECT_TRUE(api.dealCalls[calls].local_only);
    // A fetch event of kind 102 allows fetching too.
    api.requested = true;
    // Closes the gate a second time, now with requested set, to test the other way of opening it.
    // Kind 104 must leave it closed and 102 must open it.
    list.data()->fetch_Data(false);
    ASSERT_FALSE(list.data()->fetch_Allowed());
    {
        ChartSignalLock lock;
        api.events({kStock}, DATATYPE_DEAL, PERIOD_NONE, 0, static_cast<eEventNoticeType_T>(104));
    }
    EXPECT_FALSE(list.data()->fetch_Allowed());
    {
        ChartSignalLock lock;
        api.events({kStock}, DATATYPE_DEAL, PERIOD_NONE, 0, static_cast<eEventNoticeType_T>(102));
    }
    EXPECT_TRUE(list.data()->fetch_Allowed());
}

// Uses the data object without a list around it. page.content stays null, so the posted arrivals
// are recorded by the page but cause no further fetch that could blur the result.
TEST_F(TicksContentTest, APullArrivingWhileTheRequestIsFiledDoesNotLeaveFetchesRefused) {
    api.day_Ticks(kStock, 30);
    CTimeTradeData data(page.handle());
    // Done before requested is raised, so that a fetch made here cannot close the gate early.
    data.set_StockId({kStock, 0});
    // The answer comes back (pull signal on another thread) before the
    // data API has returned the window that says a request was filed.
    api.requested = true;
    TickDataApi racing = tickDataApi();
    // A copy of the fixture's own function. The replacement calls this copy; calling through
    // racing would call itself.
    const auto plain = racing.fetchDealchart;
    racing.fetchDealchart = [&](std::uint32_t id, std::int64_t anchor, int count, bool local_only) {
        auto window = plain(id, anchor, count, local_only);
        // The join makes the race repeatable: the pull has been delivered in full before the
        // window marked as requested is returned. It also means that the test would hang if the
        // data object held a lock its pull slot needs while calling the data API.
        std::thread([&] { api.fire(api.dealPull, {kStock}); }).join();
        return window;
    };
    setTickDataApi(racing);
    data.fetch_Data(false);
    // The mark in the returned window is older than the pull. Closing the gate on it would wait
    // for an answer that has already come, and the list would stop fetching.
    EXPECT_TRUE(data.fetch_Allowed());
    // Without an arrival the refusal holds until one comes.
    racing.fetchDealchart = plain;
    // Installs the plain function again, which also drops the one that holds references to this
    // test's locals before they go out of scope.
    setTickDataApi(racing);
    data.fetch_Data(false);
    EXPECT_FALSE(data.fetch_Allowed());
    ASSERT_TRUE(page.drain());
}

// Six ticks do not fill a page of 20, but the window carries the flags of both ends of the day.
// fill_Page has to go by those flags and not by the count, or a quiet day would be fetched again
// each time.
TEST_F(TicksContentTest, AWholeDayInOneWindowIsNotRefetched) {
    api.day_Ticks(kStock, 6);
    CTimeTradeData data(page.handle());
    data.set_Page(20);
    data.set_StockId({kStock, 0});
    const std::size_t calls = api.dealCalls.size();
    data.fill_Page();
    EXPECT_EQ(api.dealCalls.size(), calls);
    EXPECT_TRUE(data.following());
}

// The columns come from the goods' kind as registered in SetUp, and their order is compared too.
// The index differs from the other two by lacking the direction column.
TEST_F(TicksContentTest, ColumnsFollowTheGoodsKind) {
    struct Case {
        std::uint32_t id;
        std::vector<std::string> keys;
    } cases[] = {
        {kStock, {"ShiJian", "ZuiXinJia", "XianLiang", "BuySellFangXiang"}},
        {kIndex, {"ShiJian", "ZuiXinJia", "XianLiang"}},
        {kFuture, {"ShiJian", "ZuiXinJia", "XianLiang", "BuySellFangXiang"}},
    };
    for (const auto& c : cases) {
        CTimeTradeViewEx view(nullptr);
        view.Create(&page);
        view.set_StockId(c.id);
        std::vector<std::string> keys;
        for (const auto& col : view.columns()) keys.push_back(col.key);
        EXPECT_EQ(keys, c.keys) << c.id;
        view.SetRect(0, 0, 198, 300);
        EXPECT_EQ(view.m_groups, 1);
        EXPECT_GT(view.m_rows, 0);
    }
}

TEST_F(TicksContentTest, ATooNarrowOrFlatViewHasNoRowsAndDrawsNothing) {
    api.day_Ticks(kStock, 30);
    CTimeTrade list;
    ASSERT_TRUE(list.Create(&page));
    page.content = &list;
    // Less than a row fits in 10 pixels. The group count still stays at 1 while the page is 0, so
    // paging and painting have to cope with zero rows.
    list.SetRect({0, 0, 8, 10});
    list.fetchgoodsdata({kStock, 0});
    EXPECT_EQ(list.view()->m_groups, 1);
    EXPECT_EQ(list.page(), 0);
    const plat::Image img = page.picture();  // must not fault
    EXPECT_FALSE(img.isNull());
}

class PriByTimeTest : public TicksContentTest {
protected:
    // The properties are set before Create because the tabs, the first sub-content and the button
    // caption are made from them there. The caller owns the panel while the page keeps a plain
    // pointer, so a loop that makes several must clear page.content before the panel goes.
    std::unique_ptr<CPriByTime> make(int type, bool by2 = true, bool max_stat = true) {
        auto panel = std::make_unique<CPriByTime>();
        panel->properties()->Type = type;
        panel->properties()->By2 = by2;
        panel->properties()->MaxStat = max_stat;
        EXPECT_TRUE(panel->Create(&page));
        page.content = panel.get();
        return panel;
    }
    // The sub-content's view shows its footer (run-time state 1).
    static bool footer_Shown(const CPriByTime& panel) {
        if (auto* t = dynamic_cast<CTimeTrade*>(panel.sub_Content())) return t->view()->m_bFooter;
        if (auto* p = dynamic_cast<CPriTrade*>(panel.sub_Content())) return p->view()->m_bFooter;
        return false;
    }
    static WINDOWS_MSG at(plat::Point p) {
        WINDOWS_MSG m;
        m.x = p.x;
        m.y = p.y;
        return m;
    }
};

// Type 2 selects the price table (content type 4). The other values tried, among them 3 and the
// negative -7, fall back to the tick list (content type 3) instead of leaving the container empty.
TEST_F(PriByTimeTest, TypeChoosesTheFirstSubContent) {
    struct Case {
        int type, content_type;
        bool price_tab;
    } cases[] = {{0, 3, false}, {1, 3, false}, {2, 4, true}, {3, 3, false}, {-7, 3, false}};
    for (const auto& c : cases) {
        auto panel = make(c.type);
        EXPECT_EQ(panel->get_ContentType(), c.content_type) << c.type;
        EXPECT_EQ(dynamic_cast<CPriTrade*>(panel->sub_Content()) != nullptr, c.price_tab) << c.type;
        ASSERT_EQ(panel->tab_Buttons().size(), 2u);
        EXPECT_EQ(panel->tab_Buttons()[0]->caption, L"明细");
        EXPECT_EQ(panel->tab_Buttons()[0]->active, !c.price_tab);
        EXPECT_EQ(panel->tab_Buttons()[1]->active, c.price_tab);
        EXPECT_EQ(panel->GetFixedWidth(), 198);
        // The panel ends with this pass of the loop but the page lives on, so its pointer is
        // dropped first.
        page.content = nullptr;
    }
    EXPECT_EQ(qvpanel::createContent("CPriByTime") != nullptr, true);
    std::unique_ptr<QvContent> made(qvpanel::createContent("CTimeTrade"));
    EXPECT_NE(dynamic_cast<CTimeTrade*>(made.get()), nullptr);
    made.reset(qvpanel::createContent("CPriTrade"));
    EXPECT_NE(dynamic_cast<CPriTrade*>(made.get()), nullptr);
}

TEST_F(PriByTimeTest, LayoutSplitsTabsAndKeepsTheMoreButtonAtTheBottom) {
    auto panel = make(0);
    panel->SetRect({10, 20, 210, 620});  // inner width 195
    const plat::Rect inner = panel->inner_Frame();
    // The frame is inset by 1 on the left, 4 at the top and right and 6 at the bottom, which
    // leaves 206 - 11 = 195. That is odd, and the extra pixel goes to the right tab: 97 and 98.
    EXPECT_EQ(inner, (plat::Rect{11, 24, 206, 614}));
    const auto& tabs = panel->tab_Buttons();
    EXPECT_EQ(tabs[0]->rect.width(), 97);
    EXPECT_EQ(tabs[1]->rect.width(), 98);
    EXPECT_EQ(tabs[1]->rect.right, inner.right);
    EXPECT_EQ(tabs[0]->rect.top, inner.top);
    const plat::Rect more = panel->more_Button()->rect;
    EXPECT_EQ(more.bottom, inner.bottom);
    EXPECT_EQ(more.left, inner.left);
    EXPECT_EQ(more.right, inner.right);
    EXPECT_EQ(panel->sub_Rect(), (plat::Rect{inner.left, tabs[0]->rect.bottom, inner.right, more.top}));

    // Without tabs the sub-content fills the inner frame and no more button shows.
    auto bare = make(0, false);
    bare->properties()->NeedShowMore = true;
    bare->SetRect({10, 20, 210, 620});
    EXPECT_TRUE(bare->tab_Buttons().empty());
    // Without tabs the bottom inset shrinks from 6 to 1. NeedShowMore is set and still brings no
    // button.
    EXPECT_EQ(bare->inner_Frame().bottom, 619);
    EXPECT_EQ(bare->sub_Rect(), bare->inner_Frame());
    EXPECT_TRUE(bare->more_Button()->rect.isEmpty());
    EXPECT_EQ(bare->DealStandardMessage(UM_LBUTTONDOWN, at({100, 610})), 0);  // inside the sub-content
    // The press at y 610 was near the bottom, where the tabbed layout has its more button. An
    // unchanged MaxStat shows that no hidden button took it.
    EXPECT_EQ(bare->properties()->MaxStat, true);
}

TEST_F(PriByTimeTest, TabsSwitchSubContentsAndRefetchForTheHeldGoods) {
    api.day_Ticks(kStock, 50);
    api.levels(kStock, {{990, 10, 20}}, 990, 1000);
    auto panel = make(0);
    panel->SetRect({0, 0, 200, 600});
    panel->RecvLinkInfo({kStock, 0});
    EXPECT_EQ(panel->get_goods_info().goods_id, kStock);
    // Kept for the comparison after the click on the selected tab. It must not be used once the
    // other tab is chosen, since the switch replaces the sub-content.
    QvContent* first = panel->sub_Content();
    const plat::Point tick_tab = panel->tab_Buttons()[0]->rect.center();
    const plat::Point price_tab = panel->tab_Buttons()[1]->rect.center();
    // The selected tab again: same sub-content.
    EXPECT_EQ(panel->DealStandardMessage(UM_LBUTTONDOWN, at(tick_tab)), -1);
    EXPECT_EQ(panel->sub_Content(), first);
    // The other tab: a price table fetching the held goods.
    EXPECT_EQ(panel->DealStandardMessage(UM_LBUTTONDOWN, at(price_tab)), -1);
    EXPECT_EQ(panel->get_ContentType(), 4);
    auto* table = dynamic_cast<CPriTrade*>(panel->sub_Content());
    ASSERT_NE(table, nullptr);
    // The sub-content sits one pixel inside the area the container gives it.
    EXPECT_EQ(table->get_Rect().left, panel->sub_Rect().left + 1);
    ASSERT_FALSE(api.priceCalls.empty());
    // The new table fetches at once for the goods the container holds, without a second link
    // message.
    EXPECT_EQ(api.priceCalls.back().id, kStock);
    EXPECT_TRUE(panel->tab_Buttons()[1]->active);
    EXPECT_FALSE(panel->tab_Buttons()[0]->active);
    // Arrivals reach it through the container.
    EXPECT_EQ(panel->DealCustomizedMessage(UM_PRICESTATCOMING, {0, kStock}), 0);
    // The tick tab brings a fresh tick list back; the old one left the data API.
    panel->DealStandardMessage(UM_LBUTTONDOWN, at(tick_tab));
    EXPECT_NE(dynamic_cast<CTimeTrade*>(panel->sub_Content()), nullptr);
    EXPECT_EQ(panel->properties()->Type, 0);  // a tab change is not stored
    // A release is recorded as the negative id, so finding one shows that a replaced sub-content
    // gave up its attention.
    EXPECT_NE(std::find(api.attends.begin(), api.attends.end(), -int(kStock)), api.attends.end());
}

// The work is split over two messages: the press flips MaxStat and answers 0, the release posts
// the key to the page and answers -1. The key tells the page which tab asked: F1 for the ticks,
// the next key for the prices.
TEST_F(PriByTimeTest, MoreButtonFlipsTheStateAndPostsTheFunctionKeyOnRelease) {
    struct Case {
        int type;
        int key;
    } cases[] = {{0, plat::VK_F1}, {2, plat::VK_F1 + 1}};
    for (const auto& c : cases) {
        // The page is shared by both passes, so the key-ups of the first must go before the second
        // is compared.
        page.keyups.clear();
        auto panel = make(c.type, true, false);
        panel->SetRect({0, 0, 200, 600});
        EXPECT_EQ(panel->more_Button()->caption, L"更 多");
        EXPECT_FALSE(footer_Shown(*panel));
        // A release without a press on the button posts nothing.
        panel->DealStandardMessage(UM_LBUTTONUP, at({50, 300}));
        ASSERT_TRUE(page.drain());
        EXPECT_TRUE(page.keyups.empty());
        const plat::Point more = panel->more_Button()->rect.center();
        EXPECT_EQ(panel->DealStandardMessage(UM_LBUTTONDOWN, at(more)), 0);
        EXPECT_TRUE(panel->properties()->MaxStat);
        // The state has flipped but the caption was made in Create, so the old word stays until a
        // panel is made with the new state, as at the end of this test.
        EXPECT_EQ(panel->more_Button()->caption, L"更 多");  // changes only when made anew
        EXPECT_EQ(panel->DealStandardMessage(UM_LBUTTONUP, at(more)), -1);
        ASSERT_TRUE(page.drain());
        EXPECT_EQ(page.keyups, std::vector<int>{c.key});
        EXPECT_TRUE(footer_Shown(*panel));
        page.content = nullptr;
    }
    auto enlarged = make(0, true, true);
    EXPECT_EQ(enlarged->more_Button()->caption, L"还原");
}

// With no goods given, fetchgoodsdata falls back to the shared goods. A passive container skips
// that and keeps goods id 0 until a linked content sends one.
TEST_F(PriByTimeTest, APassiveContainerFollowsOnlyLinkedContents) {
    api.day_Ticks(kStock, 20);
    api.day_Ticks(kIndex, 20);
    auto panel = make(0);
    panel->properties()->Passive = true;
    panel->SetRect({0, 0, 200, 600});
    QvShare share;
    share.goods_id = kIndex;
    QvContent::SetShare(share);
    panel->fetchgoodsdata({});
    EXPECT_EQ(panel->get_goods_info().goods_id, 0u);
    panel->RecvLinkInfo({kStock, 7});
    EXPECT_EQ(panel->get_goods_info().goods_id, kStock);
    panel->properties()->Passive = false;
    panel->fetchgoodsdata({});
    EXPECT_EQ(panel->get_goods_info().goods_id, kIndex);
    // The share is static and would reach the tests that follow. The checks above are EXPECTs,
    // which do not leave the test early, so this reset is reached.
    QvContent::SetShare(QvShare{});
}

// A page window owning one page, for layouts saved and loaded.
class TicksLayoutPage : public plat::Window {
public:
    // The page panel was made with this window as its parent, so it goes while the window still
    // exists.
    ~TicksLayoutPage() override {
        panel.reset();
        destroy();
    }
    bool open() {
        if (!create(nullptr, plat::Rect::fromSize(0, 0, 400, 700), plat::ws::Frameless)) return false;
        panel = std::make_unique<QvNodePanel>(this, true);
        panel->SetRect(clientRect());
        return true;
    }
    std::unique_ptr<QvNodePanel> panel;
};

// Goes through save, load, change, save and load again, so that a state read from a file is shown
// to be written back too. The blocks end each QvSerialize before the same file is opened again;
// its second argument is 1 to write and 0 to read.
TEST_F(PriByTimeTest, SavedPagesBringTheContainerBackWithItsState) {
    const std::string file = (home.root() / "ticks.pag").string();
    {
        TicksLayoutPage saved;
        ASSERT_TRUE(saved.open());
        auto* panel = new CPriByTime;
        panel->properties()->Type = 2;
        panel->properties()->MaxStat = false;
        ASSERT_TRUE(panel->Create(&saved));
        saved.panel->SetContent(panel);
        saved.panel->SetRect(saved.clientRect());
        QvSerialize out(file, 1);
        ASSERT_TRUE(saved.panel->Serialize(out));
    }
    TicksLayoutPage loaded;
    ASSERT_TRUE(loaded.open());
    {
        QvSerialize in(file, 0);
        ASSERT_TRUE(loaded.panel->Serialize(in));
    }
    // The loaded content needs a layout before the clicks below, which aim at the centre of the
    // more button's rectangle.
    loaded.panel->SetRect(loaded.clientRect());
    auto* panel = dynamic_cast<CPriByTime*>(loaded.panel->GetContentByIndex(0));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->get_ContentType(), 4);
    EXPECT_NE(dynamic_cast<CPriTrade*>(panel->sub_Content()), nullptr);
    EXPECT_EQ(panel->more_Button()->caption, L"更 多");
    // Enlarged and saved again: the next load reads "还原".
    panel->DealStandardMessage(UM_LBUTTONDOWN, at(panel->more_Button()->rect.center()));
    // The press has already changed MaxStat, which is what the second save stores; the release
    // completes the click.
    panel->DealStandardMessage(UM_LBUTTONUP, at(panel->more_Button()->rect.center()));
    {
        QvSerialize out(file, 1);
        ASSERT_TRUE(loaded.panel->Serialize(out));
    }
    TicksLayoutPage again;
    ASSERT_TRUE(again.open());
    {
        QvSerialize in(file, 0);
        ASSERT_TRUE(again.panel->Serialize(in));
    }
    auto* enlarged = dynamic_cast<CPriByTime*>(again.panel->GetContentByIndex(0));
    ASSERT_NE(enlarged, nullptr);
    EXPECT_EQ(enlarged->more_Button()->caption, L"还原");
}

// A trading day of a stock in both tabs, as a user sees the side panel.
TEST_F(PriByTimeTest, PicturesOfBothTabs) {
    api.day_Ticks(kStock, 400, 1000);
    std::vector<std::array<std::int64_t, 3>> rows;
    // The levels span the same 41 prices as the ticks made for a last close of 1000, 980 to 1020,
    // so both tabs show one consistent day.
    for (int p = 980; p <= 1020; ++p) {
        // Volumes vary between 200 and 5600 in a fixed pattern, with a peak at the latest price:
        // 7919 leaves 1 over 37 and 1003 leaves 4, so 1003 gets 200 + 4 x 150 + 9000 = 9800.
        const std::int64_t v = 200 + ((p * 7919) % 37) * 150 + (p == 1003 ? 9000 : 0);
        // The sold part is 0 to 9 tenths of the volume, so it cannot exceed it; at 1003 it is 3
        // tenths, 2940.
        rows.push_back({p, v * ((p * 31) % 10) / 10, v});
    }
    api.levels(kStock, rows, 1003, 1000);
    for (const auto& [type, name] : {std::pair{0, "ticks_container_ticks.png"}, std::pair{2, "ticks_container_prices.png"}}) {
        page.arrivals.clear();
        auto panel = make(type);
        // The pane's fixed width, as a page lays it out.
        panel->SetRect({0, 0, panel->GetFixedWidth(), 700});
        panel->RecvLinkInfo({kStock, 0});
        // The image is cut to the pane's width, though the content is still handed the page's full
        // client area to paint in.
        const plat::Image img = page.picture(panel->GetFixedWidth());
        ASSERT_FALSE(img.isNull());
        // The pictures are written for a person to look at. The test checks that they could be
        // saved, not what they show.
        EXPECT_TRUE(img.save(shot_Folder() / name));
        page.content = nullptr;
    }
    // Enlarged (the host widens the pane on the more button's key): groups
    // side by side and the buy/sell legend.
    auto wide = make(2);
    wide->SetRect({0, 0, 600, 700});
    wide->RecvLinkInfo({kStock, 0});
    auto* table = dynamic_cast<CPriTrade*>(wide->sub_Content());
    ASSERT_NE(table, nullptr);
    // Confirms that the wide layout really has groups side by side, or the picture below would not
    // show what its name says.
    EXPECT_GE(table->view()->m_groups, 2);
    const plat::Image img = page.picture();
    EXPECT_TRUE(img.save(shot_Folder() / "ticks_container_prices_wide.png"));
}

}  // namespace
}  // namespace tickstest
