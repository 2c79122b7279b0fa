/*
 * Fills a bar, a minute and a quote with known values and reads them back by column number against
 * tables of expected doubles. Fields mostly hold different values, so a column tied to the wrong
 * field shows up. The checks after each table change one field or the scale at a time, and rely on
 * the record filled before them.
 */
#include "datahelpers/titlevalue.h"

#include <climits>

#include <gtest/gtest.h>

#include "datahelpers/kernels.h"
#include "missing_marker.h"

namespace {


// Shared by the three tables; a value of M means the column must come back as missing.
struct Row {
    int column;
    double value;
};

TEST(TitleValueTest, KlineBar) {
    stHistory_T bar;
    bar.time = 20130702000000000ULL;
    bar.close = 1234;
    bar.amount = 5000000000LL;
    bar.volume = -7;
    // One 32-bit field carries two counts: column 84 gives it whole, 105 the low 16 bits and 106
    // the high 16 bits.
    bar.open_interest = static_cast<int32_t>(0x00030005);  // 5 rising, 3 falling
    bar.last_close = 1200;
    bar.open = 1210;
    bar.high = INT_MAX;  // no price
    bar.low = 1190;
    const Row rows[] = {{33, 12.34}, {39, 12.34}, {40, 12.34}, {34, 12.0}, {36, 12.1}, {37, M},
                        {38, 11.9},  {42, -7},    {43, 5e9},   {84, 0x00030005}, {105, 5}, {106, 3},
                        {35, M},     {41, M},     {0, M},      {90, M}};
    for (const auto& r : rows) EXPECT_EQ(GetKchartTitleValue(bar, r.column, 100), r.value) << r.column;
    EXPECT_EQ(GetKchartTitleValue(bar, 40, 1000), 1.234);
    EXPECT_EQ(GetKchartTitleValue(bar, 40, 0), 12.34);  // no scale: the default 100
    // All bits set must read as the unsigned 4294967295, not as -1.
    bar.open_interest = -1;
    EXPECT_EQ(GetKchartTitleValue(bar, 84, 100), 4294967295.0);
}

TEST(TitleValueTest, Minute) {
    stMinute_T m;
    m.price = 995;
    m.amount = 300;
    m.volume = 20;
    m.open_interest = 7;
    // Columns 34 and 36, which a bar answers, are missing for a minute.
    const Row rows[] = {{33, 9.95}, {39, 9.95}, {40, 9.95}, {42, 20}, {43, 300}, {84, 7}, {34, M}, {36, M}};
    for (const auto& r : rows) EXPECT_EQ(GetMinchartTitleValue(m, r.column, 100), r.value) << r.column;
    m.price = INT_MAX;
    EXPECT_EQ(GetMinchartTitleValue(m, 40, 100), M);
}

TEST(TitleValueTest, Quote) {
    stQuoteExt q;
    q.commodity = std::make_shared<stCommodity>();
    // Quote prices take their scale from here: 10500 becomes 10.5.
    q.commodity->scale = 1000;
    q.quote.time = 20130702093015123ULL;
    q.quote.last = 10500;
    q.quote.last_close = 10000;
    q.quote.pre_settle = 9900;
    q.quote.open = 10100;
    q.quote.high = 10600;
    q.quote.low = 9950;
    q.quote.settle = INT_MAX;
    q.quote.volume = 1000;
    q.quote.amount = 2000;
    q.quote.buy_price[0] = 10490;
    q.quote.sell_price[4] = 10550;
    q.quote.buy_volume[2] = 33;
    q.quote.sell_volume[4] = 44;
    q.quote.open_interest = static_cast<int32_t>(0x00020009);
    // Column 103 subtracts the whole fields, 0x00020009 - 0x00020000 = 9, without splitting them
    // into halves.
    q.quote.pre_open_interest = 0x00020000;
    q.quote.deal_count = 12;
    q.quote.last_volume = 77;
    q.quote.last_inout = 2;
    q.quote.in_volume = 5;
    q.quote.out_volume = 6;
    q.quote.increase_speed = -3;
    q.quote.open_volume = 8;
    q.quote.close_volume = 9;
    q.quote.rank = 4;
    q.quote.aux_price1 = 500;
    q.quote.aux_price2 = INT_MAX;
    q.quote.income_rate = 321;
    q.change = 500;
    q.change_rate = 500;
    q.amplitude = 650;
    q.average_price = 10300;
    q.entrust_ratio = -25;
    q.entrust_difference = INT64_MAX;
    q.projected_volume = UINT64_MAX;
    q.limit_up = 11000;
    q.limit_down = 9000;
    // Columns 44 and 58 reach the first buy and the fifth sell level. Column 45 expects M though
    // buy_price[1] is not set above, so this also checks that an untouched level starts without a
    // price. Column 90 is scaled as a price (500 becomes 0.5), while 91 returns its 500 as stored.
    // Column 32 loses the milliseconds.
    const Row rows[] = {
        {32, 20130702093015.0}, {33, 10.5},  {40, 10.5},   {34, 10.0}, {35, 9.9},  {36, 10.1}, {37, 10.6},
        {38, 9.95},             {41, M},     {42, 1000},   {43, 2000}, {44, 10.49}, {45, M},   {58, 10.55},
        {66, 33},               {78, 44},    {84, 0x00020009}, {86, 12}, {87, 77}, {88, 5},    {89, 6},
        {90, 0.5},              {91, 500},   {92, -3},     {93, 650},  {94, 10.3}, {95, -25},  {96, M},
        {100, 8},               {101, 9},    {103, 9},     {105, 9},   {106, 2},   {108, 11},  {109, 9},
        {117, 2},               {119, 4},    {120, M},     {121, 0.5}, {122, M},   {258, 321}, {31, M},
        {259, M},               {97, M},
    };
    for (const auto& r : rows) EXPECT_EQ(GetQuoteTitleValue(q, r.column), r.value) << r.column;
    // -1 on one side is enough to make the difference missing.
    q.quote.pre_open_interest = -1;
    EXPECT_EQ(GetQuoteTitleValue(q, 103), M);
    // Comes last because it drops the scale of 1000: the same 10500 now reads 105.
    q.commodity.reset();  // no commodity: scale 100
    EXPECT_EQ(GetQuoteTitleValue(q, 40), 105.0);
}

}  // namespace
