#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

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

using feedgate::keptRecordBlocks;
using feedgate::kRecordBlockBytes;
using feedgate::kRecordBlocksKept;

// Bars whose every field tells the record and the bar apart.
HistoryItems barsOf(size_t count, int64_t seed) {
  HistoryItems items;
  for (size_t i = 0; i < count; ++i) {
    stHistory_T h;
    const auto v = static_cast<int64_t>(i) + seed * 1000000;
    h.time = static_cast<uint64_t>(v);
    h.close = static_cast<int32_t>(v + 1);
    h.amount = v * 7;
    h.volume = v * 3;
    h.open_interest = static_cast<int32_t>(v + 2);
    h.last_close = static_cast<int32_t>(v + 3);
    h.open = static_cast<int32_t>(v + 4);
    h.high = static_cast<int32_t>(v + 5);
    h.low = static_cast<int32_t>(v + 6);
    items.push_back(h);
  }
  return items;
}

// Empty when the bars are byte for byte those barsOf(count, seed) makes,
// else the first bar that differs.
std::string differsFrom(const HistoryItems& items, size_t count, int64_t seed) {
  const HistoryItems expected = barsOf(count, seed);
  if (items.size() != count) return "size " + std::to_string(items.size());
  for (size_t i = 0; i < count; ++i)
    if (std::memcmp(&items[i], &expected[i], sizeof(stHistory_T)) != 0) return "bar " + std::to_string(i);
  return {};
}

std::set<const void*> addressesOf(const HistoryItems& items) {
  std::set<const void*> out;
  for (const stHistory_T& h : items) out.insert(&h);
  return out;
}

// The blocks holding a record's bars. A deque filled from empty starts its
// first block with its first bar, so bar i sits at slot i % perBlock.
std::set<const void*> blocksOf(const HistoryItems& items) {
  const size_t perBlock = kRecordBlockBytes / sizeof(stHistory_T);
  std::set<const void*> out;
  for (size_t i = 0; i < items.size(); i += perBlock) out.insert(&items[i]);
  return out;
}

// Runs body on a thread of its own, whose block list starts empty.
template <typename F>
void onFreshThread(F body) {
  std::thread(body).join();
}

TEST(RecordBlocks, ARecordsFreedBlocksAreTakenByTheNextRecordOnItsThread) {
  onFreshThread([] {
    // 2,495 bars: the last block is not full, so no spare block follows it.
    std::set<const void*> first;
    {
      const HistoryItems items = barsOf(2495, 1);
      first = blocksOf(items);
    }
    EXPECT_GT(keptRecordBlocks(), 0u);
    // The same number of bars fits in the same blocks, whatever their order.
    const HistoryItems again = barsOf(2495, 2);
    EXPECT_EQ(blocksOf(again), first);
    EXPECT_EQ(differsFrom(again, 2495, 2), "");
    // Other record kinds of block size share the list.
    MinuteItems minutes(1000);
    DealItems deals(1000);
    PriceStatItems stats(1000);
    EXPECT_EQ(minutes.back().price, 0);
    EXPECT_EQ(deals.back().price, 0);
    EXPECT_EQ(stats.back().price, 0);
  });
}

TEST(RecordBlocks, AThreadKeepsNoMoreThanItsBound) {
  onFreshThread([] {
    const size_t perBlock = kRecordBlockBytes / sizeof(stHistory_T);
    {
      const HistoryItems huge = barsOf((kRecordBlocksKept + 300) * perBlock, 3);
      EXPECT_EQ(differsFrom(huge, huge.size(), 3), "");
    }
    EXPECT_EQ(keptRecordBlocks(), kRecordBlocksKept);
    // Taking from a full list and freeing again stays at the bound.
    for (int round = 0; round < 3; ++round) {
      const HistoryItems items = barsOf(2500, round);
      EXPECT_LT(keptRecordBlocks(), kRecordBlocksKept);
    }
    EXPECT_EQ(keptRecordBlocks(), kRecordBlocksKept);
  });
}

