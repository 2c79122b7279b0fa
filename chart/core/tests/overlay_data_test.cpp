// Overlay data: the alignment of an overlaid goods' bars to the main bars,
// fillers, paging back and realigning on main changes.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "chart_values.h"
#include "fake_history.h"
#include "modal_add_data.h"
#include "overlay_alignment.h"

namespace {

using charttest::FakeHistory;

struct Rec {
    std::uint64_t time;
    int value;
};

TEST(OverlayAlignment, OneRecordPerMainRecordWithFillers) {
    struct Case {
        std::vector<std::uint64_t> main;
        std::vector<std::uint64_t> own;
        std::vector<std::pair<std::uint64_t, int>> out;  // (time, value of the overlay record it carries)
    };
    const auto F = kFillerBarTime;
    const Case cases[] = {
        // A missing day: a filler with the next day's values.
        {{1, 2, 3, 4}, {1, 3, 4}, {{1, 1}, {F, 3}, {3, 3}, {4, 4}}},
        // The overlay ends early: the rest carries its last values.
        {{1, 2, 3, 4, 5}, {1, 2, 3}, {{1, 1}, {2, 2}, {3, 3}, {F, 3}, {F, 3}}},
        // Overlay bars older than the main bars are skipped.
        {{5, 6}, {1, 2, 5, 6, 7}, {{5, 5}, {6, 6}}},
        {{1, 2}, {}, {}},
    };
    for (const auto& c : cases) {
        std::deque<Rec> main, own;
        for (auto t : c.main) main.push_back({t, static_cast<int>(t) * 10});
        for (auto t : c.own) own.push_back({t, static_cast<int>(t)});
        const auto out = align_Records(main, 0, main.size() - 1, own, false);
        ASSERT_EQ(out.size(), c.out.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].time, c.out[i].first) << i;
            EXPECT_EQ(out[i].value, c.out[i].second) << i;
        }
    }
}

TEST(OverlayAlignment, MinuteFillersKeepTheMainTimeAndRangeIsRespected) {
    std::deque<Rec> main = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
    std::deque<Rec> own = {{1, 1}, {4, 4}};
    const auto out = align_Records(main, 1, 2, own, true);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].time, 2u);
    EXPECT_EQ(out[0].value, 4);
    EXPECT_EQ(out[1].time, 3u);
}

// Main goods 1 and overlay goods 2 served from two fixed series.
class OverlayTest : public ::testing::Test {
protected:
    void install(FakeHistory& main, FakeHistory& overlay) {
        main.install();
        ChartDataApi api = chartDataApi();
        api.fetchKchart = [&main, &overlay, this](std::uint32_t id, eTimePeriod_T, stDividedInfo_T, std::int64_t time,
                                                  int count, bool) {
            (id == 2 ? overlayCalls : mainCalls).push_back({time, count, 0, false});
            return (id == 2 ? overlay : main).answer(time, count);
        };
        setChartDataApi(api);
    }
    // No table: a stray call never starts the data service.
    void TearDown() override { setChartDataApi(ChartDataApi{}); }

    std::vector<charttest::FetchCall> mainCalls, overlayCalls;
};

TEST_F(OverlayTest, DifferentTradingDaysAlignWithFillersOutsideThePriceRange) {
    FakeHistory main(std::vector<int>{0, 1, 2, 3, 4}, 1);
    FakeHistory overlay(std::vector<int>{0, 2, 3}, 1);
    overlay.bars[0].high = 5000;  // day 0
    overlay.bars[1].low = 1;      // day 2: carried by the filler of day 1 too
    install(main, overlay);
    CK_Data data;
    data.set_ShowCount(5);
    data.set_StockId(1, 0);
    ASSERT_TRUE(data.fetch_Data(kNewestBarsTime, true, 100, false));
    CModalAdd_Data add(nullptr, &data);
    std::vector<int> codes;
    add.connect_DataSignal([&](int code) { codes.push_back(code); });
    add.set_ShowCount(5);
    add.set_StockId(2, 0);
    ASSERT_TRUE(add.fetch_Data(kNewestBarsTime, true, 100, false));
    EXPECT_EQ(add.get_Count(), 3);  // its own bars
    const auto aligned = add.get_FetchData();
    ASSERT_EQ(aligned->items.size(), 5u);
    EXPECT_EQ(add.get_Int64Value(0, L"ShiJian"), FakeHistory::dayTime(0));
    EXPECT_EQ(add.get_Int64Value(1, L"ShiJian"), kEmptyInt64);  // a filler with day 2's values
    EXPECT_EQ(add.get_Int64Value(1, L"ZuiDiJia"), 1);
    EXPECT_EQ(add.get_Int64Value(2, L"ShiJian"), FakeHistory::dayTime(2));
    EXPECT_EQ(add.get_Int64Value(4, L"ShiJian"), kEmptyInt64);  // after the overlay's last bar
    EXPECT_EQ(add.get_FirstIndex(), 0);
    EXPECT_EQ(add.get_LastIndex(), 4);
    double high = 0, low = 0;
    add.get_ValueRange(high, low);
    EXPECT_DOUBLE_EQ(high, 50.0);
    EXPECT_DOUBLE_EQ(low, 0.01);  // day 2's own bar counts, its filler copy does not change it
    EXPECT_EQ(codes, std::vector<int>{DATA_LOADED});

    // The main range moves: the overlay follows with the same code.
    data.set_ShowRange(2, 4);
    EXPECT_EQ(codes.back(), DATA_RANGE_CHANGED);
    EXPECT_EQ(add.get_FetchData()->items.size(), 3u);
    EXPECT_EQ(add.get_Int64Value(0, L"ShiJian"), FakeHistory::dayTime(2));
    EXPECT_NEAR(add.get_BasePrice(), add.get_Int64Value(0, L"ShouPanJia") / 100.0, 1e-9);
}

