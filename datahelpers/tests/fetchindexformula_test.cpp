/*
 * Checks FetchIndexFormula from the fetch of its inputs to the calculated lines, with the data API
 * replaced by in-memory records. The fixture stores one commodity and its daily bars; a test adds
 * or removes records, asks for an indicator by name and compares result code, lines and times. The
 * call counters show whether data was fetched or taken from the argument.
 */
#include "datahelpers/fetchindexformula.h"

#include <climits>

#include <gtest/gtest.h>

#include "datahelpers/kernels.h"
#include "datahelpers/qvtime.h"
#include "fake_data_api.h"
#include "missing_marker.h"
#include "zone.h"

namespace {

constexpr uint32_t kStock = 600000;

class FetchIndexFormulaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A new State drops the records and the call counts of the test before; the exact counts
        // expected below depend on it.
        fakeapi::state() = fakeapi::State{};
        stCommodity c;
        c.id = kStock;
        c.scale = 100;
        fakeapi::state().commodities[kStock] = c;
        stKchartFetchData k;
        for (int i = 0; i < 6; ++i) {
            stHistory_T bar;
            // Midnight of consecutive days: i = 2 gives 20130703000000000.
            bar.time = (20130701ULL + i) * 1000000000ULL;
            bar.close = 1000 + 100 * i;  // 10, 11, ... 15
            bar.volume = 10 * (i + 1);
            k.items.push_back(bar);
        }
        k.count = 6;
        fakeapi::state().kcharts[kStock] = k;
    }
    static stDividedInfo_T none() { return stDividedInfo_T{}; }
};

// Three ways to fail with result 255 and no bars: an unknown name, an unknown commodity, and a
// known commodity whose bars are empty.
TEST_F(FetchIndexFormulaTest, UnknownNameOrCommodityGivesNoLines) {
    auto f = FetchIndexFormula(kStock, PERIOD_DAY, none(), 0, 6, L"nope");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_number, 0);
    EXPECT_EQ(f->m_result, 255);
    EXPECT_EQ(f->m_lines, nullptr);

    auto g = FetchIndexFormula(42, PERIOD_DAY, none(), 0, 6, L"MA");  // id 0 comes back
    // The name was found, so the formula carries its table number although nothing is calculated;
    // the zero count below shows that it stops before asking for bars.
    EXPECT_EQ(g->m_number, 12);
    EXPECT_EQ(g->m_result, 255);
    EXPECT_EQ(fakeapi::state().kchartCalls, 0);

    fakeapi::state().kcharts.clear();
    auto h = FetchIndexFormula(kStock, PERIOD_DAY, none(), 0, 6, L"MA");
    EXPECT_EQ(h->m_result, 255);
    EXPECT_EQ(h->m_lines, nullptr);
}

TEST_F(FetchIndexFormulaTest, KlineBars) {
    auto f = FetchIndexFormula(kStock, PERIOD_DAY, none(), 0, 6, L"MA");
    ASSERT_EQ(f->m_result, 0);
    ASSERT_NE(f->m_lines, nullptr);
    EXPECT_EQ(fakeapi::state().kchartCalls, 1);
    EXPECT_EQ(f->m_outputBars, 6);
    EXPECT_EQ(f->m_times[0], qvtime_to_time_t(20130701000000000ULL));
    // The first four bars lack five closes; bar 4 is (10 + 11 + 12 + 13 + 14) / 5 = 12.
    const double want[] = {M, M, M, M, 12, 13};  // MA5 of 10..15
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f->m_lines[0][i], want[i]) << i;
    EXPECT_EQ(f->m_inputs[0].values, nullptr);  // the fetched arrays are gone

    // Given bars are used instead of fetching.
    auto given = std::make_shared<stKchartFetchData>(fakeapi::state().kcharts[kStock]);
    // One bar fewer than the stored six, so the bar count tells which source was used.
    given->items.resize(5);
    auto g = FetchIndexFormula(kStock, PERIOD_DAY, none(), 0, 6, L"MAVOL", given);
    EXPECT_EQ(fakeapi::state().kchartCalls, 1);
    EXPECT_EQ(g->m_outputBars, 5);
    EXPECT_EQ(g->m_lines[0][4], 50);  // VOL
    // (10 + 20 + 30 + 40 + 50) / 5 = 30.
    EXPECT_EQ(g->m_lines[2][4], 30);  // MAVOL1 = MA(V, 5)
}