TEST(RecordBlocks, RecordsFreedOnAnotherThreadJoinThatThreadsList) {
  // Pairs of threads: one builds records, the other checks and frees them
  // and builds records of its own from the blocks it freed.
  constexpr int kPairs = 4;
  constexpr int kRecords = 20;  // fewer blocks than a thread keeps
  std::vector<std::thread> threads;
  std::atomic<int> faults{0};
  for (int pair = 0; pair < kPairs; ++pair) {
    auto handover = std::make_shared<std::vector<std::shared_ptr<stKchartFetchData>>>();
    std::thread producer([=] {
      for (int r = 0; r < kRecords; ++r) {
        auto data = std::make_shared<stKchartFetchData>();
        data->items = barsOf(500 + 37 * r, pair * 1000 + r);
        handover->push_back(std::move(data));
      }
    });
    threads.emplace_back([=, &faults, producer = std::move(producer)]() mutable {
      producer.join();
      std::set<const void*> freed;
      for (int r = 0; r < kRecords; ++r) {
        auto& data = (*handover)[static_cast<size_t>(r)];
        if (!differsFrom(data->items, 500 + 37 * r, pair * 1000 + r).empty()) ++faults;
        if (r >= kRecords - 3) {  // none fills its last block
          const auto a = blocksOf(data->items);
          freed.insert(a.begin(), a.end());
        }
        data.reset();
      }
      const size_t kept = keptRecordBlocks();
      if (kept == 0 || kept > kRecordBlocksKept) ++faults;
      const HistoryItems mine = barsOf(1000, -pair);
      for (const void* p : blocksOf(mine))
        if (!freed.count(p)) ++faults;
      if (!differsFrom(mine, 1000, -pair).empty()) ++faults;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(faults.load(), 0);
}

std::atomic<size_t> g_keptAfterLateFree{~size_t{0}};
std::atomic<bool> g_lateBarsIntact{false};

// Built before the thread keeps any block, so it ends after the thread's
// list has been given back.
struct LateRecord {
  HistoryItems items = barsOf(300, 9);
  ~LateRecord() {
    g_lateBarsIntact = differsFrom(items, 300, 9).empty();
    items = HistoryItems();
    g_keptAfterLateFree = keptRecordBlocks();
  }
};

TEST(RecordBlocks, RecordsOutlivingTheirThreadsListAreFreedStraightAway) {
  g_lateBarsIntact = false;
  g_keptAfterLateFree = ~size_t{0};
  onFreshThread([] {
    static thread_local LateRecord late;
    static_cast<void>(late);
    { const HistoryItems early = barsOf(2500, 8); }  // the thread starts keeping blocks
    EXPECT_GT(keptRecordBlocks(), 0u);
  });
  EXPECT_TRUE(g_lateBarsIntact.load());
  // Not kept on a list nobody will free.
  EXPECT_EQ(g_keptAfterLateFree.load(), 0u);
}

TEST(RecordBlocks, CopiesMovesAndSwapsBetweenRecords) {
  stKchartFetchData a;
  a.items = barsOf(2500, 4);
  a.count = 2500;
  stKchartFetchData b;
  b.items = barsOf(7, 5);

  const stKchartFetchData copy = a;  // the data service's answer copied whole
  EXPECT_EQ(differsFrom(copy.items, 2500, 4), "");
  EXPECT_EQ(copy.count, 2500);
  EXPECT_EQ(differsFrom(a.items, 2500, 4), "");
  const std::set<const void*> blocksOfA = addressesOf(a.items);
  for (const void* p : addressesOf(copy.items)) ASSERT_FALSE(blocksOfA.count(p));

  // Moves and swaps hand the blocks over without copying a bar.
  stKchartFetchData moved = std::move(a);
  EXPECT_EQ(addressesOf(moved.items), blocksOfA);
  EXPECT_EQ(differsFrom(moved.items, 2500, 4), "");
  std::swap(moved, b);
  EXPECT_EQ(addressesOf(b.items), blocksOfA);
  EXPECT_EQ(differsFrom(b.items, 2500, 4), "");
  EXPECT_EQ(differsFrom(moved.items, 7, 5), "");
  moved = std::move(b);
  EXPECT_EQ(addressesOf(moved.items), blocksOfA);

  // Copy-assigning over a longer and a shorter record.
  stKchartFetchData shorter, longer;
  shorter.items = barsOf(10, 6);
  longer.items = barsOf(5000, 7);
  shorter = copy;
  longer = copy;
  EXPECT_EQ(differsFrom(shorter.items, 2500, 4), "");
  EXPECT_EQ(differsFrom(longer.items, 2500, 4), "");

  // A copy made and freed on another thread.
  std::string otherThread = "not run";
  std::thread([&] {
    stKchartFetchData there = copy;
    there.items.pop_front();
    there.items.push_front(copy.items.front());
    otherThread = differsFrom(there.items, 2500, 4);
  }).join();
  EXPECT_EQ(otherThread, "");

  // Elements that own memory: copies are deep, moves hand it over.
  stMarketMonitorFetchData events;
  for (int i = 0; i < 50; ++i) {
    stMarketMonitorEvent e;
    e.cid = static_cast<uint32_t>(i);
    e.text = std::wstring(40, static_cast<wchar_t>(L'a' + i % 26));
    events.events.push_back(e);
  }
  stMarketMonitorFetchData eventsCopy = events;
  const stMarketMonitorFetchData eventsMoved = std::move(events);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(eventsCopy.events[static_cast<size_t>(i)].text, eventsMoved.events[static_cast<size_t>(i)].text);
    EXPECT_EQ(eventsMoved.events[static_cast<size_t>(i)].cid, static_cast<uint32_t>(i));
  }
  eventsCopy.events.clear();
  EXPECT_EQ(eventsMoved.events.back().text, std::wstring(40, L'a' + 49 % 26));
}

}  // namespace
