/*
 * Checks how dividend records change the prices of chart bars in place. In forward mode bars
 * before the record's date become (price + cash_adjust) / share_ratio, and in backward mode bars
 * on or after it become price * share_ratio - cash_adjust. A table drives the modes, the order of
 * several records and the rounding, and two more tests cover missing prices and empty or null
 * input.
 */
#include "feedgate/managers/exrights.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t kDay1 = 20130102000000000ULL;
constexpr std::uint64_t kDay2 = 20130103000000000ULL;
constexpr std::uint64_t kDay3 = 20130104000000000ULL;
constexpr std::uint64_t kDay4 = 20130107000000000ULL;

stHistory_T bar(std::uint64_t time, std::int32_t price) {
  stHistory_T b;
  b.time = time;
  // One value in all five price fields lets a single expected close check each of them. The
  // amount, volume and open interest below are fixed marks that must come through unchanged.
  b.close = b.last_close = b.open = b.high = b.low = price;
  b.amount = 777;
  b.volume = 55;
  b.open_interest = 9;
  return b;
}

// A cash dividend is a negative a: with -50 and ratio 1 a price of 1000 becomes 950 forwards and
// 1050 backwards.
stAllocate_T record(std::uint64_t date, double a, double b) {
  stAllocate_T r;
  r.dividend_date = static_cast<std::int64_t>(date);
  r.cash_adjust = a;
  r.share_ratio = b;
  return r;
}

struct Case {
  const char* name;
  std::int32_t mode;
  std::vector<stAllocate_T> records;
  std::vector<stHistory_T> bars;
  std::vector<std::int32_t> closes;  // expected close of each bar after
};

class AdjustDividedKchartTable : public ::testing::TestWithParam<Case> {};

TEST_P(AdjustDividedKchartTable, AdjustsEveryPriceOfTheRightBars) {
  const Case& c = GetParam();
  // The case is const and its bars are compared again afterwards, so the adjustment works on
  // copies of the records and bars.
  auto records = std::make_shared<std::vector<stAllocate_T>>(c.records);
  auto result = std::make_shared<stKchartFetchData>();
  result->items.assign(c.bars.begin(), c.bars.end());
  result->count = static_cast<std::int32_t>(c.bars.size());

  EXPECT_EQ(AdjustDividedKchart(records, c.mode, result), 0);
  ASSERT_EQ(result->items.size(), c.closes.size());
  for (std::size_t i = 0; i < c.closes.size(); ++i) {
    const stHistory_T& b = result->items[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(b.close, c.closes[i]);
    EXPECT_EQ(b.open, c.closes[i]);
    EXPECT_EQ(b.high, c.closes[i]);
    EXPECT_EQ(b.low, c.closes[i]);
    EXPECT_EQ(b.last_close, c.closes[i]);
    EXPECT_EQ(b.time, c.bars[i].time);
    EXPECT_EQ(+b.amount, 777);
    EXPECT_EQ(+b.volume, 55);
    EXPECT_EQ(b.open_interest, 9);
  }
}

// In the first row the record is dated kDay3, so days 1 and 2 drop to 950 while the date itself
// stays at 1000. In the bonus row 1001 / 2 = 500.5 rounds up to 501. With two records, the bar of
// kDay3 lies between the dates and meets just one of them: 1000 / 2 = 500 forwards, 1000 + 100 =
// 1100 backwards.
const Case kCases[] = {
    {"ForwardCashDividend", DIVIDED_FORWARD, {record(kDay3, -50, 1.0)},
     {bar(kDay1, 1000), bar(kDay2, 1000), bar(kDay3, 1000), bar(kDay4, 1000)}, {950, 950, 1000, 1000}},
    {"BackwardCashDividend", DIVIDED_BACKWARD, {record(kDay3, -50, 1.0)},
     {bar(kDay1, 1000), bar(kDay2, 1000), bar(kDay3, 1000), bar(kDay4, 1000)}, {1000, 1000, 1050, 1050}},
    {"ForwardBonusHalvesAndRoundsUp", DIVIDED_FORWARD, {record(kDay2, 0, 2.0)},
     {bar(kDay1, 1001), bar(kDay2, 1001)}, {501, 1001}},
    {"BackwardBonusDoubles", DIVIDED_BACKWARD, {record(kDay2, 0, 2.0)},
     {bar(kDay1, 1001), bar(kDay2, 1001)}, {1001, 2002}},
    // Oldest record first: ((1000 - 100) / 1) then (900 + 0) / 2 = 450.
    {"ForwardTwoRecordsOldestFirst", DIVIDED_FORWARD, {record(kDay2, -100, 1.0), record(kDay4, 0, 2.0)},
     {bar(kDay1, 1000), bar(kDay3, 1000), bar(kDay4, 1000)}, {450, 500, 1000}},
    // Newest record first: 1000 * 2 - 0 = 2000, then 2000 * 1 + 100 = 2100.
    {"BackwardTwoRecordsNewestFirst", DIVIDED_BACKWARD, {record(kDay2, -100, 1.0), record(kDay4, 0, 2.0)},
     {bar(kDay1, 1000), bar(kDay3, 1000), bar(kDay4, 1000)}, {1000, 1100, 2100}},
    // A minute bar of the dividend day lies after its midnight.
    {"ForwardMinuteOfDividendDayUntouched", DIVIDED_FORWARD, {record(kDay2, -50, 1.0)},
     {bar(kDay1 + 93100000, 1000), bar(kDay2 + 93100000, 1000)}, {950, 1000}},
    {"NoModeOnlyRoundTrips", DIVIDED_NONE, {record(kDay2, -50, 1.0)}, {bar(kDay1, 1000)}, {1000}},
    // Single precision cannot hold 16777217: every mode goes through floats.
    {"ModeThreeLosesPrecisionAboveFloat", 3, {record(kDay2, -50, 1.0)}, {bar(kDay1, 16777217)}, {16777216}},
    {"EmptyRecordsChangeNothing", DIVIDED_FORWARD, {}, {bar(kDay1, 16777217)}, {16777217}},
};

// The name becomes part of the test name, so GoogleTest needs it unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Modes, AdjustDividedKchartTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdjustDividedKchart, MissingPricesKeepTheirMark) {
  for (std::int32_t mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    // Cash and ratio both differ from neutral, so arithmetic on the mark would show.
    auto records = std::make_shared<std::vector<stAllocate_T>>(std::vector{record(kDay2, -50, 2.0)});
    auto result = std::make_shared<stKchartFetchData>();
    stHistory_T before = bar(kDay1, 1000);
    // The marks sit on both sides of the record's date, because forward mode works on the earlier
    // bar and backward mode on the later one.
    before.high = kNoPrice;
    stHistory_T after = bar(kDay3, 1000);
    after.low = kNoPrice;
    result->items = {before, after};

    EXPECT_EQ(AdjustDividedKchart(records, mode, result), 0);
    EXPECT_EQ(result->items[0].high, kNoPrice);
    EXPECT_EQ(result->items[1].low, kNoPrice);
  }
}

TEST(AdjustDividedKchart, EmptyResultOrNullArgumentsReturnZero) {
  auto records = std::make_shared<std::vector<stAllocate_T>>(std::vector{record(kDay2, -50, 1.0)});
  // Records without bars and null pointers both count as nothing to do, not as an error.
  EXPECT_EQ(AdjustDividedKchart(records, DIVIDED_FORWARD, std::make_shared<stKchartFetchData>()), 0);
  EXPECT_EQ(AdjustDividedKchart(nullptr, DIVIDED_FORWARD, nullptr), 0);
}

}  // namespace