TEST_F(FetchIndexFormulaTest, TimeShareUsesColumnSources) {
    stMinchartFetchData m;
    m.last_close = 950;
    for (int i = 0; i < 3; ++i) {
        stMinute_T minute;
        // 100000 is one minute in a qvtime, so the bars are 09:30, 09:31 and 09:32.
        minute.time = static_cast<int64_t>(20130702093000000ULL + i * 100000ULL);
        // INT_MAX stands for a missing price.
        minute.price = i == 1 ? INT_MAX : 1000 + i;
        minute.volume = 2 * (i + 1);
        minute.amount = 100;
        m.items.push_back(minute);
    }
    fakeapi::state().mincharts[kStock] = m;
    stQuoteExt q;
    q.quote.time = 20130702093100000ULL;
    // With the commodity's scale of 100 this reads as 11.11.
    q.quote.last = 1111;
    fakeapi::state().quotes[kStock] = q;
    auto& kinds = fakeapi::state().titleKinds;
    kinds[40] = kinds[42] = kinds[43] = 2;
    kinds[99] = kinds[373] = 3;
    fakeapi::state().financial[99] = {4};
    // Two values, of which the expected rates use the first.
    fakeapi::state().financial[373] = {2, 7};

    // VOLRATE: volumes per minute, B and D from the financial columns.
    auto v = FetchIndexFormula(kStock, PERIOD_TIMESHARE, none(), 0, 3, L"VOLRATE");
    ASSERT_EQ(v->m_result, 0);
    EXPECT_EQ(fakeapi::state().financialCalls, 2);  // once per column
    EXPECT_EQ(fakeapi::state().minchartCalls, 1);
    // First value of column 373, times the volume so far over column 99, divided by the minutes so
    // far. The volumes 2, 4, 6 add up to 2, 6, 12, which gives 1, 1.5 and 2.
    const double rate[] = {2 * (2 / 4.0) / 1, 2 * (6 / 4.0) / 2, 2 * (12 / 4.0) / 3};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v->m_lines[0][i], rate[i]) << i;
    EXPECT_EQ(v->m_times[1], qvtime_to_time_t(20130702093100000ULL));

    // AVGVOL reads the close (40): the missing minute price falls back to the
    // quote's; the previous close (34) is the result's own.
    auto a = FetchIndexFormula(kStock, PERIOD_TIMESHARE, none(), 0, 3, L"AVGVOL");
    ASSERT_EQ(a->m_result, 0);
    EXPECT_EQ(a->m_lines[1][0], 2);  // 9.50 < 10.00
    EXPECT_EQ(a->m_lines[1][1], 2);  // 10.00 < 11.11 (the quote)
    EXPECT_EQ(a->m_lines[1][2], 1);  // 11.11 > 10.02

    // Without a quote time the missing price stays missing.
    fakeapi::state().quotes[kStock].quote.time = 0;
    auto b = FetchIndexFormula(kStock, PERIOD_TIMESHARE, none(), 0, 3, L"AVGVOL");
    EXPECT_EQ(b->m_lines[1][1], 2);  // missing (the largest double) is above 10.00
    EXPECT_EQ(b->m_lines[1][2], 1);

    // A given time-share result is used instead of fetching.
    auto given = std::make_shared<stMinchartFetchData>(m);
    given->items.resize(2);
    auto c = FetchIndexFormula(kStock, PERIOD_TIMESHARE, none(), 0, 3, L"VOLRATE", nullptr, given);
    EXPECT_EQ(c->m_outputBars, 2);
    // The three fetches are those of the earlier calls; the given result added none.
    EXPECT_EQ(fakeapi::state().minchartCalls, 3);
}

}  // namespace