TEST_F(OverlayTest, OverlayEndingBeforeTheShownRangeShowsNothing) {
    FakeHistory main(std::vector<int>{10, 11, 12}, 1);
    FakeHistory overlay(std::vector<int>{1, 2, 3}, 1);
    install(main, overlay);
    CK_Data data;
    data.set_ShowCount(3);
    data.set_StockId(1, 0);
    data.fetch_Data(kNewestBarsTime, true, 100, false);
    CModalAdd_Data add(nullptr, &data);
    add.set_ShowCount(3);
    add.set_StockId(2, 0);
    add.fetch_Data(kNewestBarsTime, true, 100, false);
    EXPECT_EQ(add.get_LastIndex(), -1);
    double high = 0, low = 0;
    add.get_ValueRange(high, low);
    EXPECT_TRUE(is_EmptyValue(high));
    float ph = 0, pl = 0;
    add.get_PercentRange(ph, pl);
    EXPECT_TRUE(is_EmptyFloat(ph));
}

TEST_F(OverlayTest, OverlayStartingLaterPagesBackUntilItReachesTheMainRange) {
    std::vector<int> mainDays, overlayDays;
    for (int d = 0; d < 3000; ++d) mainDays.push_back(d), overlayDays.push_back(d);
    FakeHistory main(mainDays, 1);
    FakeHistory overlay(overlayDays, 1);
    install(main, overlay);
    CK_Data data;
    data.set_ShowCount(2500);
    data.set_StockId(1, 0);
    data.fetch_Data(kNewestBarsTime, true, 3000, false);
    data.set_ShowRange(0, 2499);
    CModalAdd_Data add(nullptr, &data);
    add.set_ShowCount(2500);
    add.set_StockId(2, 0);
    ASSERT_TRUE(add.fetch_Data(kNewestBarsTime, true, 100, false));
    // 100 newest, then pages of 900 older bars until day 0 is held.
    ASSERT_GE(overlayCalls.size(), 4u);
    for (std::size_t i = 1; i < overlayCalls.size(); ++i) EXPECT_EQ(overlayCalls[i].count, -900) << i;
    EXPECT_EQ(add.get_Count(), 3000);
    EXPECT_EQ(add.get_FetchData()->items.size(), 2500u);
    EXPECT_EQ(add.get_Int64Value(0, L"ShiJian"), FakeHistory::dayTime(0));
}

TEST_F(OverlayTest, PagingStopsWhenNoOlderBarsCome) {
    FakeHistory main(std::vector<int>{0, 1, 2, 3}, 1);
    FakeHistory overlay(std::vector<int>{2, 3}, 1);
    install(main, overlay);
    // The service never says that the overlay's history is complete, and
    // older pages bring nothing older.
    ChartDataApi api = chartDataApi();
    api.fetchKchart = [&](std::uint32_t id, eTimePeriod_T, stDividedInfo_T, std::int64_t time, int count, bool) {
        if (id != 2) return main.answer(time, count);
        overlayCalls.push_back({time, count, 0, false});
        auto answer = overlay.answer(time, count);
        answer->fetch_begin = false;
        return answer;
    };
    setChartDataApi(api);
    CK_Data data;
    data.set_ShowCount(4);
    data.set_StockId(1, 0);
    data.fetch_Data(kNewestBarsTime, true, 100, false);
    CModalAdd_Data add(nullptr, &data);
    add.set_ShowCount(4);
    add.set_StockId(2, 0);
    add.fetch_Data(kNewestBarsTime, true, 1, false);
    // The newest bar, a page back to day 2, one more page that brings nothing older.
    EXPECT_EQ(overlayCalls.size(), 3u);
    EXPECT_EQ(add.get_LastIndex(), -1);
}

}  // namespace
