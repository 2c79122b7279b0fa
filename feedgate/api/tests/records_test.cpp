#include <gtest/gtest.h>

#include <cstring>

#include "feedgate/api/feedgate_api.h"  // the declarations compile on their own
#include "feedgate/api/feedgate_records.h"

namespace {

template <typename T>
bool allZeroExcept(const T& value, size_t offset, size_t size) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
  for (size_t i = 0; i < sizeof(T); ++i) {
    if (i >= offset && i < offset + size) continue;
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST(RecordDefaults, CommodityIsZeroExceptScale) {
  stCommodity c;
  EXPECT_EQ(c.scale, 100u);
  EXPECT_TRUE(allZeroExcept(c, offsetof(stCommodity, scale), sizeof(c.scale)));
}

TEST(RecordDefaults, MarketStatusIsUnknown) {
  stMarketStatus_T s;
  // Copies: gtest binds references, and packed members may be misaligned.
  EXPECT_EQ(int64_t{s.time}, 0);
  EXPECT_EQ(uint16_t{s.market_id}, 0);
  EXPECT_EQ(uint8_t{s.market_status}, 255);
}

TEST(RecordDefaults, ExchangeHasNoSessions) {
  stExchangeInfo e;
  EXPECT_EQ(e.trade_mins, 240);
  EXPECT_EQ(e.min_index_begin, 570);
  EXPECT_EQ(e.interval_count, 0);
  EXPECT_EQ(e.close_minute, 0);
}

TEST(RecordDefaults, QuotePricesAreMissingEverythingElseZero) {
  stQuote_T q;
  const int32_t* prices[] = {&q.last, &q.last_close, &q.open, &q.high, &q.low, &q.settle};
  for (const int32_t* p : prices) EXPECT_EQ(*p, kNoPrice);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(q.buy_price[i], kNoPrice);
    EXPECT_EQ(q.sell_price[i], kNoPrice);
  }
  // Blank out the price fields; the rest of the bytes must be zero.
  stQuote_T copy = q;
  for (int32_t* p : {&copy.last, &copy.last_close, &copy.open, &copy.high, &copy.low, &copy.settle}) *p = 0;
  for (int i = 0; i < 5; ++i) copy.buy_price[i] = copy.sell_price[i] = 0;
  EXPECT_TRUE(allZeroExcept(copy, 0, 0));
}

TEST(RecordDefaults, QuoteLastVolumeWordPacksSideInTopBits) {
  stQuote_T q;
  q.last_volume = (1ULL << 62) - 1;
  q.last_inout = 2;
  uint64_t word;
  std::memcpy(&word, reinterpret_cast<const char*>(&q) + 188, 8);
  EXPECT_EQ(word, ((1ULL << 62) - 1) | (2ULL << 62));
}

TEST(RecordDefaults, BitFieldsSitInTheirStatedBits) {
  stMinute_T m;
  m.red_green = 0xAB;
  m.index_lead = 0x123456;
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<const char*>(&m) + 36, 4);
  EXPECT_EQ(word, 0x123456ABu);

  stDeal_T d;
  d.trade_type1 = 2;
  d.trade_type2 = 5;
  d.deal_count = 0xABCDEF;
  std::memcpy(&word, reinterpret_cast<const char*>(&d) + 28, 4);
  EXPECT_EQ(word, 2u | (5u << 2) | (0xABCDEFu << 8));
}

TEST(RecordDefaults, FetchResultTimesAreUnset) {
  EXPECT_EQ(stKchartFetchData().begin_time, kUnsetTime);
  EXPECT_EQ(stKchartFetchData().end_time, kUnsetTime);
  EXPECT_EQ(stMinchartFetchData().time, static_cast<int64_t>(kUnsetTime));
  EXPECT_EQ(stMinchartFetchData().begin_time, static_cast<int64_t>(kUnsetTime));
  EXPECT_EQ(stMinchartFetchData().end_time, static_cast<int64_t>(kUnsetTime));
  EXPECT_EQ(stDealchartFetchData().begin_time, static_cast<int64_t>(kUnsetTime));
  EXPECT_EQ(stDealchartFetchData().end_time, static_cast<int64_t>(kUnsetTime));
  EXPECT_EQ(stMarketMonitorFetchData().begin_time, kUnsetTime);
  EXPECT_EQ(stMarketMonitorFetchData().end_time, kUnsetTime);
}

TEST(RecordDefaults, OtherDefaults) {
  const double factor = stAllocate_T().factor;  // a copy: the field is packed
  EXPECT_EQ(factor, 1.0);
  EXPECT_EQ(stTitleFetchData().colour, 3);
  EXPECT_EQ(stTitleFetchData().text, L"--");
  EXPECT_EQ(stQuoteExt().limit_up, kNoPrice);
  EXPECT_EQ(stQuoteExt().limit_down, kNoPrice);
  EXPECT_EQ(stHistory_T().close, kNoPrice);
}

struct SessionCase {
  const char* label;
  int32_t code;
  std::vector<std::string> texts;
  std::vector<int32_t> begin, end, length, gap;
  std::vector<uint8_t> cross;
  int32_t close_minute;
  int32_t count;
};

TEST(OpenIntervals, TableOfSessions) {
  const SessionCase cases[] = {
      {"day sessions", 5, {"0930-1130", "1300-1500"}, {570, 780, 0, 0}, {690, 900, 0, 0},
       {120, 120, 0, 0}, {0, 90, 0, 0}, {0, 0, 0, 0}, 900, 2},
      {"night session", 5, {"2100-0230"}, {1260, 0, 0, 0}, {150, 0, 0, 0},
       {330, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, 150, 1},
      {"night on exchange 1 keeps its begin", 1, {"2100-0230"}, {1260, 0, 0, 0}, {150, 0, 0, 0},
       {330, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, 150, 1},
      {"early begin raised on exchange 2", 2, {"0915-1130"}, {570, 0, 0, 0}, {690, 0, 0, 0},
       {120, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 690, 1},
      {"early begin kept elsewhere", 3, {"0915-1130"}, {555, 0, 0, 0}, {690, 0, 0, 0},
       {135, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 690, 1},
      {"invalid slot skipped", 5, {"0930-1130", "bad", "1300-1500"}, {570, 0, 780, 0},
       {690, 0, 900, 0}, {120, 0, 120, 0}, {0, 0, 780, 0}, {0, 0, 0, 0}, 900, 2},
      {"gap across midnight", 5, {"2100-2300", "0900-1015"}, {1260, 540, 0, 0}, {1380, 615, 0, 0},
       {120, 75, 0, 0}, {0, 600, 0, 0}, {0, 0, 0, 0}, 615, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    stExchangeInfo e;
    e.code = c.code;
    for (size_t i = 0; i < c.texts.size(); ++i) e.open_interval[i] = c.texts[i];
    ParseOpenIntervals(e);
    EXPECT_EQ(e.interval_count, c.count);
    EXPECT_EQ(e.close_minute, c.close_minute);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(e.open_begin[i], c.begin[i]) << i;
      EXPECT_EQ(e.open_end[i], c.end[i]) << i;
      EXPECT_EQ(e.open_length[i], c.length[i]) << i;
      EXPECT_EQ(e.open_gap[i], c.gap[i]) << i;
      EXPECT_EQ(e.cross_day[i], c.cross[i]) << i;
    }
  }
}

}  // namespace
