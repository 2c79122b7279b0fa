#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "feedgate/api/record_codec.h"

namespace {

using feedgate::ByteReader;
using feedgate::ByteWriter;

// Fills a trivially copyable record with deterministic non-zero bytes, then
// repairs the padding so a round trip can compare byte for byte.
template <typename T>
T patterned(uint32_t seed) {
  T r;
  std::mt19937 gen(seed);
  auto* bytes = reinterpret_cast<unsigned char*>(&r);
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(gen() | 1);
  return r;
}

template <typename T>
std::string bytesOf(const T& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof(T));
}

struct RoundTripCase {
  const char* name;
  size_t size;
  // Encodes a patterned record, checks the bytes equal the in-memory layout,
  // decodes them back and checks equality; then checks truncation fails.
  std::function<void()> run;
};

template <typename T>
RoundTripCase caseFor(const char* name, std::function<void(T&)> repair = nullptr) {
  return {name, sizeof(T), [repair] {
            T original = patterned<T>(sizeof(T));
            if (repair) repair(original);
            const auto bytes = feedgate::EncodeRecord(original);
            ASSERT_EQ(bytes.size(), feedgate::RecordSize<T>);
            // The codec's bytes are the Windows layout, which this
            // little-endian build shares with the struct.
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), bytesOf(original));

            T decoded{};
            ASSERT_TRUE(feedgate::DecodeRecord(bytes.data(), bytes.size(), decoded));
            EXPECT_EQ(bytesOf(decoded), bytesOf(original));

            T untouched{};
            const std::string before = bytesOf(untouched);
            ByteReader shortReader(bytes.data(), bytes.size() - 1);
            EXPECT_FALSE(feedgate::Decode(shortReader, untouched));
            EXPECT_FALSE(shortReader.ok());
            EXPECT_EQ(bytesOf(untouched), before);
            EXPECT_FALSE(feedgate::DecodeRecord(bytes.data(), bytes.size() - 1, untouched));
          }};
}

TEST(RecordCodec, RoundTripEveryFixedRecord) {
  const RoundTripCase cases[] = {
      caseFor<stCommodity>("stCommodity", [](stCommodity& r) { std::memset(r.padding, 0, 3); }),
      caseFor<stBlock>("stBlock", [](stBlock& r) { std::memset(r.padding, 0, 2); }),
      caseFor<stMarketStatus_T>("stMarketStatus_T"),
      caseFor<stQuote_T>("stQuote_T"),
      caseFor<stFullSort_T>("stFullSort_T"),
      caseFor<stTitle>("stTitle"),
      caseFor<stTitleDesc>("stTitleDesc"),
      caseFor<stHistory_T>("stHistory_T"),
      caseFor<stMinute_T>("stMinute_T"),
      caseFor<stDeal_T>("stDeal_T"),
      caseFor<stPriceStat_T>("stPriceStat_T"),
      caseFor<stAllocate_T>("stAllocate_T"),
      caseFor<stDividedInfo_T>("stDividedInfo_T"),
      caseFor<stUserInfo>("stUserInfo"),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
  }
}

TEST(RecordCodec, HistoryKeepsAmountBeforeVolume) {
  stHistory_T h;
  h.amount = 0x1111111111111111;
  h.volume = 0x2222222222222222;
  const auto bytes = feedgate::EncodeRecord(h);
  EXPECT_EQ(bytes[12], 0x11);
  EXPECT_EQ(bytes[19], 0x11);
  EXPECT_EQ(bytes[20], 0x22);
  EXPECT_EQ(bytes[27], 0x22);
}

TEST(RecordCodec, MarketMonitorHeadIs33PackedBytes) {
  stMarketMonitorEvent e;
  e.time = 20240102093000000;
  e.cid = 600000;
  e.event_type = 7;
  e.price = 1050;
  e.volume = 123456789;
  e.increase_ratio = -25;
  e.increase_speed = 13;
  ByteWriter out;
  feedgate::EncodeHead(out, e);
  ASSERT_EQ(out.size(), feedgate::kMarketMonitorHeadSize);
  EXPECT_EQ(out.data()[12], 7);  // event_type right after cid, no padding

  stMarketMonitorEvent back;
  back.name = L"kept";
  ByteReader in(out.data());
  ASSERT_TRUE(feedgate::DecodeHead(in, back));
  EXPECT_EQ(back.time, e.time);
  EXPECT_EQ(back.cid, e.cid);
  EXPECT_EQ(back.event_type, e.event_type);
  EXPECT_EQ(back.price, e.price);
  EXPECT_EQ(back.volume, e.volume);
  EXPECT_EQ(back.increase_ratio, e.increase_ratio);
  EXPECT_EQ(back.increase_speed, e.increase_speed);
  EXPECT_EQ(back.name, L"kept");

  ByteReader truncated(out.data().data(), 32);
  EXPECT_FALSE(feedgate::DecodeHead(truncated, back));
}

TEST(RecordCodec, ListCountBeyondBytesFailsWithoutAllocating) {
  ByteWriter out;
  for (int i = 0; i < 3; ++i) {
    stFullSort_T f;
    f.cid = i + 1;
    feedgate::Encode(out, f);
  }
  std::vector<stFullSort_T> items;
  {
    ByteReader in(out.data());
    ASSERT_TRUE(feedgate::DecodeList<stFullSort_T>(in, 3, items));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].cid, 3u);
    EXPECT_EQ(in.remaining(), 0u);
  }
  const size_t counts[] = {4, 1u << 30, SIZE_MAX};
  for (size_t count : counts) {
    ByteReader in(out.data());
    EXPECT_FALSE(feedgate::DecodeList<stFullSort_T>(in, count, items)) << count;
    EXPECT_TRUE(items.empty());
    EXPECT_FALSE(in.ok());
  }
}

TEST(ByteReader, FailureIsStickyAndReadsZero) {
  const uint8_t data[] = {1, 2, 3};
  ByteReader in(data, sizeof data);
  EXPECT_EQ(in.u16(), 0x0201);
  EXPECT_EQ(in.u32(), 0u);  // only one byte left
  EXPECT_FALSE(in.ok());
  EXPECT_EQ(in.u8(), 0);  // sticky, even though a byte remains
  EXPECT_EQ(in.remaining(), 0u);
}

}  // namespace
